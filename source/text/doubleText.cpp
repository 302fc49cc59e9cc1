#include "text/_doubleText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <clocale>
#else
#include <langinfo.h>
#endif

#include "text/_decimalDigits.h"

namespace nBRAXEN100 {

namespace {

// The decimal point of the current locale (the thread's, where threads have their own).
bool decimalPointIsPeriod() {
#if defined(_WIN32)
    const char* point = std::localeconv()->decimal_point;
#else
    const char* point = nl_langinfo(RADIXCHAR);
#endif
    return point != nullptr && point[0] == '.' && point[1] == '\0';
}

// --- "%.16le" for finite doubles in the default rounding mode ------------------------------
//
// The text is 17 significant digits, correctly rounded with ties to even, as the runtime
// writes them in the default rounding mode. For v = m * 2^e the digits are the integer
// nearest to X = v * 10^k, with k chosen so that X has 17 (or, when the decimal exponent was
// estimated one too low, 18) digits in front of the point. X comes from one multiplication of
// m by a 128-bit approximation of 10^k; its relative error (2^-127) stays far below what
// could move X across a rounding boundary, except when X lies within a few units of 2^-64 of
// a half: exact ties and near-ties go to std::to_chars, which computes exactly.

// Writes the exact text with std::to_chars; answers its length, 0 on failure.
std::size_t formatExactly(double value, char* buffer) {
    const auto [end, error] = std::to_chars(buffer, buffer + kDoubleTextCapacity - 1, value,
                                            std::chars_format::scientific, 16);
    if (error != std::errc{}) {
        return 0;
    }
    *end = '\0';
    return static_cast<std::size_t>(end - buffer);
}

#if defined(__SIZEOF_INT128__)

__extension__ using tUint128 = unsigned __int128;

// 10^k = (high * 2^64 + low) * 2^exponent, with the top bit of high set.
struct tPowerOfTen {
    std::uint64_t high;
    std::uint64_t low;
    int exponent;
};

constexpr int kSmallestPowerOfTen = -292; // 10^(16 - 308): the largest doubles
constexpr int kLargestPowerOfTen = 340;   // 10^(16 + 324): the smallest subnormals
constexpr int kPowerOfTenCount = kLargestPowerOfTen - kSmallestPowerOfTen + 1;

// The table, computed by the compiler: positive powers exactly in a big integer, negative
// ones by repeated division of a 256-bit mantissa (each step loses less than 2^-255), both
// rounded to 128 bits.
constexpr std::array<tPowerOfTen, kPowerOfTenCount> makePowersOfTen() {
    std::array<tPowerOfTen, kPowerOfTenCount> powers{};

    constexpr int kWords = 19; // 10^340 < 2^1130
    std::array<std::uint64_t, kWords> exact{};
    exact[0] = 1;
    const auto bitAt = [&](int position) -> std::uint64_t {
        return position < 0 ? 0 : (exact[position / 64] >> (position % 64)) & 1;
    };
    const auto wordAt = [&](int position) -> std::uint64_t { // bits [position, position + 64)
        std::uint64_t word = 0;
        for (int i = 63; i >= 0; --i) {
            word = (word << 1) | bitAt(position + i);
        }
        return word;
    };
    for (int k = 0; k <= kLargestPowerOfTen; ++k) {
        int top = kWords - 1;
        while (exact[top] == 0) {
            --top;
        }
        const int length = 64 * top + static_cast<int>(std::bit_width(exact[top]));
        const int shift = length - 128; // negative while 10^k has fewer than 128 bits
        tUint128 mantissa = (tUint128{wordAt(shift + 64)} << 64) | wordAt(shift);
        int exponent = shift;
        if (bitAt(shift - 1) != 0 && ++mantissa == 0) {
            mantissa = tUint128{1} << 127;
            ++exponent;
        }
        powers[k - kSmallestPowerOfTen] = {static_cast<std::uint64_t>(mantissa >> 64),
                                           static_cast<std::uint64_t>(mantissa), exponent};
        std::uint64_t carry = 0;
        for (std::uint64_t& word : exact) {
            const tUint128 product = tUint128{word} * 10 + carry;
            word = static_cast<std::uint64_t>(product);
            carry = static_cast<std::uint64_t>(product >> 64);
        }
    }

    std::array<std::uint64_t, 4> mantissa{0, 0, 0, std::uint64_t{1} << 63}; // 1 = 2^255 * 2^-255
    int exponent = -255;
    for (int k = -1; k >= kSmallestPowerOfTen; --k) {
        std::uint64_t remainder = 0;
        for (int i = 3; i >= 0; --i) {
            const tUint128 dividend = (tUint128{remainder} << 64) | mantissa[i];
            mantissa[i] = static_cast<std::uint64_t>(dividend / 10);
            remainder = static_cast<std::uint64_t>(dividend % 10);
        }
        const int shift = std::countl_zero(mantissa[3]);
        for (int i = 3; i > 0; --i) {
            mantissa[i] = (mantissa[i] << shift) | (mantissa[i - 1] >> (64 - shift));
        }
        mantissa[0] <<= shift;
        exponent -= shift;
        tUint128 rounded = (tUint128{mantissa[3]} << 64) | mantissa[2];
        int roundedExponent = exponent + 128;
        if ((mantissa[1] >> 63) != 0 && ++rounded == 0) {
            rounded = tUint128{1} << 127;
            ++roundedExponent;
        }
        powers[k - kSmallestPowerOfTen] = {static_cast<std::uint64_t>(rounded >> 64),
                                           static_cast<std::uint64_t>(rounded), roundedExponent};
    }
    return powers;
}

constexpr std::array<tPowerOfTen, kPowerOfTenCount> kPowersOfTen = makePowersOfTen();

constexpr std::uint64_t kTenTo16 = 10000000000000000ULL;
constexpr std::uint64_t kTenTo17 = 100000000000000000ULL;
constexpr std::uint64_t kHundredMillion = nDECIMALDIGITS::kHundredMillion;
// How close to a half (in units of 2^-64 of the last digit) counts as undecidable; the
// computed X is off by less than two such units.
constexpr std::uint64_t kUndecidable = 1024;

// Writes digits (10^16 to 10^17 - 1) as its first digit, ".", and the sixteen others.
char* writeSeventeenDigits(char* out, std::uint64_t digits) {
    const std::uint64_t rest = digits % kTenTo16;
    out[0] = static_cast<char>('0' + digits / kTenTo16);
    out[1] = '.';
    const auto high = static_cast<std::uint32_t>(rest / kHundredMillion);
    const auto low = static_cast<std::uint32_t>(rest % kHundredMillion);
    nDECIMALDIGITS::writeSixteenDigits(out + 2, high, low);
    return out + 18;
}

// Writes "e", the sign and at least two digits of exponent (at most 340 in magnitude), and
// the NUL.
char* writeExponent(char* out, int exponent) {
    out[0] = 'e';
    out[1] = exponent < 0 ? '-' : '+';
    auto magnitude = static_cast<std::uint32_t>(exponent < 0 ? -exponent : exponent);
    out += 2;
    if (magnitude >= 100) {
        *out++ = static_cast<char>('0' + magnitude / 100);
        magnitude %= 100;
    }
    nDECIMALDIGITS::writePair(out, magnitude);
    out[2] = '\0';
    return out + 2;
}

// Writes the text of a finite value and answers its length, or 0 when the value lies too
// close to a rounding boundary for the fast computation to decide.
std::size_t formatFinite(double value, char* buffer) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    char* out = buffer;
    if ((bits >> 63) != 0) {
        *out++ = '-';
    }
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const auto biasedExponent = static_cast<int>((bits >> 52) & 0x7FF);
    if (biasedExponent == 0 && fraction == 0) {
        constexpr char kZero[] = "0.0000000000000000e+00";
        std::memcpy(out, kZero, sizeof kZero);
        return static_cast<std::size_t>(out - buffer) + sizeof kZero - 1;
    }

