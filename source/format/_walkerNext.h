// The step of the walk, inline: tWalker::next answers through it, and the formatter, whose
// loop over a description's elements is the hot path of formatting, calls it in place.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "braxen/format/walker.h"

namespace nBRAXENFORMAT100::nDETAIL {

// The vector a data type names, by the data type + 1 (-1 to 9).
inline constexpr tVectorId kVectorOfDataType[] = {
    tVectorId::kNone, // -1
    tVectorId::kI32,  tVectorId::kU32, tVectorId::kF64, tVectorId::kGUID, tVectorId::kWideString,
    tVectorId::kNone, // 5
    tVectorId::kU64,  tVectorId::kI32, tVectorId::kI32, tVectorId::kI32,
};

inline tVectorId vectorOf(std::int32_t dataType) noexcept {
    const std::uint32_t index = static_cast<std::uint32_t>(dataType) + 1u;
    return index < std::size(kVectorOfDataType) ? kVectorOfDataType[index] : tVectorId::kNone;
}

struct tWalkerAccess {
    [[gnu::always_inline]] static bool next(tWalker& walker, tVisit& visit) noexcept {
        using nBRAXEN100::kDataTypeEnumAttrValue;
        using nBRAXEN100::kDataTypeNone;
        // Filled in place: every field is set below, once the walk is known to go on.
        tVisitKind kind = tVisitKind::kElement;
        std::size_t index = tVisit::kNoElement;
        nBRAXEN100::_tUsageAndDataType element{};
        tVectorId vector = tVectorId::kNone;
        std::uint64_t wanted = 0;
        if (walker._next < walker._vectors.elements.size()) {
            index = walker._next;
            element = walker._vectors.elements[walker._next++];
            vector = vectorOf(element.dataType);
            if (vector == tVectorId::kNone) {
                kind = element.dataType == kDataTypeNone ? tVisitKind::kElement
                                                         : tVisitKind::kUnknownDataType;
            } else {
                wanted = std::uint64_t{element.count} +
                         (element.dataType == kDataTypeEnumAttrValue ? 1 : 0);
            }
        } else {
            // Leftovers, one vector at a time, in the order of tVectorId; the search runs on a
            // copy of the member, which is stored once.
            constexpr auto kLast = static_cast<std::uint8_t>(tVectorId::kWideString);
            std::uint8_t leftover = walker._nextLeftover;
            while (leftover <= kLast &&
                   walker._positions[leftover] >= walker._bytes[leftover].size) {
                ++leftover;
            }
            if (leftover > kLast) {
                walker._nextLeftover = leftover;
                return false;
            }
            walker._nextLeftover = static_cast<std::uint8_t>(leftover + 1);
            kind = tVisitKind::kLeftover;
            vector = static_cast<tVectorId>(leftover);
            wanted = walker._bytes[leftover].size - walker._positions[leftover];
        }

        std::size_t& position = walker._positions[static_cast<std::size_t>(vector)];
        const tWalker::tVectorBytes& view = walker._bytes[static_cast<std::size_t>(vector)];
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
        walker._matched = walker._matched && kind == tVisitKind::kElement;
        return true;
    }
};

} // namespace nBRAXENFORMAT100::nDETAIL
