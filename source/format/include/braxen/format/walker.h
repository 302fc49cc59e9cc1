// The walk over a generic description's control elements: each element in order, with the
// values it takes from the vector its data type names, one read position per vector, all
// starting at 0. Every read is bounded by its vector's size, so a description read from a
// stream, whose control elements need not match its values, is walked as safely as one built
// by the setters.
//
// The rule when an element does not match: the walk goes on. An element that asks for more
// entries than its vector has left takes those that are left (a kShortElement visit) and
// leaves that vector's position at its end, so every later element of that vector is short
// too. An element whose data type names no vector takes nothing (a kUnknownDataType visit) and
// moves no position. After the last element, each vector that still holds values gives one
// kLeftover visit with them. A caller that prefers to stop at the first mismatch stops.
//
// The walk reads the description in place: it copies and allocates nothing, and the views it
// hands out stay valid while the description is not changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "braxen/format/formatExport.h"
#include "braxen/stl/string.h"
#include "braxen/tGenericStatusDescription.h"
#include "velkan/velkanStream.h"

namespace nBRAXENFORMAT100 {

namespace nDETAIL {
struct tWalkerAccess;
} // namespace nDETAIL

// The value vectors of a description, by the type their entries have.
enum class tVectorId : std::uint8_t { kNone, kI32, kU32, kU64, kF64, kGUID, kWideString };

// What the walk reads: the control elements and the value vectors, as views.
struct tDescriptionVectors {
    // The control elements, in order.
    std::span<const nBRAXEN100::_tUsageAndDataType> elements;
    // The values of each data type, in the order the elements take them.
    std::span<const std::int32_t> i32;
    std::span<const std::uint32_t> u32;
    std::span<const std::uint64_t> u64;
    std::span<const double> f64;
    std::span<const nVELKAN100::tGUID> guids;
    std::span<const nSTL::wstring> wideStrings;
    // The description holds doubles (it is a tGenericStatusDescriptionWithF64); in another
    // one, an element of data type 2 finds an empty vector.
    bool hasF64 = false;
};

// The views of a description's vectors; the doubles too when it is a
// tGenericStatusDescriptionWithF64 (recognised by its class, whatever the static type).
BRAXEN_FORMAT_API tDescriptionVectors
vectorsOf(const nBRAXEN100::tGenericStatusDescription& description) noexcept;

// The vector that a data type code names, kNone for -1, and kNone for a code that names none
// (see isKnownDataType).
BRAXEN_FORMAT_API tVectorId vectorOfDataType(std::int32_t dataType) noexcept;
// -1, 0 to 4, 6 to 9.
BRAXEN_FORMAT_API bool isKnownDataType(std::int32_t dataType) noexcept;

// What a visit of the walk is.
enum class tVisitKind : std::uint8_t {
    kElement,         // a control element with all the entries it asks for
    kShortElement,    // a control element with fewer entries than it asks for: those left
    kUnknownDataType, // a control element whose data type names no vector; nothing taken
    kLeftover,        // values that no control element took, of one vector
};

// One step of the walk.
struct tVisit {
    // The index of a visit that belongs to no control element.
    static constexpr std::size_t kNoElement = static_cast<std::size_t>(-1);

    // What this visit is.
    tVisitKind kind = tVisitKind::kElement;
    // The control element's index, and the element; kNoElement and zeros for kLeftover.
    std::size_t index = kNoElement;
    nBRAXEN100::_tUsageAndDataType element{};
    // The vector the entries come from; kNone for data type -1 and unknown data types.
    tVectorId vector = tVectorId::kNone;
    // The read position of the first entry taken.
    std::size_t from = 0;
    // Entries the element asks for: its count; count + 1 for data type 9 (the attribute's ID,
    // then the values); 0 for data type -1, whatever its count. For kLeftover, those left.
    std::uint64_t wanted = 0;
    // Entries taken: `wanted`, or fewer for kShortElement.
    std::size_t taken = 0;

    // The entries taken, as the type of their vector; empty for any other type.
    std::span<const std::int32_t> i32() const noexcept { return as<std::int32_t>(tVectorId::kI32); }
    std::span<const std::uint32_t> u32() const noexcept {
        return as<std::uint32_t>(tVectorId::kU32);
    }
    std::span<const std::uint64_t> u64() const noexcept {
        return as<std::uint64_t>(tVectorId::kU64);
    }
    std::span<const double> f64() const noexcept { return as<double>(tVectorId::kF64); }
    std::span<const nVELKAN100::tGUID> guids() const noexcept {
        return as<nVELKAN100::tGUID>(tVectorId::kGUID);
    }
    std::span<const nSTL::wstring> wideStrings() const noexcept {
        return as<nSTL::wstring>(tVectorId::kWideString);
    }

    // Data types 8 and 9 begin with the attribute's ID: whether it was taken, and its value.
    bool hasAttribute() const noexcept {
        return kind != tVisitKind::kLeftover && taken != 0 &&
               (element.dataType == nBRAXEN100::kDataTypeAttributeName ||
                element.dataType == nBRAXEN100::kDataTypeEnumAttrValue);
    }
    std::int32_t attributeID() const noexcept { return hasAttribute() ? i32()[0] : 0; }
    // The entries after the attribute's ID for data type 9; all of them for any other.
    std::span<const std::int32_t> enumValues() const noexcept {
        return element.dataType == nBRAXEN100::kDataTypeEnumAttrValue && hasAttribute()
                   ? i32().subspan(1)
                   : i32();
    }

    // Set by the walker: the first entry taken.
    const void* entries = nullptr;

private:
    template <class T> std::span<const T> as(tVectorId id) const noexcept {
        return vector == id && taken != 0
                   ? std::span<const T>(static_cast<const T*>(entries), taken)
                   : std::span<const T>();
    }
};

// Walks one description. Construct it over the description (or its views), then call next()
// until it answers false.
class BRAXEN_FORMAT_API tWalker {
public:
    // A walk over the description, or over views of its vectors; neither is copied, so it
    // must outlive the walk.
    explicit tWalker(const nBRAXEN100::tGenericStatusDescription& description) noexcept;
    explicit tWalker(const tDescriptionVectors& vectors) noexcept;

    // The next visit: the control elements in order, then the leftovers. False at the end,
    // leaving `visit` as it was.
    bool next(tVisit& visit) noexcept;

    // Whether every visit so far was a kElement: no short element, no unknown data type, no
    // leftover. At the end of the walk: the description keeps the walk's promise.
    bool matched() const noexcept { return _matched; }
    // The read position in a vector (0 for kNone).
    std::size_t position(tVectorId vector) const noexcept;
    // The number of entries of a vector (0 for kNone).
    std::size_t size(tVectorId vector) const noexcept;

private:
    friend struct nDETAIL::tWalkerAccess;

    // A vector as a visit reads it: its first entry, its size and the size of an entry.
    struct tVectorBytes {
        const unsigned char* data;
        std::size_t size;
        std::size_t entrySize;
    };

    tDescriptionVectors _vectors;
    tVectorBytes _bytes[7] = {}; // by tVectorId; kNone has none
    std::size_t _positions[7] = {};
    std::size_t _next = 0;          // the next control element
    std::uint8_t _nextLeftover = 1; // the next vector to look at for leftovers
    bool _matched = true;
};

} // namespace nBRAXENFORMAT100
