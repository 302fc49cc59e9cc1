#include "braxen/integerFormatting.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>

#include "_compiler.h"
#include "text/_decimalDigits.h"
#include "text/_hexDigits.h"
#include "text/_integerFormatting.h"

#if defined(BRAXEN_ITOA_VARIANTS)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace nBRAXEN100 {

namespace {

using namespace nDECIMALDIGITS;
using namespace nHEXDIGITS;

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
// position: writeDecimalDigits (text/_decimalDigits.h) with the NUL stored in each branch,
// which keeps the exported itoa's 64-bit path a twentieth faster than storing it after the
// shared writer returns.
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

// --- hexadecimal: eight digits at a time in a 64-bit word (text/_hexDigits.h) ------------

// Stores the count low bytes of word at place, its least significant byte first.
BRAXEN_HOT_INLINE void storeLowBytes(char* place, std::uint64_t word, std::size_t count) {
    if constexpr (std::endian::native == std::endian::big) {
        word = byteSwapped(word);
    }
    std::memcpy(place, &word, count);
}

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
    if (count >= 4) [[likely]] {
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
    const tHexWords words = hexDigitWords(value);
    // The high digits' NUL is overwritten by the low eight digits.
    out = writeHexWord(out, words.high, leadingZeroDigits(high));
    storeLowBytes(out, words.low, 8);
    out[8] = '\0';
    return out + 8;
}

#if defined(BRAXEN_ITOA_VARIANTS)

// The characters of eight nibbles, one to a byte, by a shuffle of the digit table.
BRAXEN_TARGET_V3 BRAXEN_HOT_INLINE __m128i hexCharactersV3(__m128i nibbles) {
    const __m128i table = _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B',
                                        'C', 'D', 'E', 'F');
    return _mm_shuffle_epi8(table, nibbles);
}

// The nibbles of value one to a byte, most significant first.
BRAXEN_TARGET_V3 BRAXEN_HOT_INLINE std::uint64_t spreadNibblesV3(std::uint32_t value) {
    return byteSwapped(_pdep_u64(value, 0x0F0F0F0F0F0F0F0FULL));
}

BRAXEN_TARGET_V3 BRAXEN_HOT_INLINE char* writeHexV3(char* out, std::uint32_t value) {
    const __m128i nibbles = _mm_cvtsi64_si128(static_cast<long long>(spreadNibblesV3(value)));
    const auto word = static_cast<std::uint64_t>(_mm_cvtsi128_si64(hexCharactersV3(nibbles)));
    return writeHexWord(out, word, static_cast<unsigned>(__builtin_clz(value | 1U)) / 4);
}

BRAXEN_TARGET_V3 BRAXEN_HOT_INLINE char* writeHexV3(char* out, std::uint64_t value) {
    const auto high = static_cast<std::uint32_t>(value >> 32);
    if (high == 0) {
        return writeHexV3(out, static_cast<std::uint32_t>(value));
    }
    const __m128i nibbles =
        _mm_set_epi64x(static_cast<long long>(spreadNibblesV3(static_cast<std::uint32_t>(value))),
                       static_cast<long long>(spreadNibblesV3(high)));
    const __m128i digits = hexCharactersV3(nibbles);
    const auto highWord = static_cast<std::uint64_t>(_mm_cvtsi128_si64(digits));
    const auto lowWord = static_cast<std::uint64_t>(_mm_extract_epi64(digits, 1));
    out = writeHexWord(out, highWord, static_cast<unsigned>(__builtin_clz(high)) / 4);
    storeLowBytes(out, lowWord, 8);
    out[8] = '\0';
    return out + 8;
}

#endif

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

// itoa for a radix other than 10 and 16.
template <class T> BRAXEN_COLD char* itoaOtherRadix(char* buffer, T value, std::uint32_t radix) {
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

// itoa. Radix 16 falls through and radix 10 lies behind one jump: a taken jump costs the
// short hexadecimal path more than the decimal one.
template <class T> BRAXEN_HOT_INLINE char* formatPlain(char* buffer, T value, std::uint32_t radix) {
    if (radix == 16) [[likely]] {
        return writeHex(buffer, value);
    }
    if (radix == 10) [[likely]] {
        return writeDecimal(buffer, value);
    }
    return itoaOtherRadix(buffer, value, radix);
}

} // namespace

