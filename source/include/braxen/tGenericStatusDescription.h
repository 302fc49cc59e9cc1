// tGenericStatusDescription: the general-purpose status description. A driver component
// describes an error or a warning by appending typed values, each group tagged by a control
// element {usage type, data type, count}; a message formatter outside the library walks the
// control elements in order and takes each element's entries from the vector its data type
// names. The description formats nothing itself.
//
// The setters take no status: every failure (an allocation failure, or an argument container
// whose own failure record is set) is raised as kStatusOutOfMemory into the description's
// internal status, which isValid reports and which copies, clones and streams carry. Once
// that status is an error, every setter leaves the description unchanged until clear().
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "braxen/braxenExport.h"
#include "braxen/classIdentity.h"
#include "braxen/statusCodes.h"
#include "braxen/stl/string.h"
#include "braxen/stl/vector.h"
#include "braxen/utf8.h"
#include "dravik/dravikStatus.h"
#include "velkan/velkanObject.h"
#include "velkan/velkanStream.h"

namespace nBRAXEN100 {

namespace nDETAIL {
struct tGenericSetters;
} // namespace nDETAIL

// The role of a group of values in the message. The values belong to the callers and to the
// message formatter; the description stores any value unchanged and itself uses only these.
enum tUsageType : std::int32_t {
    kUsageTypeAttributeName = 43,
    kUsageTypeCorrespondingValue = 83,
};

// Data type codes of a control element: which vector holds the element's values.
inline constexpr std::int32_t kDataTypeNone = -1;         // no values, count 0
inline constexpr std::int32_t kDataTypeI32 = 0;           // _i32Vector
inline constexpr std::int32_t kDataTypeU32 = 1;           // _u32Vector
inline constexpr std::int32_t kDataTypeF64 = 2;           // the F64 description's vector
inline constexpr std::int32_t kDataTypeGUID = 3;          // _guidVector
inline constexpr std::int32_t kDataTypeWideString = 4;    // _wideStringVector
inline constexpr std::int32_t kDataTypeU64 = 6;           // _u64Vector
inline constexpr std::int32_t kDataTypeAttributeID = 7;   // _i32Vector, attribute IDs
inline constexpr std::int32_t kDataTypeAttributeName = 8; // _i32Vector, one attribute ID
inline constexpr std::int32_t kDataTypeEnumAttrValue = 9; // _i32Vector, the ID then count values

// A control element: the role, the data type code and the number of values it describes.
struct _tUsageAndDataType {
    tUsageType usageType;  // the role of the values
    std::int32_t dataType; // a kDataType... code: the vector the values are in
    std::uint32_t count;   // the number of values, in that vector, in order

    // Equal in all three fields.
    friend bool operator==(const _tUsageAndDataType&, const _tUsageAndDataType&) = default;
};

// The general-purpose description: control elements and the values they describe, in six
// vectors by type.
class BRAXEN_API tGenericStatusDescription : public nDRAVIK100::iStatus2Description {
public:
    // Empties every vector (keeping their storage and failure records) and resets the internal
    // status to success.
    virtual void clear();

    BRAXEN_DECLARE_CLASS_IDENTITY(tGenericStatusDescription)

    // A valid, empty description.
    tGenericStatusDescription() noexcept = default;
    // A valid, empty description that then copies `other` (see operator=).
    tGenericStatusDescription(const tGenericStatusDescription& other) noexcept;
    ~tGenericStatusDescription() override;

    // Copies a valid source's vectors (a failed copy raises kStatusOutOfMemory here); then
    // takes the source's status when it is more severe: a success never replaces a warning or
    // an error, a warning gives way to an error. A failed source passes on its error only.
    tGenericStatusDescription& operator=(const tGenericStatusDescription& other) noexcept;

