// Hexadecimal digit words for the integer formatters, inlined into each: the digits of 32
// bits are the bytes of a 64-bit word whose least significant byte is the most significant
// digit. Each vector form sits beside its plain twin, which tests compare it with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "_compiler.h"

#if defined(BRAXEN_SSE2)
#include <emmintrin.h>
#endif

namespace nBRAXEN100::nHEXDIGITS {

template <class T> BRAXEN_HOT_INLINE T byteSwapped(T value) {
#if defined(__GNUC__)
    if constexpr (sizeof(T) == sizeof(std::uint64_t)) {
        return __builtin_bswap64(value);
    } else {
        return __builtin_bswap32(value);
    }
#else
    T swapped = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i, value >>= 8) {
        swapped = static_cast<T>((swapped << 8) | (value & 0xFF));
    }
    return swapped;
#endif
}

// The digits of a 64-bit value: the word of its high 32 bits, then that of its low 32 bits.
struct tHexWords {
    std::uint64_t high;
    std::uint64_t low;
};

// The eight digits of value. The nibbles spread one to a byte in reverse order by three
// swaps of halves, then turned into characters at once: adding 6 carries into bit 4 exactly
// for the nibbles 10 to 15, whose digits need 7 more than '0' + nibble to reach 'A'.
BRAXEN_HOT_INLINE std::uint64_t hexDigitWordPlain(std::uint32_t value) {
    std::uint64_t x = (value >> 16) | (std::uint64_t{value & 0xFFFFU} << 32);
    x = ((x & 0x0000FF000000FF00ULL) >> 8) | ((x & 0x000000FF000000FFULL) << 16);
    x = ((x & 0x00F000F000F000F0ULL) >> 4) | ((x & 0x000F000F000F000FULL) << 8);
    const std::uint64_t letters = ((x + 0x0606060606060606ULL) >> 4) & 0x0101010101010101ULL;
    return x + 0x3030303030303030ULL + ('A' - '0' - 10) * letters;
}

BRAXEN_HOT_INLINE tHexWords hexDigitWordsPlain(std::uint64_t value) {
    return {hexDigitWordPlain(static_cast<std::uint32_t>(value >> 32)),
            hexDigitWordPlain(static_cast<std::uint32_t>(value))};
}

#if defined(BRAXEN_SSE2)

// The digits of value's nibbles, most significant first, in the bytes of a vector: the
// bytes of value from the top down, split into their high and low nibbles and interleaved.
template <class T> BRAXEN_HOT_INLINE __m128i hexDigitVector(T value) {
    __m128i bytes;
    if constexpr (sizeof(T) == sizeof(std::uint64_t)) {
        bytes = _mm_cvtsi64_si128(static_cast<long long>(byteSwapped(value)));
    } else {
        bytes = _mm_cvtsi32_si128(static_cast<int>(byteSwapped(value)));
    }
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
    const __m128i nibbles = _mm_unpacklo_epi8(high, _mm_and_si128(bytes, nibble));
    const __m128i letters =
        _mm_and_si128(_mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9)), _mm_set1_epi8('A' - '0' - 10));
    return _mm_add_epi8(nibbles, _mm_add_epi8(letters, _mm_set1_epi8('0')));
}

BRAXEN_HOT_INLINE std::uint64_t hexDigitWordSse2(std::uint32_t value) {
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(hexDigitVector(value)));
}

BRAXEN_HOT_INLINE tHexWords hexDigitWordsSse2(std::uint64_t value) {
    const __m128i digits = hexDigitVector(value);
    return {static_cast<std::uint64_t>(_mm_cvtsi128_si64(digits)),
            static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_srli_si128(digits, 8)))};
}

#endif

// The digit words by the fastest form this build has.
BRAXEN_HOT_INLINE std::uint64_t hexDigitWord(std::uint32_t value) {
#if defined(BRAXEN_SSE2)
    return hexDigitWordSse2(value);
#else
    return hexDigitWordPlain(value);
#endif
}

BRAXEN_HOT_INLINE tHexWords hexDigitWords(std::uint64_t value) {
#if defined(BRAXEN_SSE2)
    return hexDigitWordsSse2(value);
#else
    return hexDigitWordsPlain(value);
#endif
}

} // namespace nBRAXEN100::nHEXDIGITS