namespace nITOAVARIANTS {

BRAXEN_ENTRY char* itoaBaseline(char* buffer, std::uint32_t value, std::uint32_t radix) noexcept {
    return formatPlain(buffer, value, radix);
}

BRAXEN_ENTRY char* itoaBaseline(char* buffer, std::uint64_t value, std::uint32_t radix) noexcept {
    return formatPlain(buffer, value, radix);
}

#if defined(BRAXEN_ITOA_VARIANTS)

namespace {

// formatPlain with the variant's hexadecimal writer, in the same order.
template <class T>
BRAXEN_TARGET_V3 BRAXEN_HOT_INLINE char* formatPlainV3(char* buffer, T value, std::uint32_t radix) {
    if (radix == 16) [[likely]] {
        return writeHexV3(buffer, value);
    }
    if (radix == 10) [[likely]] {
        return writeDecimal(buffer, value);
    }
    return itoaOtherRadix(buffer, value, radix);
}

} // namespace

BRAXEN_ENTRY BRAXEN_TARGET_V3 char* itoaV3(char* buffer, std::uint32_t value,
                                           std::uint32_t radix) noexcept {
    return formatPlainV3(buffer, value, radix);
}

BRAXEN_ENTRY BRAXEN_TARGET_V3 char* itoaV3(char* buffer, std::uint64_t value,
                                           std::uint32_t radix) noexcept {
    return formatPlainV3(buffer, value, radix);
}

BRAXEN_RESOLVER bool processorRunsV3() noexcept {
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    __cpuid(0, a, b, c, d);
    if (a < 7) {
        return false;
    }
    // AMD's processors before family 19h (and Hygon's) run PDEP in microcode, slower than
    // the whole baseline path.
    const bool amd = b == 0x68747541U && d == 0x69746E65U && c == 0x444D4163U;
    const bool hygon = b == 0x6F677948U && d == 0x6E65476EU && c == 0x656E6975U;
    __cpuid(1, a, b, c, d);
    const unsigned baseFamily = (a >> 8) & 0xFU;
    const unsigned family = baseFamily == 0xFU ? baseFamily + ((a >> 20) & 0xFFU) : baseFamily;
    if ((amd || hygon) && family < 0x19U) {
        return false;
    }
    constexpr unsigned kOsSavesState = 1U << 27;
    constexpr unsigned kAvx = 1U << 28;
    if ((c & (kOsSavesState | kAvx)) != (kOsSavesState | kAvx)) {
        return false;
    }
    // The system must save the vector registers' state on a task switch.
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    if ((low & 6U) != 6U) {
        return false;
    }
    __cpuid_count(7, 0, a, b, c, d);
    constexpr unsigned kBmi1 = 1U << 3;
    constexpr unsigned kAvx2 = 1U << 5;
    constexpr unsigned kBmi2 = 1U << 8;
    if ((b & (kBmi1 | kAvx2 | kBmi2)) != (kBmi1 | kAvx2 | kBmi2)) {
        return false;
    }
    __cpuid(0x80000000U, a, b, c, d);
    if (a < 0x80000001U) {
        return false;
    }
    __cpuid(0x80000001U, a, b, c, d);
    constexpr unsigned kLzcnt = 1U << 5;
    return (c & kLzcnt) != 0;
}

#endif

} // namespace nITOAVARIANTS

#if defined(BRAXEN_ITOA_VARIANTS)

using nITOAVARIANTS::tItoa32;
using nITOAVARIANTS::tItoa64;

extern "C" {
BRAXEN_HIDDEN BRAXEN_RESOLVER tItoa32 braxenResolveItoa32() noexcept {
    return nITOAVARIANTS::processorRunsV3() ? tItoa32{nITOAVARIANTS::itoaV3}
                                            : tItoa32{nITOAVARIANTS::itoaBaseline};
}
BRAXEN_HIDDEN BRAXEN_RESOLVER tItoa64 braxenResolveItoa64() noexcept {
    return nITOAVARIANTS::processorRunsV3() ? tItoa64{nITOAVARIANTS::itoaV3}
                                            : tItoa64{nITOAVARIANTS::itoaBaseline};
}
}

char* itoa(char* buffer, std::uint32_t value, std::uint32_t radix) noexcept
    __attribute__((ifunc("braxenResolveItoa32")));
char* itoa(char* buffer, std::uint64_t value, std::uint32_t radix) noexcept
    __attribute__((ifunc("braxenResolveItoa64")));

#else

BRAXEN_ENTRY char* itoa(char* buffer, std::uint32_t value, std::uint32_t radix) noexcept {
    return formatPlain(buffer, value, radix);
}

BRAXEN_ENTRY char* itoa(char* buffer, std::uint64_t value, std::uint32_t radix) noexcept {
    return formatPlain(buffer, value, radix);
}

#endif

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
