#include "_utilities.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "_decimalDigits.h"
#include "braxenTestSupport/textTesting.h"
#include "keel/keelTesting.h"
#include "statusRules.h"

namespace nBRAXEN100 {
namespace {

using namespace std::string_literals;
using namespace nTEXTTESTING;
using nDRAVIK100::tStatus2;

// Sets a container's failure record, as an earlier failed operation of the caller would.
template <class C> void setFailureRecord(C& container) {
    keelFailAllocationsFrom(1);
    container.reserve(container.capacity() + 1000);
    keelResetAllocationFailures();
    ASSERT_TRUE(container.failed());
}

nSTL::string narrow(const std::string& text) {
    return nSTL::string(text.data(), text.size());
}

// --- convertNarrowToWideString ----------------------------------------------------------------

TEST(ConvertNarrowToWideStringTest, SignExtendsEveryByte) {
    struct tCase {
        std::string source;
        std::u16string wide;
    };
    const tCase cases[] = {
        {"", u""},
        {"plain ASCII text", u"plain ASCII text"},
        {"A\xE9\0B"s, u"\u0041\uFFE9\u0000\u0042"s},
        {"\x7F\x80\xFF", u"\u007F\uFF80\uFFFF"},
        {"\0\0"s, u"\0\0"s},
        {"\xC3\xA9", u"\uFFC3\uFFA9"},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.source));
        tStatus2 status;
        nSTL::wstring destination;
        convertNarrowToWideString(narrow(c.source), destination, status);
        EXPECT_EQ(destination.view(), c.wide);
        EXPECT_EQ(status.getCode(), 0);
        EXPECT_FALSE(status.hasImplementationObject());
    }

    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte) {
        everyByte += static_cast<char>(byte);
    }
    tStatus2 status;
    nSTL::wstring destination;
    convertNarrowToWideString(narrow(everyByte), destination, status);
    ASSERT_EQ(destination.size(), 256U);
    for (int byte = 0; byte < 256; ++byte) {
        EXPECT_EQ(destination[static_cast<std::size_t>(byte)],
                  static_cast<char16_t>(byte < 0x80 ? byte : 0xFF00 | byte))
            << byte;
    }
}

// The text is widened in blocks with a rest: every length across a few blocks, high bytes
// at every position.
TEST(ConvertNarrowToWideStringTest, EveryLengthAcrossTheBlocksIsWidenedWhole) {
    std::string source;
    for (std::size_t length = 0; length <= 70; ++length) {
        SCOPED_TRACE(length);
        tStatus2 status;
        nSTL::wstring destination;
        convertNarrowToWideString(narrow(source), destination, status);
        EXPECT_EQ(destination.view(), widened(source));
        source += static_cast<char>(length % 3 == 0 ? 0x80 + length : 'a' + length % 26);
    }
}

TEST(ConvertNarrowToWideStringTest, ReplacesTheDestination) {
    for (const std::string& source : {""s, "ab"s, "a longer text than the old one"s}) {
        tStatus2 status;
        nSTL::wstring destination(u"old text of the destination");
        convertNarrowToWideString(narrow(source), destination, status);
        EXPECT_EQ(destination.view(), widened(source));
    }
}

