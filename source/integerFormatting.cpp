#include "braxen/integerFormatting.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>

#include "_decimalDigits.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nBRAXEN100 {

namespace {

using namespace nDECIMALDIGITS;

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::uint32_t kLargestRadix = sizeof kDigits - 1;

constexpr bool isValidRadix(std::uint32_t radix) {
    return radix >= 2 && radix <= kLargestRadix;
}

char* writeEmpty(char* buffer) {
    *buffer = '\0';
    return buffer;
}

// Each writer puts the digits of value at out, ends them with a NUL and returns the NUL's
// position.
BRAXEN_HOT_INLINE char* writeDecimal(char* out, std::uint32_t value) {
    if (value < kHundredMillion) {
        char* const end = writeUpToEightDigits(out, value);
        *end = '\0';
        return end;
    }
    out = writeLeadingGroup(out, value / kHundredMillion);
    writeEightDigits(out, value % kHundredMillion);
    out[8] = '\0';
    return out + 8;
}

BRAXEN_HOT_INLINE char* writeDecimal(char* out, std::uint64_t value) {
    if (value <= std::numeric_limits<std::uint32_t>::max()) {
        return writeDecimal(out, static_cast<std::uint32_t>(value));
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
    out[8] = '\0';
    return out + 8;
}

// --- hexadecimal: eight digits at a time in a 64-bit word --------------------------------
//
// The digits of 32 bits are the bytes of a 64-bit word whose least significant byte is the
// most significant digit; digits of nibbles 10 to 15 need 7 more than '0' + nibble to reach
// 'A'.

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

// Stores the count low bytes of word at place, its least significant byte first.
BRAXEN_HOT_INLINE void storeLowBytes(char* place, std::uint64_t word, std::size_t count) {
    if constexpr (std::endian::native == std::endian::big) {
        word = byteSwapped(word);
    }
    std::memcpy(place, &word, count);
}

#if defined(__SSE2__)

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

// The eight digits of value (a whole word of them).
BRAXEN_HOT_INLINE std::uint64_t hexDigitWord(std::uint32_t value) {
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(hexDigitVector(value)));
}

#else

// The nibbles spread one to a byte in reverse order by three swaps of halves, then turned
// into characters at once: adding 6 carries into bit 4 exactly for the nibbles 10 to 15.
BRAXEN_HOT_INLINE std::uint64_t hexDigitWord(std::uint32_t value) {
    std::uint64_t x = (value >> 16) | (std::uint64_t{value & 0xFFFFU} << 32);
    x = ((x & 0x0000FF000000FF00ULL) >> 8) | ((x & 0x000000FF000000FFULL) << 16);
    x = ((x & 0x00F000F000F000F0ULL) >> 4) | ((x & 0x000F000F000F000FULL) << 8);
    const std::uint64_t letters = ((x + 0x0606060606060606ULL) >> 4) & 0x0101010101010101ULL;
    return x + 0x3030303030303030ULL + ('A' - '0' - 10) * letters;
}

#endif

// The number of zero digits in front of value's first significant one, of eight. The bit
// width comes from the exponent of value as a double (exact, 1023 + width - 1), which is
// cheaper than the bit-scan instruction that x86-64 has without target options.
BRAXEN_HOT_INLINE unsigned leadingZeroDigits(std::uint32_t value) {
    const double exact = static_cast<double>(static_cast<std::int64_t>(value | 1U));
    const auto exponent = static_cast<unsigned>(std::bit_cast<std::uint64_t>(exact) >> 52);
    return (1023 + 31 - exponent) / 4;
}

// Writes the digits of word (eight, the first in its least significant byte) without the
// zeros leading ones, then the NUL, and touches no byte behind the NUL: the first and the
// last digits go in stores of a fixed width that overlap where the text is shorter.
BRAXEN_HOT_INLINE char* writeHexWord(char* out, std::uint64_t word, unsigned zeros) {
    const unsigned count = 8 - zeros;
    // The digits from the first on, with zero bytes behind them.
    const std::uint64_t leading = word >> (8 * zeros);
    if (count >= 4) {
        storeLowBytes(out, leading, 4);
        storeLowBytes(out + count - 4, word >> 32, 4);
    } else {
        storeLowBytes(out, leading, 2);
        storeLowBytes(out + count - 1, leading >> (8 * (count - 1)), 2);
    }
    out[count] = '\0';
    return out + count;
}

BRAXEN_HOT_INLINE char* writeHex(char* out, std::uint32_t value) {
    return writeHexWord(out, hexDigitWord(value), leadingZeroDigits(value));
}

BRAXEN_HOT_INLINE char* writeHex(char* out, std::uint64_t value) {
    const auto high = static_cast<std::uint32_t>(value >> 32);
    if (high == 0) {
        return writeHex(out, static_cast<std::uint32_t>(value));
    }
#if defined(__SSE2__)
    const __m128i digits = hexDigitVector(value);
    const auto highWord = static_cast<std::uint64_t>(_mm_cvtsi128_si64(digits));
    const auto lowWord = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_srli_si128(digits, 8)));
#else
    const std::uint64_t highWord = hexDigitWord(high);
    const std::uint64_t lowWord = hexDigitWord(static_cast<std::uint32_t>(value));
