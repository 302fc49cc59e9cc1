/*
 * Checks convertToWideString for signed and unsigned integers and for doubles. Two table builders
 * pair a ready-to-run conversion with its expected narrow text, and the tests run the rows and
 * widen that text before comparing. Expected texts for doubles come from the C runtime at run
 * time, while separate tests pin the digit layout and the glibc spellings. The remaining tests
 * make allocations fail through the keel hooks and look at the status, at how much of the text
 * survived and at leaks.
 */
#include "braxen/stringUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "_statusRules.h"
#include "braxenTestSupport/textTesting.h"
#include "keel/keelTesting.h"

namespace nBRAXEN100 {
namespace {

using namespace nTEXTTESTING;
using nDRAVIK100::tStatus2;

struct tConversion {
    std::string name;
    std::function<nSTL::wstring(tStatus2&)> convert;
    std::string text;
};

// T selects the overload under test, which is why the integer rows spell out their type. The
// closure captures the value by copy and can therefore run many times, long after this call has
// returned.
template <class T> tConversion conversion(T value, std::string text) {
    return {testing::PrintToString(value),
            [value](tStatus2& s) { return convertToWideString(value, s); }, std::move(text)};
}

std::string runtimeText(double value) {
    // The longest finite text has 24 characters: sign, digit, point, sixteen digits, e, exponent
    // sign and three exponent digits, as in -1.7976931348623157e+308.
    char text[64];
    std::snprintf(text, sizeof text, "%.16le", value);
    return text;
}

tConversion doubleConversion(double value) {
    return conversion(value, runtimeText(value));
}

std::vector<tConversion> integerConversions() {
    return {
        conversion(std::int32_t{0}, "0"),
        conversion(std::int32_t{7}, "7"),
        conversion(std::int32_t{-1}, "-1"),
        conversion(std::int32_t{-1000}, "-1000"),
        conversion(std::numeric_limits<std::int32_t>::max(), "2147483647"),
        conversion(std::numeric_limits<std::int32_t>::min(), "-2147483648"),
        conversion(std::uint32_t{0}, "0"),
        conversion(std::uint32_t{4000000000U}, "4000000000"),
        conversion(std::numeric_limits<std::uint32_t>::max(), "4294967295"),
        conversion(std::uint64_t{0}, "0"),
        conversion(std::uint64_t{4294967296ULL}, "4294967296"),
        conversion(std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"),
    };
}

std::vector<tConversion> doubleConversions() {
    std::vector<tConversion> conversions;
    // Zero, infinity and NaN appear with both signs because the runtime may write the sign, and
    // the expected text has to follow it.
    for (const double value :
         {0.0, -0.0, 1.0, -1.0, 0.1, -2.5, 1e100, 1e-100, 6.02214076e23,
          std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
          std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()}) {
        conversions.push_back(doubleConversion(value));
    }
    return conversions;
}

TEST(ConvertToWideStringTest, IntegersInDecimal) {
    for (const tConversion& c : integerConversions()) {
        // A fresh status per row keeps the outcome of one conversion from influencing the next.
        tStatus2 status;
        EXPECT_EQ(c.convert(status).view(), widened(c.text)) << c.name;
        EXPECT_EQ(status.getCode(), 0);
        EXPECT_FALSE(status.hasImplementationObject());
    }
}

// The text is the runtime's own "%.16le", whatever its exponent width or its texts for
// infinities and NaNs.
TEST(ConvertToWideStringTest, DoublesAsTheRuntimeWritesThem) {
    for (const tConversion& c : doubleConversions()) {
        tStatus2 status;
        EXPECT_EQ(c.convert(status).view(), widened(c.text)) << c.name;
        EXPECT_EQ(status.getCode(), 0);
    }
}

// One digit, the point, sixteen digits and an exponent, for every finite value, integral
// ones included.
TEST(ConvertToWideStringTest, FiniteDoublesHaveSeventeenSignificantDigits) {
    for (const double value : {1.0, -1.0, 0.0, 123456.0, -1e-300, 4.9e-324}) {
        tStatus2 status;
        // The characters are copied because the returned wide string is a temporary, and its view
        // would dangle after this statement.
        const std::u16string text(convertToWideString(value, status).view());
        SCOPED_TRACE(runtimeText(value));
        // The offsets below are counted from the first digit, so a leading minus moves them by
        // one.
        const std::size_t sign = std::signbit(value) ? 1 : 0;
        // 21 is digit, point, sixteen digits, e, exponent sign and at least one exponent digit.
        // Stopping here keeps the fixed indexes below in range.
        ASSERT_GE(text.size(), sign + 21);
        EXPECT_EQ(text[0] == u'-', sign == 1);
        EXPECT_EQ(text[sign + 1], u'.');
        for (std::size_t i = sign; i < text.size(); ++i) {
            // The skipped places are the point, the e and the exponent sign; for -1.0 they are
            // indexes 2, 19 and 20.
            if (i != sign + 1 && i != sign + 18 && i != sign + 19) {
                EXPECT_TRUE(text[i] >= u'0' && text[i] <= u'9') << i;
            }
        }
        EXPECT_EQ(text[sign + 18], u'e');
        EXPECT_TRUE(text[sign + 19] == u'+' || text[sign + 19] == u'-');
    }
}

#if defined(__linux__)
// glibc's texts, written out.
TEST(ConvertToWideStringTest, DoublesOnLinux) {
    const std::pair<double, const char16_t*> cases[] = {
        {1.0, u"1.0000000000000000e+00"},
        {-2.5, u"-2.5000000000000000e+00"},
        {0.1, u"1.0000000000000001e-01"},
        {1e100, u"1.0000000000000000e+100"},
        {-0.0, u"-0.0000000000000000e+00"},
        {4.9406564584124654e-324, u"4.9406564584124654e-324"},
        {1.7976931348623157e308, u"1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), u"inf"},
        {-std::numeric_limits<double>::infinity(), u"-inf"},
        {std::numeric_limits<double>::quiet_NaN(), u"nan"},
    };
    for (const auto& [value, text] : cases) {
        tStatus2 status;
        EXPECT_EQ(convertToWideString(value, status).view(), text);
    }
}
#endif

// Each allocation of each conversion may fail: the status becomes -50352 raised by the
// library, the text is the start of the right one, and a failure of the result's first
// allocation still delivers the whole text. The text goes from the local buffer straight
// into the result: the result's memory is the only allocation.
TEST(ConvertToWideStringTest, EachFailingAllocationRaisesAndTheConversionGoesOn) {
    std::vector<tConversion> conversions = integerConversions();
    for (tConversion& c : doubleConversions()) {
        conversions.push_back(std::move(c));
    }
    for (const tConversion& c : conversions) {
        SCOPED_TRACE(c.name);
        // Accumulated over the runs of the sweep: one failing run that still delivered the whole
        // text is enough.
        bool completeDespiteFailure = false;
        std::uint64_t allocations = 0;
        const auto failures = sweepWithoutLeaks([&](std::uint64_t n) {
            tStatus2 status;
            nSTL::wstring text;
            if (failsAt(n, [&] { text = c.convert(status); })) {
                expectRaised(status, kStatusOutOfMemory);
                EXPECT_TRUE(startsWith(text, widened(c.text)));
                completeDespiteFailure |= text.view() == widened(c.text);
            } else {
                EXPECT_EQ(status.getCode(), 0);
                EXPECT_EQ(text.view(), widened(c.text));
            }
        });
        {
            tStatus2 status;
            // The counter keeps running, so the difference isolates this one conversion.
            const std::uint64_t before = keelAllocationCalls();
            const nSTL::wstring text = c.convert(status);
            allocations = keelAllocationCalls() - before;
        }
        EXPECT_LE(allocations, 1U);
        // Texts longer than a wide string holds without the heap need its memory.
        if (c.text.size() > 7) {
            // The ten characters of 4294967296 reach this point, the five of -1000 do not.
            EXPECT_GT(failures, 0U);
            EXPECT_TRUE(completeDespiteFailure);
        }
    }
}

TEST(ConvertToWideStringTest, NoMemoryAtAllRaisesAndReturnsWhatItCould) {
    // Both texts are longer than seven characters (20 and 22), so both conversions need the heap.
    for (const tConversion& c : {integerConversions().back(), doubleConversion(0.1)}) {
        SCOPED_TRACE(c.name);
        // Declared outside the block, so that the status and the text are already destroyed when
        // the count is taken.
        const tKeelLeakCheck leaks;
        {
            tStatus2 status;
            keelFailAllocationsFrom(1);
            const nSTL::wstring text = c.convert(status);
            // Allocation works again before the checks, which leaves the conversion alone without
            // memory.
            keelResetAllocationFailures();
            EXPECT_EQ(status.getCode(), kStatusOutOfMemory);
            EXPECT_TRUE(startsWith(text, widened(c.text)));
        }
        EXPECT_EQ(leaks.leakedAllocations(), 0);
    }
}

// An error on entry stays, with its location, and the conversion is carried out; a warning
// gives way to an allocation failure.
TEST(ConvertToWideStringTest, StatusOnEntryOnlyDecidesWhatIsRecorded) {
    const tConversion c = doubleConversion(-2.5);
    struct tCase {
        std::int32_t onEntry;
        std::int32_t afterFailure;
    };
    for (const tCase entry : {tCase{-3, -3}, tCase{5, kStatusOutOfMemory}}) {
        SCOPED_TRACE(entry.onEntry);
        tStatus2 status;
        BRAXEN_RAISE(status, entry.onEntry);
        const std::uint32_t entryLine = status.getLine();

        // A conversion that succeeds must leave the code on entry alone, be it the error -3 or the
        // warning 5.
        EXPECT_EQ(c.convert(status).view(), widened(c.text));
        EXPECT_EQ(status.getCode(), entry.onEntry);

        // The same status is used again. The 23 characters of -2.5 need the heap, so failing the
        // first allocation hits the result's memory.
        keelRunFailingAt(1, [&] { return c.convert(status); });
        EXPECT_EQ(status.getCode(), entry.afterFailure);
        // The line tells whether the record was replaced: -3 keeps its own, 5 gives way to the
        // place where the allocation failure was raised.
        EXPECT_EQ(status.getLine() == entryLine, entry.onEntry < 0);
    }
}

} // namespace
} // namespace nBRAXEN100
