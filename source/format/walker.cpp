/*
 * Walks the control elements of a description and pairs each with the entries it takes from one of
 * six typed vectors. vectorsOf collects views of the vectors, and next() maps an element's data
 * type to a vector, takes what is left there up to the count asked for, and moves that vector's
 * read position. When the elements run out, the same code hands out the values that remain. The
 * walker holds views and positions but no values, so the description must outlive it and stay
 * unchanged.
 */
#include "braxen/format/walker.h"

#include <algorithm>

#include "braxen/tGenericStatusDescriptionWithF64.h"

namespace nBRAXENFORMAT100 {

using namespace nBRAXEN100;

namespace {

template <class T> std::span<const T> viewOf(const nSTL::vector<T>& values) noexcept {
    return {values.data(), values.size()};
}

// The first entry of a vector and its size, by its ID.
struct tVectorView {
    const void* data;
    std::size_t size;
};

tVectorView viewOf(const tDescriptionVectors& vectors, tVectorId id) noexcept {
    switch (id) {
    case tVectorId::kI32:
        return {vectors.i32.data(), vectors.i32.size()};
    case tVectorId::kU32:
        return {vectors.u32.data(), vectors.u32.size()};
    case tVectorId::kU64:
        return {vectors.u64.data(), vectors.u64.size()};
    case tVectorId::kF64:
        return {vectors.f64.data(), vectors.f64.size()};
    case tVectorId::kGUID:
        return {vectors.guids.data(), vectors.guids.size()};
    case tVectorId::kWideString:
        return {vectors.wideStrings.data(), vectors.wideStrings.size()};
    case tVectorId::kNone:
        break;
    }
    return {nullptr, 0};
}

// The size must be that of the type the tVisit accessors cast to for the same ID, because next()
// steps through a vector in bytes.
std::size_t entrySize(tVectorId id) noexcept {
    switch (id) {
    case tVectorId::kI32:
        return sizeof(std::int32_t);
    case tVectorId::kU32:
        return sizeof(std::uint32_t);
    case tVectorId::kU64:
        return sizeof(std::uint64_t);
    case tVectorId::kF64:
        return sizeof(double);
    case tVectorId::kGUID:
        return sizeof(nVELKAN100::tGUID);
    case tVectorId::kWideString:
        return sizeof(nSTL::wstring);
    case tVectorId::kNone:
        break;
    }
    return 0;
}

} // namespace

tDescriptionVectors vectorsOf(const tGenericStatusDescription& description) noexcept {
    tDescriptionVectors vectors;
    vectors.elements = viewOf(description.getUsageAndDataTypeVector());
    vectors.i32 = viewOf(description.getI32Vector());
    vectors.u32 = viewOf(description.getU32Vector());
    vectors.u64 = viewOf(description.getU64Vector());
    vectors.guids = viewOf(description.getGUIDVector());
    vectors.wideStrings = viewOf(description.getWideStringVector());
    // The cast goes by the class ID and gives null for a description without doubles. hasF64 then
    // stays false, which tells a missing vector from an empty one.
    const auto* withF64 = static_cast<const tGenericStatusDescriptionWithF64*>(
        description.___CPPKRLDynamicCast(&tGenericStatusDescriptionWithF64::___classID));
    if (withF64 != nullptr) {
        vectors.f64 = viewOf(withF64->getF64Vector());
        vectors.hasF64 = true;
    }
    return vectors;
}

// Four data types share the I32 vector and so one read position: an attribute name followed by an
// I32 element takes consecutive entries.
tVectorId vectorOfDataType(std::int32_t dataType) noexcept {
    switch (dataType) {
    case kDataTypeI32:
    case kDataTypeAttributeID:
    case kDataTypeAttributeName:
    case kDataTypeEnumAttrValue:
        return tVectorId::kI32;
    case kDataTypeU32:
        return tVectorId::kU32;
    case kDataTypeF64:
        return tVectorId::kF64;
    case kDataTypeGUID:
        return tVectorId::kGUID;
    case kDataTypeWideString:
        return tVectorId::kWideString;
    case kDataTypeU64:
        return tVectorId::kU64;
    default:
        return tVectorId::kNone;
    }
}

bool isKnownDataType(std::int32_t dataType) noexcept {
    // kNone alone is ambiguous, as kDataTypeNone and a code that names no vector both map to it;
    // hence the separate test.
    return dataType == kDataTypeNone || vectorOfDataType(dataType) != tVectorId::kNone;
}

tWalker::tWalker(const tGenericStatusDescription& description) noexcept
    : _vectors(vectorsOf(description)) {}

tWalker::tWalker(const tDescriptionVectors& vectors) noexcept : _vectors(vectors) {}

std::size_t tWalker::position(tVectorId vector) const noexcept {
    return _positions[static_cast<std::size_t>(vector)];
}

std::size_t tWalker::size(tVectorId vector) const noexcept {
    return viewOf(_vectors, vector).size;
}

bool tWalker::next(tVisit& visit) noexcept {
    // Built apart from `visit` so that the caller's visit is untouched when the walk ends.
    tVisit step;
    if (_next < _vectors.elements.size()) {
        step.index = _next;
        step.element = _vectors.elements[_next++];
        step.vector = vectorOfDataType(step.element.dataType);
        if (step.vector == tVectorId::kNone) {
            step.kind = step.element.dataType == kDataTypeNone ? tVisitKind::kElement
                                                               : tVisitKind::kUnknownDataType;
        } else {
            // Widened before the addition, so that a count of 0xFFFFFFFF plus the attribute's ID
            // gives 0x100000000 and does not wrap to 0.
            step.wanted = std::uint64_t{step.element.count} +
                          (step.element.dataType == kDataTypeEnumAttrValue ? 1 : 0);
        }
    } else {
        // Leftovers, one vector at a time, in the order of tVectorId.
        while (_nextLeftover <= static_cast<std::uint8_t>(tVectorId::kWideString) &&
               position(static_cast<tVectorId>(_nextLeftover)) >=
                   size(static_cast<tVectorId>(_nextLeftover))) {
            ++_nextLeftover;
        }
        if (_nextLeftover > static_cast<std::uint8_t>(tVectorId::kWideString)) {
            return false;
        }
        step.kind = tVisitKind::kLeftover;
        // Moves on at once, so a vector gives at most one leftover visit.
        step.vector = static_cast<tVectorId>(_nextLeftover++);
        step.wanted = size(step.vector) - position(step.vector);
    }

    // For kNone this is slot 0: its view is empty and `wanted` is 0, so nothing is taken and the
    // slot stays 0.
    std::size_t& position = _positions[static_cast<std::size_t>(step.vector)];
    const tVectorView view = viewOf(_vectors, step.vector);
    step.from = position;
    // A position never passes its vector's size, because `taken` is capped here, so the
    // subtraction cannot wrap. With 3 entries and two elements asking for 2 each, the first takes
    // 2 from position 0 and the second takes 1 from position 2; a third would take none.
    step.taken =
        static_cast<std::size_t>(std::min<std::uint64_t>(step.wanted, view.size - position));
    // With nothing taken, `entries` stays null, and the accessors give an empty span without using
    // it.
    if (step.taken != 0) {
        step.entries =
            static_cast<const unsigned char*>(view.data) + position * entrySize(step.vector);
    }
    position += step.taken;
    // Only kElement can become short: a leftover visit asks for exactly what remains, and an
    // unknown data type asks for nothing.
    if (step.kind == tVisitKind::kElement && step.taken < step.wanted) {
        step.kind = tVisitKind::kShortElement;
    }
    // Once false it stays false, and a leftover visit clears it too, so the answer for the whole
    // description is known only after next() has returned false.
    _matched = _matched && step.kind == tVisitKind::kElement;
    visit = step;
    return true;
}

} // namespace nBRAXENFORMAT100