TEST(ConvertNarrowToWideStringTest, SourceThatRecordsAFailureRaisesAndIsConverted) {
    const tKeelLeakCheck leaks;
    {
        tStatus2 status;
        nSTL::string source("kept");
        setFailureRecord(source);
        nSTL::wstring destination;
        convertNarrowToWideString(source, destination, status);
        expectRaised(status, kStatusOutOfMemory);
        EXPECT_EQ(destination.view(), u"kept");
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

TEST(ConvertNarrowToWideStringTest, EachFailingAllocationRaisesAndTheTextStillArrives) {
    const std::string text(300, 'x');
    const nSTL::string source = narrow(text);
    bool completeDespiteFailure = false;
    const auto failures = sweepWithoutLeaks([&](std::uint64_t n) {
        tStatus2 status;
        nSTL::wstring destination;
        if (failsAt(n, [&] { convertNarrowToWideString(source, destination, status); })) {
            expectRaised(status, kStatusOutOfMemory);
            EXPECT_TRUE(startsWith(destination, widened(text)));
            completeDespiteFailure |= destination.size() == text.size();
        } else {
            EXPECT_EQ(status.getCode(), 0);
            EXPECT_EQ(destination.view(), widened(text));
        }
    });
    EXPECT_GT(failures, 0U);
    EXPECT_TRUE(completeDespiteFailure);
}

// With no memory for the whole text, the destination holds its start, without gaps.
TEST(ConvertNarrowToWideStringTest, TooLittleMemoryKeepsTheStartOfTheText) {
    std::string text;
    for (int i = 0; i < 4096; ++i) {
        text += static_cast<char>('a' + i % 26);
    }
    const tKeelLeakCheck leaks;
    {
        tStatus2 status;
        nSTL::wstring destination;
        const nSTL::string source = narrow(text);
        keelFailAllocationsAbove(1000);
        convertNarrowToWideString(source, destination, status);
        keelResetAllocationFailures();
        expectRaised(status, kStatusOutOfMemory);
        EXPECT_FALSE(destination.empty());
        EXPECT_LT(destination.size(), text.size());
        EXPECT_TRUE(startsWith(destination, widened(text)));
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

// Without room for the whole text, and with one growth of the text refused while the next
// would be allowed: the destination stops at the refusal and holds the start of the text,
// without a gap where the refused character was.
TEST(ConvertNarrowToWideStringTest, OneRefusedGrowthEndsTheTextWithoutAGap) {
    std::string text;
    for (int i = 0; i < 4096; ++i) {
        text += static_cast<char>('a' + i % 26);
    }
    const nSTL::string source = narrow(text);
    const auto widenWithin = [&](std::uint64_t refused, nSTL::wstring& destination) {
        tStatus2 status;
        keelFailAllocationsAbove(1000);
        keelRunFailingAt(refused, [&] { convertNarrowToWideString(source, destination, status); });
        // The refused allocation may be the status's own, which then holds only the code.
        EXPECT_EQ(status.getCode(), kStatusOutOfMemory);
    };
    const tKeelLeakCheck leaks;
    std::size_t unrefused = 0;
    {
        nSTL::wstring destination;
        widenWithin(0, destination);
        unrefused = destination.size();
    }
    ASSERT_GT(unrefused, 0U);
    bool shortened = false;
    for (std::uint64_t refused = 1; refused <= 16; ++refused) {
        SCOPED_TRACE(refused);
        nSTL::wstring destination;
        widenWithin(refused, destination);
        EXPECT_TRUE(startsWith(destination, widened(text)));
        shortened |= destination.size() < unrefused;
    }
    EXPECT_TRUE(shortened) << "no refused growth fell within the append";
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

// The status is never read first: an error stays with its location, a warning gives way to
// the allocation failure.
TEST(ConvertNarrowToWideStringTest, StatusOnEntryOnlyDecidesWhatIsRecorded) {
    const std::string text(100, 'y');
    struct tCase {
        std::int32_t onEntry;
        std::int32_t afterFailure;
    };
    for (const tCase c : {tCase{-7, -7}, tCase{5, kStatusOutOfMemory}}) {
        SCOPED_TRACE(c.onEntry);
        tStatus2 status;
        BRAXEN_RAISE(status, c.onEntry);
        const std::uint32_t entryLine = status.getLine();

        nSTL::wstring destination;
        convertNarrowToWideString(narrow(text), destination, status);
        EXPECT_EQ(status.getCode(), c.onEntry);
        EXPECT_EQ(destination.view(), widened(text));

        keelFailAllocationsFrom(1);
        convertNarrowToWideString(narrow(text), destination, status);
        keelResetAllocationFailures();
        EXPECT_EQ(status.getCode(), c.afterFailure);
        EXPECT_EQ(status.getLine() == entryLine, c.onEntry < 0);
    }
}

// --- convertNarrowToWideStringVector ----------------------------------------------------------

std::vector<std::u16string> wideStrings(const nSTL::vector<nSTL::wstring>& strings) {
    std::vector<std::u16string> result;
    for (const nSTL::wstring& s : strings) {
        result.emplace_back(s.view());
    }
    return result;
}

nSTL::vector<nSTL::string> narrowStrings(const std::vector<std::string>& strings) {
    nSTL::vector<nSTL::string> result;
    for (const std::string& s : strings) {
        result.push_back(narrow(s));
    }
    return result;
}

std::vector<std::u16string> widenedAll(const std::vector<std::string>& strings) {
    std::vector<std::u16string> result;
    for (const std::string& s : strings) {
        result.push_back(widened(s));
    }
    return result;
}

TEST(ConvertNarrowToWideStringVectorTest, ConvertsEachStringInOrder) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {""},
        {"a", "", "b\xE9"},
        {"first string", "A\xE9\0B"s, "a string long enough to live on the heap"},
    };
    for (const auto& source : cases) {
        SCOPED_TRACE(testing::PrintToString(source));
        tStatus2 status;
        nSTL::vector<nSTL::wstring> destination = {nSTL::wstring(u"old"), nSTL::wstring(u"x"),
                                                   nSTL::wstring(u"y"), nSTL::wstring(u"z"),
                                                   nSTL::wstring(u"w")};
        convertNarrowToWideStringVector(narrowStrings(source), destination, status);
        EXPECT_EQ(wideStrings(destination), widenedAll(source));
        EXPECT_EQ(status.getCode(), 0);
    }
}

TEST(ConvertNarrowToWideStringVectorTest, SourceThatRecordsAFailureRaisesAndIsConverted) {
    const tKeelLeakCheck leaks;
    {
        tStatus2 status;
        nSTL::vector<nSTL::string> source = narrowStrings({"one", "two"});
        setFailureRecord(source);
        nSTL::vector<nSTL::wstring> destination;
        convertNarrowToWideStringVector(source, destination, status);
        expectRaised(status, kStatusOutOfMemory);
        EXPECT_EQ(wideStrings(destination), widenedAll({"one", "two"}));
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

TEST(ConvertNarrowToWideStringVectorTest, EachFailingAllocationRaises) {
    const std::vector<std::string> texts = {"a first string that needs the heap", "", "short",
                                            "another string that needs the heap"};
    const nSTL::vector<nSTL::string> source = narrowStrings(texts);
    bool completeDespiteFailure = false;
    const auto failures = sweepWithoutLeaks([&](std::uint64_t n) {
        tStatus2 status;
        nSTL::vector<nSTL::wstring> destination;
        if (!failsAt(n, [&] { convertNarrowToWideStringVector(source, destination, status); })) {
            EXPECT_EQ(status.getCode(), 0);
            EXPECT_EQ(wideStrings(destination), widenedAll(texts));
            return;
        }
        expectRaised(status, kStatusOutOfMemory);
        // Either the vector could not be sized and holds nothing, or every string is there
        // with as much of its text as could be had.
        if (destination.empty()) {
            return;
        }
        ASSERT_EQ(destination.size(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_TRUE(startsWith(destination[i], widened(texts[i]))) << i;
        }
        completeDespiteFailure |= wideStrings(destination) == widenedAll(texts);
    });
    EXPECT_GE(failures, 3U);
    EXPECT_TRUE(completeDespiteFailure);
}

TEST(ConvertNarrowToWideStringVectorTest, NoRoomForTheStringsConvertsNone) {
    const tKeelLeakCheck leaks;
    {
        tStatus2 status;
        const nSTL::vector<nSTL::string> source = narrowStrings({"a", "b", "c"});
        nSTL::vector<nSTL::wstring> destination = {nSTL::wstring(u"old")};
        keelFailAllocationsFrom(1);
        convertNarrowToWideStringVector(source, destination, status);
        keelResetAllocationFailures();
        // Without memory the status has no room for a location either: only the code.
        EXPECT_EQ(status.getCode(), kStatusOutOfMemory);
        EXPECT_TRUE(destination.empty());
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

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
        const std::uint32_t low = halves[halves.size() - 1 - i];
        char expected[20];
        std::snprintf(expected, sizeof expected, "%08u%08u", static_cast<unsigned>(high),
                      static_cast<unsigned>(low));
        for (const tForm& form : forms) {
            char text[20];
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
            checkOddMultipliers(std::max(low, high - std::min(high, std::uint64_t{200})), high);
        }
    }
    for (int exponent = -324; exponent <= 308; ++exponent) {
        char text[16];
        std::snprintf(text, sizeof text, "1e%d", exponent);
        const double value = std::strtod(text, nullptr);
        for (const double v : {value, std::nextafter(value, 0.0),
                               std::nextafter(value, std::numeric_limits<double>::infinity())}) {
            check(v);
        }
    }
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
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(std::strchr(text, '.'), nullptr) << text;
    expectAllMatched(specialValues().size());
}

} // namespace
} // namespace nBRAXEN100
