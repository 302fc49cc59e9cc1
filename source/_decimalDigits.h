// Decimal digit writers shared by the integer formatters and the double formatter, inlined
// into each: pairs of digits from a table, by fixed-point arithmetic instead of a chain of
// divisions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The hot paths are small and must be inlined into each exported function; their callers
// differ too much for the compiler's own estimate to do so.
#if defined(__GNUC__)
#define BRAXEN_HOT_INLINE [[gnu::always_inline]] inline
#define BRAXEN_COLD [[gnu::noinline]]
#else
#define BRAXEN_HOT_INLINE inline
#define BRAXEN_COLD
#endif

namespace nBRAXEN100::nDECIMALDIGITS {

// The text of every value below 100, two digits each.
constexpr std::array<char, 200> makeDecimalPairs() {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}
inline constexpr std::array<char, 200> kDecimalPairs = makeDecimalPairs();

// Writes value (below 100) as two digits.
BRAXEN_HOT_INLINE void writePair(char* place, std::uint32_t value) {
    std::memcpy(place, kDecimalPairs.data() + 2 * value, 2);
}

// Decimal digits by fixed-point arithmetic instead of a chain of divisions. For n below
// 10^(2j+2), y = n * ceil(2^48 / 10^(2j)) / 2^16 + 1 holds n / 10^(2j) as a 32.32 fixed-point
// number, slightly too large: its upper half is the leading group of one or two digits, and
// each multiplication of the fraction by 100 lifts the next pair into the upper half. The
// excess stays below 2^32 / 10^(2j) units throughout (it is at most n / 2^16 + 1 units with
// n below 10^8), so it never reaches the next digit.
inline constexpr std::uint64_t kPairScales[] = {
    (std::uint64_t{1} << 48),
    ((std::uint64_t{1} << 48) + 99) / 100,
    ((std::uint64_t{1} << 48) + 9999) / 10000,
    ((std::uint64_t{1} << 48) + 999999) / 1000000,
};
inline constexpr std::uint32_t kHundredMillion = 100000000;

BRAXEN_HOT_INLINE std::uint64_t scaled(std::uint32_t n, int pairs) {
    return ((std::uint64_t{n} * kPairScales[pairs]) >> 16) + 1;
}

BRAXEN_HOT_INLINE std::uint32_t liftNextPair(std::uint64_t& y) {
    y = (y & 0xFFFFFFFFU) * 100;
    return static_cast<std::uint32_t>(y >> 32);
}

// Writes n (below 100) as one or two digits.
BRAXEN_HOT_INLINE char* writeLeadingGroup(char* out, std::uint32_t n) {
    if (n >= 10) {
        writePair(out, n);
        return out + 2;
    }
    *out = static_cast<char>('0' + n);
    return out + 1;
}

// Writes n, below 10^(2 * Pairs + 2), as its leading group and Pairs pairs.
template <int Pairs> BRAXEN_HOT_INLINE char* writeGroupAndPairs(char* out, std::uint32_t n) {
    std::uint64_t y = scaled(n, Pairs);
    out = writeLeadingGroup(out, static_cast<std::uint32_t>(y >> 32));
    for (int i = 0; i < Pairs; ++i) {
        writePair(out + 2 * i, liftNextPair(y));
    }
    return out + 2 * Pairs;
}

// Writes n (below 10^8) without leading zeros and answers the end. Branching on the
// magnitude keeps each case straight-line code.
BRAXEN_HOT_INLINE char* writeUpToEightDigits(char* out, std::uint32_t n) {
    if (n < 100) {
        return writeLeadingGroup(out, n);
    }
    if (n < 10000) {
        return writeGroupAndPairs<1>(out, n);
    }
    if (n < 1000000) {
        return writeGroupAndPairs<2>(out, n);
    }
    return writeGroupAndPairs<3>(out, n);
}

// Writes n (below 10^8) as exactly eight digits, leading zeros included.
BRAXEN_HOT_INLINE void writeEightDigits(char* out, std::uint32_t n) {
    std::uint64_t y = scaled(n, 3);
    writePair(out, static_cast<std::uint32_t>(y >> 32));
    for (int i = 2; i < 8; i += 2) {
        writePair(out + i, liftNextPair(y));
    }
}

} // namespace nBRAXEN100::nDECIMALDIGITS
