#include "benchPeers.h"

namespace nBENCHPEERS {

// The data type a generic description records for a 32-bit signed value.
constexpr std::int32_t kDataTypeI32 = 0;

void pushBoth(tTwoVectors& target, std::int32_t usage, std::int32_t value) {
    target.elements.push_back({usage, kDataTypeI32, 1});
    target.values.push_back(value);
}

std::int32_t vectorOfOne(std::int32_t value) {
    std::vector<std::int32_t> values;
    values.push_back(value);
    // The storage escapes, so the compiler cannot elide the allocation.
    asm volatile("" : : "r"(values.data()) : "memory");
    return values.front();
}

std::int32_t twoVectorsOfOne(std::int32_t usage, std::int32_t value) {
    tTwoVectors target;
    pushBoth(target, usage, value);
    asm volatile("" : : "r"(target.elements.data()), "r"(target.values.data()) : "memory");
    return target.values.front();
}

} // namespace nBENCHPEERS
