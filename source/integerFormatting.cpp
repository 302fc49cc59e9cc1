#include "braxen/integerFormatting.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>

// The hot paths are small and must be inlined into each exported function; their callers
// differ too much for the compiler's own estimate to do so.
#if defined(__GNUC__)
#define BRAXEN_HOT_INLINE [[gnu::always_inline]] inline
#define BRAXEN_COLD [[gnu::noinline]]
#else
#define BRAXEN_HOT_INLINE inline
#define BRAXEN_COLD
#endif

namespace nBRAXEN100 {

namespace {

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::uint32_t kLargestRadix = sizeof kDigits - 1;

// Two digits at a time: the text of every value below 100 (decimal) or 256 (hexadecimal).
template <std::uint32_t Radix> constexpr std::array<char, 2 * Radix * Radix> makePairs() {
    std::array<char, 2 * Radix * Radix> pairs{};
    for (std::uint32_t i = 0; i < Radix * Radix; ++i) {
        pairs[2 * i] = kDigits[i / Radix];
        pairs[2 * i + 1] = kDigits[i % Radix];
    }
    return pairs;
}
constexpr auto kDecimalPairs = makePairs<10>();
constexpr auto kHexPairs = makePairs<16>();

constexpr bool isValidRadix(std::uint32_t radix) {
    return radix >= 2 && radix <= kLargestRadix;
}

char* writeEmpty(char* buffer) {
    *buffer = '\0';
    return buffer;
}

BRAXEN_HOT_INLINE void writePair(char* place, const char* pairs, std::uint32_t value) {
    std::memcpy(place, pairs + 2 * value, 2);
}

// Decimal digits by fixed-point arithmetic instead of a chain of divisions. For n below
// 10^(2j+2), y = n * ceil(2^48 / 10^(2j)) / 2^16 + 1 holds n / 10^(2j) as a 32.32 fixed-point
// number, slightly too large: its upper half is the leading group of one or two digits, and
// each multiplication of the fraction by 100 lifts the next pair into the upper half. The
// excess stays below 2^32 / 10^(2j) units throughout (it is at most n / 2^16 + 1 units with
// n below 10^8), so it never reaches the next digit.
constexpr std::uint64_t kPairScales[] = {
    (std::uint64_t{1} << 48),
    ((std::uint64_t{1} << 48) + 99) / 100,
    ((std::uint64_t{1} << 48) + 9999) / 10000,
    ((std::uint64_t{1} << 48) + 999999) / 1000000,
};
constexpr std::uint32_t kHundredMillion = 100000000;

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
        writePair(out, kDecimalPairs.data(), n);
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
        writePair(out + 2 * i, kDecimalPairs.data(), liftNextPair(y));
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
    writePair(out, kDecimalPairs.data(), static_cast<std::uint32_t>(y >> 32));
    for (int i = 2; i < 8; i += 2) {
        writePair(out + i, kDecimalPairs.data(), liftNextPair(y));
    }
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

template <class T> BRAXEN_HOT_INLINE char* writeHex(char* out, T value) {
    char* const end = out + (static_cast<unsigned>(std::bit_width(value | 1U)) + 3) / 4;
    *end = '\0';
    char* place = end;
    while (value > 0xFF) {
        place -= 2;
        writePair(place, kHexPairs.data(), static_cast<std::uint32_t>(value & 0xFF));
        value >>= 8;
    }
    if (value > 0xF) {
        writePair(place - 2, kHexPairs.data(), static_cast<std::uint32_t>(value));
    } else {
        place[-1] = kDigits[value];
    }
    return end;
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
    if (!isValidRadix(radix)) {
        return writeEmpty(buffer);
    }
    return writeDigits(buffer, value, radix);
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