#endif
    // The high digits' NUL is overwritten by the low eight digits.
    out = writeHexWord(out, highWord, leadingZeroDigits(high));
    storeLowBytes(out, lowWord, 8);
    out[8] = '\0';
    return out + 8;
}

// Radix 2, 4, 8 or 32: one digit per `shift` bits.
template <class T> char* writePowerOfTwo(char* out, T value, unsigned shift) {
    char* const end = out + (static_cast<unsigned>(std::bit_width(value | 1U)) + shift - 1) / shift;
    *end = '\0';
    const T mask = (T{1} << shift) - 1;
    char* place = end;
    do {
        *--place = kDigits[value & mask];
        value >>= shift;
    } while (place != out);
    return end;
}

template <class T> char* writeAnyRadix(char* out, T value, std::uint32_t radix) {
    char digits[std::numeric_limits<T>::digits];
    char* const digitsEnd = digits + sizeof digits;
    char* first = digitsEnd;
    do {
        *--first = kDigits[value % radix];
        value /= radix;
    } while (value != 0);
    const auto length = static_cast<std::size_t>(digitsEnd - first);
    std::memcpy(out, first, length);
    out[length] = '\0';
    return out + length;
}

// Any other radix, out of line so that the frequent radices 10 and 16 stay lean.
template <class T> BRAXEN_COLD char* writeOtherRadix(char* out, T value, std::uint32_t radix) {
    if ((radix & (radix - 1)) == 0) {
        return writePowerOfTwo(out, value, static_cast<unsigned>(std::countr_zero(radix)));
    }
    if (sizeof(T) > sizeof(std::uint32_t) && value <= std::numeric_limits<std::uint32_t>::max()) {
        return writeAnyRadix(out, static_cast<std::uint32_t>(value), radix);
    }
    return writeAnyRadix(out, value, radix);
}

// The radix has been checked.
template <class T> BRAXEN_HOT_INLINE char* writeDigits(char* out, T value, std::uint32_t radix) {
    if (radix == 10) {
        return writeDecimal(out, value);
    }
    if (radix == 16) {
        return writeHex(out, value);
    }
    return writeOtherRadix(out, value, radix);
}

char* writePrefix(char* out, std::uint32_t radix) {
    if (radix == 16) {
        out[0] = '0';
        out[1] = 'x';
        return out + 2;
    }
    if (radix == 10) {
        return out;
    }
    if (radix >= 10) {
        *out++ = static_cast<char>('0' + radix / 10);
    }
    *out++ = static_cast<char>('0' + radix % 10);
    *out++ = '#';
    return out;
}

// Writes "-" for a negative value and answers its magnitude, taken modulo 2^64 so that the
// most negative value has one too.
std::uint64_t writeSign(char*& out, std::int64_t value) {
    if (value >= 0) {
        return static_cast<std::uint64_t>(value);
    }
    *out++ = '-';
    return 0 - static_cast<std::uint64_t>(value);
}

template <class T> char* formatPlain(char* buffer, T value, std::uint32_t radix) {
    // The frequent radices first: they need no range check.
    if (radix == 16) {
        return writeHex(buffer, value);
    }
    if (radix == 10) {
        return writeDecimal(buffer, value);
    }
    if (!isValidRadix(radix)) {
        return writeEmpty(buffer);
    }
    return writeOtherRadix(buffer, value, radix);
}

template <class T> char* formatPrefixed(char* buffer, T value, std::uint32_t radix) {
    if (!isValidRadix(radix)) {
        return writeEmpty(buffer);
    }
    return writeDigits(writePrefix(buffer, radix), value, radix);
}

} // namespace

char* itoa(char* buffer, std::uint32_t value, std::uint32_t radix) noexcept {
    return formatPlain(buffer, value, radix);
}

char* itoa(char* buffer, std::uint64_t value, std::uint32_t radix) noexcept {
    return formatPlain(buffer, value, radix);
}

char* itoa(char* buffer, std::int64_t value, std::uint32_t radix) noexcept {
    if (!isValidRadix(radix)) {
        return writeEmpty(buffer);
    }
    const std::uint64_t magnitude = writeSign(buffer, value);
    return writeDigits(buffer, magnitude, radix);
}

char* paditoa(char* buffer, std::uint32_t value, std::uint32_t width,
              std::uint32_t radix) noexcept {
    if (!isValidRadix(radix) || width == 0) {
        return writeEmpty(buffer);
    }
    char* const end = buffer + width;
    *end = '\0';
    char* place = end;
    do {
        *--place = kDigits[value % radix];
        value /= radix;
    } while (value != 0 && place != buffer);
    // The remaining division steps would all yield the digit 0.
    std::memset(buffer, '0', static_cast<std::size_t>(place - buffer));
    return end;
}

char* xitoa(char* buffer, std::uint32_t value, std::uint32_t radix) noexcept {
    return formatPrefixed(buffer, value, radix);
}

char* xitoa(char* buffer, std::uint64_t value, std::uint32_t radix) noexcept {
    return formatPrefixed(buffer, value, radix);
}

char* xitoa(char* buffer, std::int64_t value, std::uint32_t radix) noexcept {
    if (!isValidRadix(radix)) {
        return writeEmpty(buffer);
    }
    const std::uint64_t magnitude = writeSign(buffer, value);
    return writeDigits(writePrefix(buffer, radix), magnitude, radix);
}

} // namespace nBRAXEN100