    // v = m * 2^e2 with m normalised to 64 bits.
    std::uint64_t m = biasedExponent == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    int e2 = biasedExponent == 0 ? -1074 : biasedExponent - 1075;
    const int normalise = std::countl_zero(m);
    m <<= normalise;
    e2 -= normalise;

    // floor(log10(2^(e2 + 63))) by 78913 / 2^18 ~ log10(2): the decimal exponent of v, or one
    // less, or in rare cases with a negative exponent one more (then X is short and the
    // exact path takes over).
    int exponent10 = ((e2 + 63) * 78913) >> 18;
    const tPowerOfTen& power = kPowersOfTen[16 - exponent10 - kSmallestPowerOfTen];

    // X = m * (high * 2^64 + low) * 2^(e2 + exponent), a 192-bit product whose binary point
    // lies 131 to 138 bits from its bottom; upper holds its bits 64 to 191.
    const tUint128 upper = tUint128{m} * power.high + ((tUint128{m} * power.low) >> 64);
    const int point = -(e2 + power.exponent);
    std::uint64_t digits = static_cast<std::uint64_t>(upper >> (point - 64));
    const auto below =
        static_cast<std::uint64_t>(upper >> (point - 128)); // 64 bits after the point
    if (digits < kTenTo16 || digits >= 10 * kTenTo17) {
        return 0;
    }

    // What follows the seventeenth digit, against a half, both in units of 2^-64 of it.
    tUint128 rest = below;
    tUint128 half = tUint128{1} << 63;
    if (digits >= kTenTo17) {
        rest = (tUint128{digits % 10} << 64) | below;
        half = tUint128{5} << 64;
        digits /= 10;
        ++exponent10;
    }
    if ((rest > half ? rest - half : half - rest) < kUndecidable) {
        return 0;
    }
    if (rest > half && ++digits == kTenTo17) {
        digits = kTenTo16;
        ++exponent10;
    }

    out = writeSeventeenDigits(out, digits);
    out = writeExponent(out, exponent10);
    return static_cast<std::size_t>(out - buffer);
}

#else

std::size_t formatFinite(double value, char* buffer) {
    return formatExactly(value, buffer);
}

#endif

} // namespace

std::size_t formatDouble(double value, char (&buffer)[kDoubleTextCapacity]) noexcept {
    // The runtime rounds by the current rounding mode and writes the locale's decimal point,
    // the fast path rounds to nearest and writes "."; infinities and NaNs are left to the
    // runtime too, whose texts for them differ between platforms (glibc writes "-nan" where
    // mingw writes "nan").
    if (std::isfinite(value) && std::fegetround() == FE_TONEAREST && decimalPointIsPeriod()) {
        if (const std::size_t length = formatFinite(value, buffer); length != 0) {
            return length;
        }
        if (const std::size_t length = formatExactly(value, buffer); length != 0) {
            return length;
        }
    }
    const int length = std::snprintf(buffer, kDoubleTextCapacity, "%.16le", value);
    if (length < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return std::min(static_cast<std::size_t>(length), kDoubleTextCapacity - 1);
}

} // namespace nBRAXEN100
