/*
 * Holds formatDouble to the exact text that the C runtime's snprintf gives for %.16le, and each
 * sixteen-digit writer to the text of %08u%08u. The fixture formats a value both ways and records
 * differences instead of stopping, so its tests feed in their values first and ask for the verdict
 * at the end. The inputs range from hand-picked limits over random bit patterns to exact decimal
 * ties. Two tests also change the rounding mode or the numeric locale and put it back afterwards.
 */
#include "text/_doubleText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "_compiler.h"
#include "text/_decimalDigits.h"

namespace nBRAXEN100 {
namespace {

// --- the sixteen digits of formatDouble ---------------------------------------------------------

// Each form of the sixteen digits behind the double's first one, against the runtime's text:
// every value of each four-digit group (where the vector form divides in lanes) beside
// groups of every kind, and random halves.
TEST(SixteenDigitsTest, EveryFormWritesTheDigitsOfBothHalves) {
    using tWriter = void (*)(char*, std::uint32_t, std::uint32_t);
    struct tForm {
        const char* name;
        tWriter write;
    };
    const tForm forms[] = {
        {"plain", nDECIMALDIGITS::writeSixteenDigitsPlain},
        {"the build's", nDECIMALDIGITS::writeSixteenDigits},
#if defined(BRAXEN_SSE2)
        {"SSE2", nDECIMALDIGITS::writeSixteenDigitsSse2},
#endif
    };
    std::vector<std::uint32_t> halves;
    // Each group stands once in the upper and once in the lower four digits: group 12 beside 5000
    // gives 00125000 and 50000012.
    for (const std::uint32_t other : {0U, 1U, 5000U, 9999U}) {
        for (std::uint32_t group = 0; group < 10000; ++group) {
            halves.push_back(group * 10000 + other);
            halves.push_back(other * 10000 + group);
        }
    }
    std::mt19937 random(16);
    for (int i = 0; i < 20000; ++i) {
        halves.push_back(static_cast<std::uint32_t>(random() % 100000000));
    }
    for (std::size_t i = 0; i < halves.size(); ++i) {
        const std::uint32_t high = halves[i];
        // Reading the list from its other end uses each entry once as the high and once as the low
        // half, and pairs the first structured values with the random ones at the back.
        const std::uint32_t low = halves[halves.size() - 1 - i];
        char expected[20];
        std::snprintf(expected, sizeof expected, "%08u%08u", static_cast<unsigned>(high),
                      static_cast<unsigned>(low));
        for (const tForm& form : forms) {
            char text[20];
            // The writers store no NUL, so the comparison takes exactly sixteen characters. The
            // filler is no digit: a place left unwritten shows as z, and text[16] must still hold
            // it.
            std::memset(text, 'z', sizeof text);
            form.write(text, high, low);
            ASSERT_EQ(std::string(text, 16), expected) << form.name;
            ASSERT_EQ(text[16], 'z') << form.name << ": written behind the digits";
        }
    }
}

// --- formatDouble -----------------------------------------------------------------------------

// Compares formatDouble with the runtime's own snprintf and collects the first mismatches.
class FormatDoubleTest : public testing::Test {
protected:
    // Length and bytes must both match, so a right text with a wrong return value fails too. A
    // mismatch is only recorded, which lets the tests that changed the rounding mode or locale
    // reach the line that restores it.
    void check(double value) {
        char expected[64];
        const int expectedLength = std::snprintf(expected, sizeof expected, "%.16le", value);
        char actual[kDoubleTextCapacity];
        const std::size_t length = formatDouble(value, actual);
        ++_checked;
        if (static_cast<int>(length) != expectedLength || std::strcmp(actual, expected) != 0) {
            if (_mismatches.size() < 10) {
                char bits[32];
                std::snprintf(bits, sizeof bits, "%016llx",
                              static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
                _mismatches.push_back(std::string(bits) + ": runtime " + expected + ", got " +
                                      actual);
            }
            ++_failed;
        }
    }
    // The minimum catches loops that ran short, since zero checks would also mean zero failures.
    void expectAllMatched(std::uint64_t atLeast) {
        EXPECT_GE(_checked, atLeast);
        EXPECT_EQ(_failed, 0U) << testing::PrintToString(_mismatches);
    }

    std::uint64_t _checked = 0;
    std::uint64_t _failed = 0;
    std::vector<std::string> _mismatches;
};

double fromBits(std::uint64_t bits) {
    return std::bit_cast<double>(bits);
}

std::vector<double> specialValues() {
    const double max = std::numeric_limits<double>::max();
    const double inf = std::numeric_limits<double>::infinity();
    return {
        0.0,
        -0.0,
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(),
        fromBits(0x000FFFFFFFFFFFFF), // largest subnormal
        fromBits(0x0000000000000003),
        fromBits(0x0008000000000000),
        std::numeric_limits<double>::min(),
        -std::numeric_limits<double>::min(),
        max,
        -max,
        std::nextafter(max, 0.0),
        inf,
        -inf,
        std::numeric_limits<double>::quiet_NaN(),
        -std::numeric_limits<double>::quiet_NaN(),
        fromBits(0x7FF0000000000001), // signalling NaN
        fromBits(0xFFF8000000000001), // negative NaN with a payload
        1.0,
        -1.0,
        0.1,
        0.5,
        2.5,
        1.0 / 3.0,
        9007199254740992.0, // 2^53
        9007199254740993.0,
        1e23,
        5e-324,
        123456789012345678.0,
        99999999999999999.0,
        9.9999999999999999e22,
    };
}

TEST_F(FormatDoubleTest, SpecialValuesMatchTheRuntime) {
    for (const double value : specialValues()) {
        check(value);
    }
    expectAllMatched(specialValues().size());
}

TEST_F(FormatDoubleTest, RandomBitPatternsMatchTheRuntime) {
    std::mt19937_64 random(0x5EED);
    for (int i = 0; i < 4'000'000; ++i) {
        check(fromBits(random()));
    }
    expectAllMatched(4'000'000);
}

// Most bit patterns have huge or tiny exponents; these keep the exponent near the values a
// driver reports.
TEST_F(FormatDoubleTest, RandomEverydayMagnitudesMatchTheRuntime) {
    std::mt19937_64 random(0xD1CE);
    for (int i = 0; i < 1'000'000; ++i) {
        const std::uint64_t sign = (random() & 1) << 63;
        // The biased exponent runs from 923 to 1123, so the magnitudes go from 2^-100 to just
        // under 2^101.
        const std::uint64_t exponent = 1023 - 100 + random() % 201;
        check(fromBits(sign | exponent << 52 | (random() & 0xFFFFFFFFFFFFF)));
    }
    expectAllMatched(1'000'000);
}

// Exact decimal ties at the seventeenth significant digit: m / 2^k, whose expansion m * 5^k
// has eighteen digits ending in 5. The runtime rounds them to even (2^-25 gives
// 2.9802322387695312e-08).
TEST_F(FormatDoubleTest, TiesAndPowersOfTenMatchTheRuntime) {
    std::uint64_t power = 1;
    for (int k = 1; k <= 25; ++k) {
        power *= 5;
        // The smallest m for which m * 5^k reaches 10^17, rounded up. The upper end comes from
        // 10^18 and is capped at 2^53, so that m converts to double exactly. For k = 1 low is 2 *
        // 10^16, above the cap, and nothing is checked; for k = 25 low is 1, which gives 2^-25.
        const std::uint64_t low = (100000000000000000ULL + power - 1) / power;
        const std::uint64_t high = std::min(1000000000000000000ULL / power, 1ULL << 53);
        const auto checkOddMultipliers = [&](std::uint64_t from, std::uint64_t to) {
            for (std::uint64_t m = from | 1; m < to; m += 2) {
                check(std::ldexp(static_cast<double>(m), -k));
                check(-std::ldexp(static_cast<double>(m), -k));
            }
        };
        if (low < high) {
            checkOddMultipliers(low, std::min(high, low + 200));
            // The inner min keeps the subtraction from wrapping below zero for large k, where high
            // is small. In short ranges the two calls overlap and merely repeat values.
            checkOddMultipliers(std::max(low, high - std::min(high, std::uint64_t{200})), high);
        }
    }
    for (int exponent = -324; exponent <= 308; ++exponent) {
        char text[16];
        std::snprintf(text, sizeof text, "1e%d", exponent);
        const double value = std::strtod(text, nullptr);
        // The neighbours lie where a run of nines turns into a 1 and the decimal exponent steps.
        // 1e-324 is less than half the smallest subnormal and parses as zero.
        for (const double v : {value, std::nextafter(value, 0.0),
                               std::nextafter(value, std::numeric_limits<double>::infinity())}) {
            check(v);
        }
    }
    // The powers alone give 633 * 3 = 1899 checks, so this bound also needs the ties to have run.
    expectAllMatched(2000);
}

// The runtime honours the rounding mode; the formatter must give the same text in each.
TEST_F(FormatDoubleTest, OtherRoundingModesMatchTheRuntime) {
    std::mt19937_64 random(42);
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        if (std::fesetround(mode) != 0) {
            continue;
        }
        for (int i = 0; i < 20000; ++i) {
            check(fromBits(random()));
        }
        check(std::ldexp(1.0, -25));
        check(-std::ldexp(1.0, -25));
        check(0.1);
        std::fesetround(FE_TONEAREST);
    }
    expectAllMatched(3);
}

// The runtime writes the locale's decimal point. Runs where a locale with a comma is
// installed (e.g. de_DE.UTF-8 on Linux, "German" on Windows).
TEST_F(FormatDoubleTest, LocaleWithACommaMatchesTheRuntime) {
    // A copy, because a later setlocale call may overwrite the string behind the returned pointer.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    bool found = false;
    for (const char* name :
         {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252", "German"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr &&
            std::strcmp(std::localeconv()->decimal_point, ".") != 0) {
            found = true;
            break;
        }
    }
    if (!found) {
        std::setlocale(LC_NUMERIC, previous.c_str());
        GTEST_SKIP() << "no locale with another decimal point is installed";
    }
    for (const double value : specialValues()) {
        check(value);
    }
    char text[kDoubleTextCapacity];
    formatDouble(2.5, text);
    // The locale belongs to the whole process, so it goes back before the results are judged and
    // other tests run.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(std::strchr(text, '.'), nullptr) << text;
    expectAllMatched(specialValues().size());
}

} // namespace
} // namespace nBRAXEN100
