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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "braxen/braxenExport.h"
#include "braxen/classMachinery.h"
#include "braxen/statusRules.h"
#include "braxen/stl/allocator.h"
#include "braxen/stl/string.h"
#include "braxen/stl/vector.h"
#include "dravik/dravikStatus.h"
#include "velkan/velkanObject.h"
#include "velkan/velkanStream.h"

namespace nBRAXEN100 {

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
    tUsageType usageType;
    std::int32_t dataType;
    std::uint32_t count;

    friend bool operator==(const _tUsageAndDataType&, const _tUsageAndDataType&) = default;
};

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
    void set(tUsageType usage);
    void set(tUsageType usage, std::int32_t value);
    void set(tUsageType usage, const nSTL::vector<std::int32_t>& values);
    void set(tUsageType usage, std::uint32_t value);
    void set(tUsageType usage, const nSTL::vector<std::uint32_t>& values);
    void set(tUsageType usage, std::uint64_t value);
    void set(tUsageType usage, const nSTL::vector<std::uint64_t>& values);
    void set(tUsageType usage, const nVELKAN100::tGUID& value);
    void set(tUsageType usage, const nSTL::vector<nVELKAN100::tGUID>& values);
    void set(tUsageType usage, const nSTL::wstring& value);
    void set(tUsageType usage, const nSTL::vector<nSTL::wstring>& values);
    void set(tUsageType usage, const nSTL::string& value);
    void set(tUsageType usage, const nSTL::vector<nSTL::string>& values);
    void setWithAttributeID(tUsageType usage, std::int32_t attributeID);
    void setWithAttributeID(tUsageType usage, const nSTL::vector<std::int32_t>& attributeIDs);
    // {usage, 9, count}: the attribute ID, then its values, in _i32Vector.
    void setWithEnumAttrValue(tUsageType usage, std::int32_t attributeID, std::int32_t value);
    void setWithEnumAttrValue(tUsageType usage, std::int32_t attributeID,
                              const nSTL::vector<std::int32_t>& values);
    // {43, 8, 1} with the attribute ID, then {83, type, count} with the value; a signed value
    // is recorded as a value of the enumerated attribute (setWithEnumAttrValue with 83).
    void setAttributeAndCorrespondingValue(std::int32_t attributeID, std::int32_t value);
    void setAttributeAndCorrespondingValue(std::int32_t attributeID,
                                           const nSTL::vector<std::int32_t>& values);
    void setAttributeAndCorrespondingValue(std::int32_t attributeID, std::uint32_t value);
    void setAttributeAndCorrespondingValue(std::int32_t attributeID,
                                           const nSTL::vector<std::uint32_t>& values);
    void setAttributeAndCorrespondingValue(std::int32_t attributeID, std::uint64_t value);
    void setAttributeAndCorrespondingValue(std::int32_t attributeID,
                                           const nSTL::vector<std::uint64_t>& values);
    void setAttributeAndCorrespondingValue(std::int32_t attributeID, const nSTL::wstring& value);
    void setAttributeAndCorrespondingValue(std::int32_t attributeID,
                                           const nSTL::vector<nSTL::wstring>& values);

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
    // record is set afterwards. Does not look at the status first.
    void _addUsageAndDataTypeControlElement(tUsageType usage, std::int32_t dataType,
                                            std::uint32_t count) {
        _appendValues(_usageAndDataTypeVector, _tUsageAndDataType{usage, dataType, count});
    }
    // Appends {43, 8, 1} and the attribute ID. Does not look at the status first.
    void _addAttributeNameBeforeCorrespondingValue(std::int32_t attributeID);
    // Raises kStatusOutOfMemory for the first of the six vectors, in declaration order, whose
    // failure record is set.
    void _checkInternalSTLStatus();

    // The shapes every setter is built of, for this class and its subclasses.

    // Number of values a setter's argument describes: 1 for a single value or text, the
    // element count for a vector.
    template <class Argument> static std::uint32_t _countOf(const Argument& argument) {
        if constexpr (
            requires { argument.size(); } && !requires { argument.c_str(); }) {
            return static_cast<std::uint32_t>(argument.size());
        } else {
            return 1;
        }
    }

    // The entry checks of every setter: an argument container whose failure record is set
    // raises kStatusOutOfMemory, then the steps run only while the status is not an error.
    template <class Argument, class Steps>
    void _whenAccepted(const Argument& argument, Steps&& steps) {
        if constexpr (nSTL::tHasFailureRecord<Argument>) {
            BRAXEN_CHECK_CONTAINER(_internalStatus, argument);
        }
        if (_internalStatus.getCode() >= 0) {
            steps();
        }
    }

    // Appends each part (a value, or a vector of values) to `target`, stopping at the first
    // append that fails, then raises kStatusOutOfMemory if target's failure record is set.
    template <class Value, class... Parts>
    void _appendValues(nSTL::vector<Value>& target, Parts&&... parts) {
        (... && _appendPart(target, std::forward<Parts>(parts)));
        BRAXEN_CHECK_CONTAINER(_internalStatus, target);
    }

    // The plain setter: entry checks, {usage, dataType, count}, the values.
    //
    // A single scalar that both vectors have room for, with neither failure record set, needs
    // no memory and raises nothing, so it is stored right here; every other case takes the
    // general steps, kept out of line so that this path needs no stack frame.
    template <class Value, class Argument>
    void _setValues(tUsageType usage, std::int32_t dataType, nSTL::vector<Value>& target,
                    const Argument& values) {
        if constexpr (std::is_same_v<Argument, Value> && std::is_trivially_copyable_v<Value>) {
            if (_internalStatus.getCode() >= 0 && _usageAndDataTypeVector.hasRoomFor(1) &&
                target.hasRoomFor(1) && !_usageAndDataTypeVector.failed() && !target.failed()) {
                _usageAndDataTypeVector.appendInRoom(_tUsageAndDataType{usage, dataType, 1});
                target.appendInRoom(values);
                return;
            }
        }
        _setValuesInGeneral<Value, Argument>(usage, dataType, target, values);
    }
    // A scalar travels in a register, not through memory.
    template <class Argument>
    using tPassed = std::conditional_t<std::is_scalar_v<Argument>, Argument, const Argument&>;
    template <class Value, class Argument>
    [[gnu::noinline]] void _setValuesInGeneral(tUsageType usage, std::int32_t dataType,
                                               nSTL::vector<Value>& target,
                                               tPassed<Argument> values) {
        _whenAccepted(values, [&] {
            _addUsageAndDataTypeControlElement(usage, dataType, _countOf(values));
            _appendValues(target, values);
        });
    }

    // The attribute-and-value setter: entry checks, {43, 8, 1} with the ID, then
    // {83, dataType, count} with the values.
    template <class Value, class Argument>
    void _setAttributeAndValues(std::int32_t attributeID, std::int32_t dataType,
                                nSTL::vector<Value>& target, const Argument& values) {
        _whenAccepted(values, [&] {
            _addAttributeNameBeforeCorrespondingValue(attributeID);
            _addUsageAndDataTypeControlElement(kUsageTypeCorrespondingValue, dataType,
                                               _countOf(values));
            _appendValues(target, values);
        });
    }

    // The text setters' working copy: copy the text (a wide string or a vector of them),
    // stop if that failed, bring the copy to the stored form, run `beforeAppend` (the control
    // element, for the forms that append it after the copy), append the copy.
    template <class Text, class BeforeAppend>
    void _appendWorkingCopy(const Text& text, BeforeAppend&& beforeAppend) {
        Text copy(text);
        BRAXEN_CHECK_CONTAINER(_internalStatus, copy);
        if (_internalStatus.getCode() < 0) {
            return;
        }
        _toStoredForm(copy);
        beforeAppend();
        _appendValues(_wideStringVector, std::move(copy));
    }

    nDRAVIK100::tStatus2 _internalStatus;
    nSTL::vector<_tUsageAndDataType> _usageAndDataTypeVector;
    nSTL::vector<std::int32_t> _i32Vector;
    nSTL::vector<std::uint32_t> _u32Vector;
    nSTL::vector<std::uint64_t> _u64Vector;
    nSTL::vector<nVELKAN100::tGUID> _guidVector;
    nSTL::vector<nSTL::wstring> _wideStringVector;

private:
    template <class Value>
    static bool _appendPart(nSTL::vector<Value>& target, const Value& value) {
        return target.push_back(value);
    }
    template <class Value> static bool _appendPart(nSTL::vector<Value>& target, Value&& value) {
        return target.push_back(std::move(value));
    }
    template <class Value>
    static bool _appendPart(nSTL::vector<Value>& target, const nSTL::vector<Value>& values) {
        return target.append(values);
    }
    // Tab and line feed become spaces; nothing else changes.
    static void _toStoredForm(nSTL::wstring& text);
    static void _toStoredForm(nSTL::vector<nSTL::wstring>& texts);
};

} // namespace nBRAXEN100
