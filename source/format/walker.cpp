/*
 * Presents a status description's separate typed vectors as non-owning views and lets a caller
 * step through them visit by visit. vectorsOf gathers the views, the constructor reduces each
 * value view to an untyped record, and next hands the stepping to nDETAIL. No element is copied,
 * so the description must outlive the walker and stay unchanged meanwhile.
 */
#include "braxen/format/walker.h"

#include "_walkerNext.h"
#include "braxen/descriptionCast.h"
#include "braxen/tGenericStatusDescriptionWithF64.h"

namespace nBRAXENFORMAT100 {

using namespace nBRAXEN100;

namespace {

template <class T> std::span<const T> viewOf(const nSTL::vector<T>& values) noexcept {
    return {values.data(), values.size()};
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
    const auto* withF64 =
        nBRAXEN100::descriptionCast<tGenericStatusDescriptionWithF64>(&description);
    if (withF64 != nullptr) {
        vectors.f64 = viewOf(withF64->getF64Vector());
        // Tells a description with an empty f64 vector from one whose class has no such vector.
        vectors.hasF64 = true;
    }
    return vectors;
}

tVectorId vectorOfDataType(std::int32_t dataType) noexcept {
    return nDETAIL::vectorOf(dataType);
}

bool isKnownDataType(std::int32_t dataType) noexcept {
    // A lookup result of kNone means that no vector holds the type, so kDataTypeNone is accepted
    // by its own test.
    return dataType == kDataTypeNone || vectorOfDataType(dataType) != tVectorId::kNone;
}

tWalker::tWalker(const tGenericStatusDescription& description) noexcept
    : tWalker(vectorsOf(description)) {}

tWalker::tWalker(const tDescriptionVectors& vectors) noexcept : _vectors(vectors) {
    const auto set = [this](tVectorId id, auto values) {
        // The size counts elements, not bytes: three u64 values give size 3 and width 8. sizeof
        // does not evaluate its operand, so an empty view is not dereferenced.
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
    return nDETAIL::tWalkerAccess::next(*this, visit);
}

} // namespace nBRAXENFORMAT100
