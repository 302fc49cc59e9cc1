// Decimal digit writers shared by the integer formatters and the double formatter, inlined
// into each: pairs of digits from a table, by fixed-point arithmetic instead of a chain of
// divisions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "_compiler.h"

#if defined(BRAXEN_SSE2)
#include <emmintrin.h>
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

// Writes value in decimal, without leading zeros ("0" for zero), and answers the end of its
// digits: at most ten.
BRAXEN_HOT_INLINE char* writeDecimalDigits(char* out, std::uint32_t value) {
    if (value < kHundredMillion) {
        return writeUpToEightDigits(out, value);
    }
    out = writeLeadingGroup(out, value / kHundredMillion);
    writeEightDigits(out, value % kHundredMillion);
    return out + 8;
}

// The same for 64 bits: at most twenty digits.
BRAXEN_HOT_INLINE char* writeDecimalDigits(char* out, std::uint64_t value) {
    if (value <= 0xFFFFFFFFu) {
        return writeDecimalDigits(out, static_cast<std::uint32_t>(value));
    }
    constexpr std::uint64_t kTenTo16 = std::uint64_t{kHundredMillion} * kHundredMillion;
    if (value >= kTenTo16) {
        // At most 1844, then sixteen digits.
        out = writeUpToEightDigits(out, static_cast<std::uint32_t>(value / kTenTo16));
        value %= kTenTo16;
        writeEightDigits(out, static_cast<std::uint32_t>(value / kHundredMillion));
        out += 8;
    } else {
        out = writeUpToEightDigits(out, static_cast<std::uint32_t>(value / kHundredMillion));
    }
    writeEightDigits(out, static_cast<std::uint32_t>(value % kHundredMillion));
    return out + 8;
}

// The most characters writeDecimalText writes: a sign and twenty digits.
inline constexpr std::size_t kMostDecimalChars = 21;

// Writes an integer of at most 64 bits in decimal, "-" first for a negative one, as
// std::to_chars writes it, and answers its end.
template <class Integer> BRAXEN_HOT_INLINE char* writeDecimalText(char* out, Integer value) {
    static_assert(std::is_integral_v<Integer> && sizeof(Integer) <= sizeof(std::uint64_t));
    using tUnsigned =
        std::conditional_t<sizeof(Integer) <= sizeof(std::uint32_t), std::uint32_t, std::uint64_t>;
    if constexpr (std::is_signed_v<Integer>) {
        if (value < 0) {
            *out++ = '-';
            // The magnitude modulo 2^n, so that the most negative value has one too.
            return writeDecimalDigits(
                out, static_cast<tUnsigned>(tUnsigned{0} - static_cast<tUnsigned>(value)));
        }
    }
    return writeDecimalDigits(out, static_cast<tUnsigned>(value));
}

// Writes high and low (each below 10^8) as sixteen digits, leading zeros included.
BRAXEN_HOT_INLINE void writeSixteenDigitsPlain(char* out, std::uint32_t high, std::uint32_t low) {
    writeEightDigits(out, high);
    writeEightDigits(out + 8, low);
}

#if defined(BRAXEN_SSE2)

// The eight decimal digits of n (below 10^8), leading zeros included, one to each 16-bit lane.
// Each half of four digits, abcd, fills four lanes; multiplications that keep the high half
// of the product divide them by 1000, 100, 10 and 1 at once (exact for every value below
// 10^4), giving a, ab, abc, abcd; less ten times the lane before, each lane holds its digit.
inline __m128i eightDigitLanes(std::uint32_t n) {
    const auto high = static_cast<std::uint32_t>((std::uint64_t{n} * 109951163) >> 40);
    const std::uint32_t low = n - high * 10000;
    __m128i v = _mm_cvtsi32_si128(static_cast<int>(high | (low << 16)));
    v = _mm_slli_epi16(v, 2);
    v = _mm_unpacklo_epi16(v, v);
    v = _mm_unpacklo_epi32(v, v);
    const __m128i prefixes = _mm_mulhi_epu16(
        _mm_mulhi_epu16(v, _mm_setr_epi16(8389, 5243, 13108, -32768, 8389, 5243, 13108, -32768)),
        _mm_setr_epi16(1 << 7, 1 << 11, 1 << 13, -32768, 1 << 7, 1 << 11, 1 << 13, -32768));
    const __m128i tens = _mm_slli_epi64(_mm_mullo_epi16(prefixes, _mm_set1_epi16(10)), 16);
    return _mm_sub_epi16(prefixes, tens);
}

// The same sixteen digits in one 16-byte store.
BRAXEN_HOT_INLINE void writeSixteenDigitsSse2(char* out, std::uint32_t high, std::uint32_t low) {
    const __m128i text = _mm_add_epi8(_mm_packus_epi16(eightDigitLanes(high), eightDigitLanes(low)),
                                      _mm_set1_epi8('0'));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), text);
}

#endif

// The sixteen digits by the fastest form this build has.
BRAXEN_HOT_INLINE void writeSixteenDigits(char* out, std::uint32_t high, std::uint32_t low) {
#if defined(BRAXEN_SSE2)
    writeSixteenDigitsSse2(out, high, low);
#else
    writeSixteenDigitsPlain(out, high, low);
#endif
}

} // namespace nBRAXEN100::nDECIMALDIGITS