    // Each setter appends its control elements and values at the ends of the vectors. Text
    // is stored with every tab and line feed replaced by a space; narrow text is first
    // widened one byte to one character.
    void set(tUsageType usage) noexcept;
    void set(tUsageType usage, std::int32_t value) noexcept;
    void set(tUsageType usage, const nSTL::vector<std::int32_t>& values) noexcept;
    void set(tUsageType usage, std::uint32_t value) noexcept;
    void set(tUsageType usage, const nSTL::vector<std::uint32_t>& values) noexcept;
    void set(tUsageType usage, std::uint64_t value) noexcept;
    void set(tUsageType usage, const nSTL::vector<std::uint64_t>& values) noexcept;
    void set(tUsageType usage, const nVELKAN100::tGUID& value) noexcept;
    void set(tUsageType usage, const nSTL::vector<nVELKAN100::tGUID>& values) noexcept;
    void set(tUsageType usage, const nSTL::wstring& value) noexcept;
    void set(tUsageType usage, const nSTL::vector<nSTL::wstring>& values) noexcept;
    void set(tUsageType usage, const nSTL::string& value) noexcept;
    void set(tUsageType usage, const nSTL::vector<nSTL::string>& values) noexcept;
    // UTF-8 text, decoded (braxen/utf8.h: invalid bytes become U+FFFD), then stored as the
    // wide-text setters store theirs; a text that could not be decoded for want of memory, or
    // a vector whose own failure record is set, is refused with kStatusOutOfMemory.
    void setUtf8(tUsageType usage, std::string_view text) noexcept {
        set(usage, wideFromUtf8(text));
    }
    inline void setUtf8(tUsageType usage, const nSTL::vector<nSTL::string>& texts) noexcept;
    void setWithAttributeID(tUsageType usage, std::int32_t attributeID) noexcept;
    void setWithAttributeID(tUsageType usage,
                            const nSTL::vector<std::int32_t>& attributeIDs) noexcept;
    // {usage, 9, count}: the attribute ID, then its values, in _i32Vector.
    void setWithEnumAttrValue(tUsageType usage, std::int32_t attributeID,
                              std::int32_t value) noexcept;
    void setWithEnumAttrValue(tUsageType usage, std::int32_t attributeID,
                              const nSTL::vector<std::int32_t>& values) noexcept;
    // {43, 8, 1} with the attribute ID, then {83, type, count} with the value; a signed value
    // is recorded as a value of the enumerated attribute (setWithEnumAttrValue with 83).
    void setAttributeAndCorrespondingValue(std::int32_t attributeID, std::int32_t value) noexcept;
    void setAttributeAndCorrespondingValue(std::int32_t attributeID,
                                           const nSTL::vector<std::int32_t>& values) noexcept;
    void setAttributeAndCorrespondingValue(std::int32_t attributeID, std::uint32_t value) noexcept;
    void setAttributeAndCorrespondingValue(std::int32_t attributeID,
                                           const nSTL::vector<std::uint32_t>& values) noexcept;
    void setAttributeAndCorrespondingValue(std::int32_t attributeID, std::uint64_t value) noexcept;
    void setAttributeAndCorrespondingValue(std::int32_t attributeID,
                                           const nSTL::vector<std::uint64_t>& values) noexcept;
    void setAttributeAndCorrespondingValue(std::int32_t attributeID,
                                           const nSTL::wstring& value) noexcept;
    void setAttributeAndCorrespondingValue(std::int32_t attributeID,
                                           const nSTL::vector<nSTL::wstring>& values) noexcept;

    // The members themselves: a reference shows every later change.
    const nSTL::vector<_tUsageAndDataType>& getUsageAndDataTypeVector() const {
        return _usageAndDataTypeVector;
    }
    const nSTL::vector<std::int32_t>& getI32Vector() const { return _i32Vector; }
    const nSTL::vector<std::uint32_t>& getU32Vector() const { return _u32Vector; }
    const nSTL::vector<std::uint64_t>& getU64Vector() const { return _u64Vector; }
    const nSTL::vector<nVELKAN100::tGUID>& getGUIDVector() const { return _guidVector; }
    const nSTL::vector<nSTL::wstring>& getWideStringVector() const { return _wideStringVector; }
    // 1 while the internal status is success or a warning, 0 once it is an error.
    std::uint32_t isValid() const { return _internalStatus.getCode() >= 0 ? 1 : 0; }

