// tConflictingAttributesStatusDescription: the status description that names attributes whose
// values conflict with one another, as an ordered list of (attribute ID, value) pairs. Each
// value is a variant attribute value (i32, u32, u64, f64 or wide string) that the description
// owns: it makes them through the object broker and destroys them through their class.
//
// Nothing here throws and the setters take no status: the description records its own
// failures in an internal status, which isValid reports and which travels with it in copies
// and streams. A copy of a description whose internal status is an error is empty.
//
// Stream form: the number of pairs (u32); per pair the attribute ID (i32), a presence flag
// (u32: 1 when a value follows) and the value as a polymorphic object; then the internal
// status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "braxen/braxenExport.h"
#include "braxen/classIdentity.h"
#include "braxen/iVariantData.h"
#include "braxen/raise.h"
#include "braxen/statusCodes.h"
#include "braxen/stl/string.h"
#include "braxen/stl/vector.h"
#include "braxen/utf8.h"
#include "dravik/dravikStatus.h"
#include "velkan/velkanStream.h"

namespace nBRAXEN100 {

// Attributes whose values conflict: a list of pairs, each an attribute ID and a value of its own
// type.
class BRAXEN_CLASS_API tConflictingAttributesStatusDescription
    : public nDRAVIK100::iStatus2Description {
    BRAXEN_DECLARE_CLASS_IDENTITY(tConflictingAttributesStatusDescription)

    // An attribute ID and its value, which is null when it could not be made, copied or read.
    using tAttributePair = std::pair<std::int32_t, iVariantData*>;
    using tAttributeDataVector = nSTL::vector<tAttributePair>;

    // An empty list, internal status success.
    BRAXEN_MEMBER_API tConflictingAttributesStatusDescription() noexcept;
    // An empty description that then takes a copy of the other (see operator=).
    BRAXEN_MEMBER_API tConflictingAttributesStatusDescription(
        const tConflictingAttributesStatusDescription& other) noexcept;
    // The copy step: nothing happens when the other is this description or its internal
    // status is an error. Otherwise the description is cleared and takes a clone of every
    // value, then the other's internal status unless its own has recorded a failure of the
    // copy (a value that could not be cloned or stored), which leaves isValid 0.
    BRAXEN_MEMBER_API tConflictingAttributesStatusDescription&
    operator=(const tConflictingAttributesStatusDescription& other) noexcept;
    // Destroys every value (clear), then the list and the internal status.
    BRAXEN_MEMBER_API ~tConflictingAttributesStatusDescription() override;

    // Appends (attribute ID, a new value holding `value`), also when an earlier pair has the
    // same ID. A value that cannot be made leaves the pair with a null value; a pair that
    // cannot be stored is dropped with its value. Both failures go into the internal status.
    BRAXEN_MEMBER_API void set(std::int32_t attributeID, std::int32_t value) noexcept;
    BRAXEN_MEMBER_API void set(std::int32_t attributeID, std::uint32_t value) noexcept;
    BRAXEN_MEMBER_API void set(std::int32_t attributeID, std::uint64_t value) noexcept;
    BRAXEN_MEMBER_API void set(std::int32_t attributeID, double value) noexcept;
    BRAXEN_MEMBER_API void set(std::int32_t attributeID, const nSTL::wstring& value) noexcept;
    // A wide-string value from UTF-8 text, decoded (braxen/utf8.h: invalid bytes become
    // U+FFFD). A text that could not be decoded for want of memory adds no pair and raises
    // kStatusOutOfMemory.
    void setUtf8(std::int32_t attributeID, std::string_view text) noexcept {
        const nSTL::wstring decoded = wideFromUtf8(text);
        if (decoded.failed()) {
            // Named by its place in the source tree, as the library's own raises are.
            raise(_internalStatus, kStatusOutOfMemory, "braxenu", nullptr,
                  tRaisePoint("source/include/braxen/tConflictingAttributesStatusDescription.h",
                              __LINE__));
        } else {
            set(attributeID, decoded);
        }
    }

    // The pairs in the order they were added; the values stay valid until the next change.
    const tAttributeDataVector& getAttributeData() const noexcept { return _attributeData; }

    // A new description holding a copy of this one, or null (status kStatusWrongClass or the
    // broker's).
    BRAXEN_MEMBER_API nVELKAN100::iCloneable* clone(std::int32_t& status) const override;

    // 1 when both lists hold, pair by pair in order, equal IDs and non-null values of the same
    // tag (0 to 4) that compare equal; 0 otherwise. A null value matches nothing. The internal
    // statuses take no part.
    BRAXEN_MEMBER_API std::uint32_t
    operator==(const tConflictingAttributesStatusDescription& other) const noexcept;

    BRAXEN_MEMBER_API void writeExternal(nVELKAN100::iObjectWriter& writer,
                                         std::int32_t& status) const override;
    // Replaces the contents with the stream form. A read that fails ends at once, keeping the
    // pairs read so far; a pair whose object is not a variant value keeps a null value
    // (kStatusWrongClass), and a list that cannot grow fails the read (kStatusOutOfMemory).
    BRAXEN_MEMBER_API void readExternal(nVELKAN100::iObjectReader& reader,
                                        std::int32_t& status) override;

    // Destroys every value, empties the list (keeping its storage) and resets the internal
    // status to success.
    BRAXEN_MEMBER_API virtual void clear() noexcept;
    // 1 while the internal status is not an error.
    std::uint32_t isValid() const noexcept { return _internalStatus.getCode() >= 0 ? 1u : 0u; }

protected:
    // Raises kStatusOutOfMemory into the internal status when the list's failure record is
    // set (it stays set once an allocation of the list failed).
    BRAXEN_MEMBER_API void _checkInternalSTLStatus() noexcept;

private:
    // The copy step of the copy constructor, the assignment and clone.
    BRAXEN_HIDDEN void _copy(const tConflictingAttributesStatusDescription& source) noexcept;
    template <class T>
    BRAXEN_HIDDEN void _setValue(std::int32_t attributeID, const T& value) noexcept;
    // Stores a pair, first making room for `room` pairs in all; when the list cannot grow,
    // destroys the value and answers false. Either way the list's failure record is checked.
    BRAXEN_HIDDEN bool _appendPair(std::int32_t attributeID, iVariantData* value,
                                   std::size_t room = 0) noexcept;

protected:
    // The internal status, then the pairs in the order they were set.
    nDRAVIK100::tStatus2 _internalStatus;
    tAttributeDataVector _attributeData;
};

} // namespace nBRAXEN100
