#include "braxen/format/walker.h"

#include <algorithm>
#include <iterator>

#include "braxen/descriptionCast.h"
#include "braxen/tGenericStatusDescriptionWithF64.h"

namespace nBRAXENFORMAT100 {

using namespace nBRAXEN100;

namespace {

template <class T> std::span<const T> viewOf(const nSTL::vector<T>& values) noexcept {
    return {values.data(), values.size()};
}

// The vector a data type names, by the data type + 1 (-1 to 9).
constexpr tVectorId kVectorOfDataType[] = {
    tVectorId::kNone, // -1
    tVectorId::kI32,  tVectorId::kU32, tVectorId::kF64, tVectorId::kGUID, tVectorId::kWideString,
    tVectorId::kNone, // 5
    tVectorId::kU64,  tVectorId::kI32, tVectorId::kI32, tVectorId::kI32,
};

} // namespace

tDescriptionVectors vectorsOf(const tGenericStatusDescription& description) noexcept {
    tDescriptionVectors vectors;
    vectors.elements = viewOf(description.getUsageAndDataTypeVector());
    vectors.i32 = viewOf(description.getI32Vector());
    vectors.u32 = viewOf(description.getU32Vector());
    vectors.u64 = viewOf(description.getU64Vector());
    vectors.guids = viewOf(description.getGUIDVector());
    vectors.wideStrings = viewOf(description.getWideStringVector());
    const auto* withF64 =
        nBRAXEN100::descriptionCast<tGenericStatusDescriptionWithF64>(&description);
    if (withF64 != nullptr) {
        vectors.f64 = viewOf(withF64->getF64Vector());
        vectors.hasF64 = true;
    }
    return vectors;
}

tVectorId vectorOfDataType(std::int32_t dataType) noexcept {
    const std::uint32_t index = static_cast<std::uint32_t>(dataType) + 1u;
    return index < std::size(kVectorOfDataType) ? kVectorOfDataType[index] : tVectorId::kNone;
}

bool isKnownDataType(std::int32_t dataType) noexcept {
    return dataType == kDataTypeNone || vectorOfDataType(dataType) != tVectorId::kNone;
}

tWalker::tWalker(const tGenericStatusDescription& description) noexcept
    : tWalker(vectorsOf(description)) {}

tWalker::tWalker(const tDescriptionVectors& vectors) noexcept : _vectors(vectors) {
    const auto set = [this](tVectorId id, auto values) {
        _bytes[static_cast<std::size_t>(id)] = {
            reinterpret_cast<const unsigned char*>(values.data()), values.size(),
            sizeof(*values.data())};
    };
    set(tVectorId::kI32, _vectors.i32);
    set(tVectorId::kU32, _vectors.u32);
    set(tVectorId::kU64, _vectors.u64);
    set(tVectorId::kF64, _vectors.f64);
    set(tVectorId::kGUID, _vectors.guids);
    set(tVectorId::kWideString, _vectors.wideStrings);
}

std::size_t tWalker::position(tVectorId vector) const noexcept {
    return _positions[static_cast<std::size_t>(vector)];
}

std::size_t tWalker::size(tVectorId vector) const noexcept {
    return _bytes[static_cast<std::size_t>(vector)].size;
}

bool tWalker::next(tVisit& visit) noexcept {
    // Filled in place: every field is set below, once the walk is known to go on.
    tVisitKind kind = tVisitKind::kElement;
    std::size_t index = tVisit::kNoElement;
    _tUsageAndDataType element{};
    tVectorId vector = tVectorId::kNone;
    std::uint64_t wanted = 0;
    if (_next < _vectors.elements.size()) {
        index = _next;
        element = _vectors.elements[_next++];
        vector = vectorOfDataType(element.dataType);
        if (vector == tVectorId::kNone) {
            kind = element.dataType == kDataTypeNone ? tVisitKind::kElement
                                                     : tVisitKind::kUnknownDataType;
        } else {
            wanted =
                std::uint64_t{element.count} + (element.dataType == kDataTypeEnumAttrValue ? 1 : 0);
        }
    } else {
        // Leftovers, one vector at a time, in the order of tVectorId; the search runs on a
        // copy of the member, which is stored once.
        constexpr auto kLast = static_cast<std::uint8_t>(tVectorId::kWideString);
        std::uint8_t leftover = _nextLeftover;
        while (leftover <= kLast && _positions[leftover] >= _bytes[leftover].size) {
            ++leftover;
        }
        if (leftover > kLast) {
            _nextLeftover = leftover;
            return false;
        }
        _nextLeftover = static_cast<std::uint8_t>(leftover + 1);
        kind = tVisitKind::kLeftover;
        vector = static_cast<tVectorId>(leftover);
        wanted = size(vector) - position(vector);
    }

    std::size_t& position = _positions[static_cast<std::size_t>(vector)];
    const tVectorBytes& view = _bytes[static_cast<std::size_t>(vector)];
    const auto taken =
        static_cast<std::size_t>(std::min<std::uint64_t>(wanted, view.size - position));
    if (kind == tVisitKind::kElement && taken < wanted) {
        kind = tVisitKind::kShortElement;
    }
    visit.kind = kind;
    visit.index = index;
    visit.element = element;
    visit.vector = vector;
    visit.from = position;
    visit.wanted = wanted;
    visit.taken = taken;
    visit.entries = taken != 0 ? view.data + position * view.entrySize : nullptr;
    position += taken;
    _matched = _matched && kind == tVisitKind::kElement;
    return true;
}

} // namespace nBRAXENFORMAT100