    // A new tGenericStatusDescription holding a copy (by operator=); null on failure, with
    // the registry's status or kStatusWrongClass. The copy's own allocation failures go into
    // the copy's internal status, never into `status`.
    nVELKAN100::iCloneable* clone(std::int32_t& status) const override;
    // The value vectors (each as a u32 count and the values), the control elements, then the
    // internal status; written whatever the description's own status.
    void writeExternal(nVELKAN100::iObjectWriter& writer, std::int32_t& status) const override;
    // Reads what writeExternal writes. Counts are not trusted: each vector grows as its values
    // arrive, and reading ends as soon as the status is negative.
    void readExternal(nVELKAN100::iObjectReader& reader, std::int32_t& status) override;

    // 1 when both are failed; 0 when one is; otherwise 1 when the control elements and every
    // value vector are equal position by position.
    std::uint32_t operator==(const tGenericStatusDescription& other) const;

protected:
    // Appends {usage, dataType, count}; raises kStatusOutOfMemory when the vector's failure
    // record is set afterwards. Does not look at the status first. (The control elements are
    // the first vector _checkInternalSTLStatus checks, and the first error wins, so it raises
    // for this vector.)
    void _addUsageAndDataTypeControlElement(tUsageType usage, std::int32_t dataType,
                                            std::uint32_t count) noexcept {
        _usageAndDataTypeVector.push_back(_tUsageAndDataType{usage, dataType, count});
        if (_usageAndDataTypeVector.failed()) {
            _checkInternalSTLStatus();
        }
    }
    // Appends {43, 8, 1} and the attribute ID. Does not look at the status first.
    void _addAttributeNameBeforeCorrespondingValue(std::int32_t attributeID) noexcept;
    // Raises kStatusOutOfMemory for the first of the six vectors, in declaration order, whose
    // failure record is set.
    void _checkInternalSTLStatus() noexcept;

    // The internal status, the control elements and the five value vectors, in the order of
    // the stream form.
    nDRAVIK100::tStatus2 _internalStatus;
    nSTL::vector<_tUsageAndDataType> _usageAndDataTypeVector;
    nSTL::vector<std::int32_t> _i32Vector;
    nSTL::vector<std::uint32_t> _u32Vector;
    nSTL::vector<std::uint64_t> _u64Vector;
    nSTL::vector<nVELKAN100::tGUID> _guidVector;
    nSTL::vector<nSTL::wstring> _wideStringVector;

private:
    // The shapes every setter of this class and of tGenericStatusDescriptionWithF64 is built
    // of, defined inside the library: they raise through its internal status rules.
    friend struct nDETAIL::tGenericSetters;

    // Tab and line feed become spaces; nothing else changes.
    static void _toStoredForm(nSTL::wstring& text);
    static void _toStoredForm(nSTL::vector<nSTL::wstring>& texts);
};

// Each failure goes through the setter of what failed, which records it.
void tGenericStatusDescription::setUtf8(tUsageType usage,
                                        const nSTL::vector<nSTL::string>& texts) noexcept {
    if (texts.failed()) {
        set(usage, texts);
        return;
    }
    nSTL::vector<nSTL::wstring> wide;
    wide.reserve(texts.size());
    for (const nSTL::string& text : texts) {
        nSTL::wstring decoded = wideFromUtf8(text.view());
        if (decoded.failed()) {
            set(usage, decoded);
            return;
        }
        wide.push_back(std::move(decoded));
    }
    set(usage, wide);
}

} // namespace nBRAXEN100
