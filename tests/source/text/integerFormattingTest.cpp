/*
 * Pins down the text, the returned end position and the bytes touched by itoa, xitoa and paditoa,
 * and checks the hexadecimal digit words and the itoa variants chosen by processor. Values travel
 * as a variant of three integer types, so one table can reach each overload. The formatting
 * helpers fill a buffer with a sentinel, check the end and the bytes behind it, and return the
 * text, which the tests compare with literal tables or with std::to_chars. The generators combine
 * digit-length boundaries with random numbers from fixed seeds, so a failure repeats on the next
 * run.
 */
#include "braxen/integerFormatting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "text/_hexDigits.h"
#include "text/_integerFormatting.h"

namespace nBRAXEN100 {

using nITOAVARIANTS::tItoa32;
using nITOAVARIANTS::tItoa64;

namespace {

using tValue = std::variant<std::uint32_t, std::uint64_t, std::int64_t>;

constexpr std::uint32_t kU32Max = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
// Not zero, so strlen passes over untouched bytes, and a stray NUL written behind the text shows
// up as a change.
constexpr char kSentinel = '\x5A';
constexpr char kDigitsOf16[] = "0123456789ABCDEF";

std::string describe(const tValue& value) {
    return std::visit(
        [](auto v) {
            // The type is part of the message because the same number takes a different overload
            // as u32, u64 or i64. The lambda takes v by value, so decltype(v) is the bare type
            // that is_same_v needs.
            const char* form = std::is_same_v<decltype(v), std::uint32_t>   ? "u32 "
                               : std::is_same_v<decltype(v), std::uint64_t> ? "u64 "
                                                                            : "i64 ";
            return form + std::to_string(v);
        },
        value);
}

enum class tFunction { kItoa, kXitoa };

// Formats into a buffer filled with a sentinel, checks that the returned position is the NUL
// right behind the text and that nothing behind the NUL was touched, and answers the text.
std::string format(tFunction function, const tValue& value, std::uint32_t radix) {
    // Ample for the longest text, a negative 64-bit value from xitoa in radix 2: sign, two prefix
    // characters, 64 digits and the NUL make 68 bytes.
    char buffer[128];
    std::memset(buffer, kSentinel, sizeof buffer);
    // The generic lambda is instantiated for each alternative, so the type held in the variant
    // selects the overload of itoa or xitoa.
    const char* end = std::visit(
        [&](auto v) {
            return function == tFunction::kItoa ? itoa(buffer, v, radix) : xitoa(buffer, v, radix);
        },
        value);
    // Measured from the buffer rather than from end, so that a wrong return value cannot hide
    // behind itself.
    const std::size_t length = std::strlen(buffer);
    EXPECT_EQ(end, buffer + length) << describe(value) << " radix " << radix;
    EXPECT_TRUE(std::all_of(buffer + length + 1, buffer + sizeof buffer,
                            [](char c) { return c == kSentinel; }))
        << "written behind the NUL: " << describe(value) << " radix " << radix;
    return std::string(buffer, length);
}

struct tCase {
    tValue value;
    std::uint32_t radix;
    const char* text;
};

TEST(IntegerFormattingTest, ItoaWritesDigitsMostSignificantFirst) {
    // Negative values are expected as a sign and the magnitude, not as two's complement digits:
    // -255 gives -FF in radix 16. The magnitude of kI64Min, 2^63, is one more than kI64Max, so it
    // does not fit the signed type. An example of a radix without a shortcut in its digits: 100 in
    // radix 3 is 81 + 2 * 9 + 1, hence 10201.
    const tCase cases[] = {
        {std::uint32_t{0}, 10, "0"},
        {std::uint32_t{9}, 10, "9"},
        {std::uint32_t{10}, 10, "10"},
        {std::uint32_t{99}, 10, "99"},
        {std::uint32_t{100}, 10, "100"},
        {std::uint32_t{999999999}, 10, "999999999"},
        {std::uint32_t{1000000000}, 10, "1000000000"},
        {std::uint32_t{255}, 10, "255"},
        {std::uint32_t{255}, 16, "FF"},
        {std::uint32_t{256}, 16, "100"},
        {std::uint32_t{15}, 16, "F"},
        {std::uint32_t{0}, 16, "0"},
        {std::uint32_t{5}, 2, "101"},
        {std::uint32_t{0}, 2, "0"},
        {std::uint32_t{255}, 8, "377"},
        {std::uint32_t{100}, 3, "10201"},
        {std::uint32_t{35}, 36, "Z"},
        {std::uint32_t{31}, 32, "V"},
        {kU32Max, 10, "4294967295"},
        {kU32Max, 16, "FFFFFFFF"},
        // Every hexadecimal digit in every place of a word.
        {std::uint32_t{0x01234567}, 16, "1234567"},
        {std::uint32_t{0x89ABCDEF}, 16, "89ABCDEF"},
        {std::uint32_t{0xFEDCBA98}, 16, "FEDCBA98"},
        {std::uint32_t{0x76543210}, 16, "76543210"},
        {std::uint64_t{0x0123456789ABCDEFULL}, 16, "123456789ABCDEF"},
        {std::uint64_t{0xFEDCBA9876543210ULL}, 16, "FEDCBA9876543210"},
        {std::uint64_t{0xFFFFFFFFULL}, 16, "FFFFFFFF"},
        {std::uint64_t{0x100000000ULL}, 16, "100000000"},
        {std::uint64_t{0xA00000000ULL}, 16, "A00000000"},
        {std::int64_t{-0x0123456789ABCDEF}, 16, "-123456789ABCDEF"},
        {kU32Max, 8, "37777777777"},
        {kU32Max, 2, "11111111111111111111111111111111"},
        {kU32Max, 36, "1Z141Z3"},
        {std::uint64_t{0}, 10, "0"},
        {std::uint64_t{4294967295U}, 10, "4294967295"},
        {std::uint64_t{4294967296U}, 10, "4294967296"},
        {std::uint64_t{4294967296U}, 7, "211301422354"},
        {kU64Max, 10, "18446744073709551615"},
        {kU64Max, 16, "FFFFFFFFFFFFFFFF"},
        {kU64Max, 32, "FVVVVVVVVVVVV"},
        {kU64Max, 7, "45012021522523134134601"},
        {kU64Max, 36, "3W5E11264SGSF"},
        {kU64Max, 2, "1111111111111111111111111111111111111111111111111111111111111111"},
        {std::int64_t{0}, 10, "0"},
        {std::int64_t{-1}, 10, "-1"},
        {std::int64_t{-255}, 16, "-FF"},
        {std::int64_t{-255}, 10, "-255"},
        {kI64Max, 10, "9223372036854775807"},
        {kI64Min, 10, "-9223372036854775808"},
        {kI64Min, 16, "-8000000000000000"},
        {kI64Min, 2, "-1000000000000000000000000000000000000000000000000000000000000000"},
    };
    for (const tCase& c : cases) {
        EXPECT_EQ(format(tFunction::kItoa, c.value, c.radix), c.text)
            << describe(c.value) << " radix " << c.radix;
    }
}

TEST(IntegerFormattingTest, XitoaPutsTheRadixPrefixBehindTheSign) {
    // Radix 16 has the prefix 0x, radix 10 has none, and the others write the radix itself in
    // decimal before a #, as in 36#Z. Zero keeps its prefix, and a minus sign comes before it.
    const tCase cases[] = {
        {std::uint32_t{255}, 16, "0xFF"},
        {std::uint32_t{255}, 10, "255"},
        {std::uint32_t{5}, 2, "2#101"},
        {std::uint32_t{255}, 8, "8#377"},
        {std::uint32_t{35}, 36, "36#Z"},
        {std::uint32_t{0}, 16, "0x0"},
        {std::uint32_t{0}, 3, "3#0"},
        {kU32Max, 2, "2#11111111111111111111111111111111"},
        {std::uint64_t{255}, 16, "0xFF"},
        {kU64Max, 10, "18446744073709551615"},
        {kU64Max, 2, "2#1111111111111111111111111111111111111111111111111111111111111111"},
        {std::int64_t{-255}, 16, "-0xFF"},
        {std::int64_t{-255}, 10, "-255"},
        {std::int64_t{-5}, 2, "-2#101"},
        {std::int64_t{255}, 16, "0xFF"},
        {kI64Min, 10, "-9223372036854775808"},
        {kI64Min, 16, "-0x8000000000000000"},
        {kI64Min, 2, "-2#1000000000000000000000000000000000000000000000000000000000000000"},
    };
    for (const tCase& c : cases) {
        EXPECT_EQ(format(tFunction::kXitoa, c.value, c.radix), c.text)
            << describe(c.value) << " radix " << c.radix;
    }
}

TEST(IntegerFormattingTest, EveryRadixHasItsPrefix) {
    for (std::uint32_t radix = 2; radix <= 36; ++radix) {
        const std::string prefix = radix == 16   ? "0x"
                                   : radix == 10 ? ""
                                                 : std::to_string(radix) + "#";
        // The value radix - 1 is the largest single digit, so the text is one character long and
        // whatever else xitoa writes must be prefix or sign.
        const std::string digits = format(tFunction::kItoa, std::uint32_t{radix - 1}, radix);
        for (const tValue& value :
             {tValue{std::uint32_t{radix - 1}}, tValue{std::uint64_t{radix - 1}},
              tValue{std::int64_t{radix - 1}}}) {
            EXPECT_EQ(format(tFunction::kXitoa, value, radix), prefix + digits) << radix;
        }
        // The signed 64-bit 1 makes the subtraction signed: radix 16 gives -15 and the text -0xF.
        // In 32-bit unsigned arithmetic it would wrap to 4294967281.
        EXPECT_EQ(format(tFunction::kXitoa, std::int64_t{1} - radix, radix), "-" + prefix + digits)
            << radix;
    }
}

// Reference digits from the standard library, in upper case.
template <class T> std::string referenceDigits(T value, std::uint32_t radix) {
    // Holds 64 binary digits and a sign. std::to_chars writes no NUL, so the string is built from
    // the start and the returned pointer.
    char text[80];
    const auto result = std::to_chars(text, text + sizeof text, value, static_cast<int>(radix));
    std::string digits(text, result.ptr);
    for (char& c : digits) {
        // std::to_chars gives lower-case letters. The cast to unsigned char is needed because
        // toupper is undefined for negative values other than EOF.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return digits;
}

// Values at every digit-length boundary of the radix and spread over all magnitudes, so that
// each fast path (decimal pairs, hexadecimal words, powers of two, the 32-bit switch of the
// 64-bit forms) and the general division meet the values where they could go wrong.
template <class T> std::vector<T> valuesToCheck(std::uint32_t radix, std::mt19937_64& random) {
    std::vector<T> values = {0, 1, std::numeric_limits<T>::max(),
                             std::numeric_limits<T>::max() - 1};
    for (T power = 1;;) {
        // Around each power the text grows by a digit: in radix 10 the power 100 adds 99, 100 and
        // 101. The values are stored before the range check, so the largest power that fits is
        // included.
        values.push_back(power - 1);
        values.push_back(power);
        values.push_back(power + 1);
        // Dividing the maximum instead of multiplying the power avoids overflow. For 32 bits and
        // radix 10 the quotient is 429496729, so the loop ends at 10^9 and never computes 10^10.
        if (power > std::numeric_limits<T>::max() / radix) {
            break;
        }
        power *= radix;
    }
    for (int i = 0; i < 2000; ++i) {
        // Choosing the bit count first spreads the values over all magnitudes; plain random words
        // would nearly all have close to the full length. The count is at least 1, which keeps the
        // shift below at 63 or less, as a shift by 64 would be undefined.
        const auto bits = static_cast<unsigned>(random() % std::numeric_limits<T>::digits) + 1;
        values.push_back(static_cast<T>(random() >> (64 - bits)));
    }
    return values;
}

TEST(IntegerFormattingTest, EveryRadixAgreesWithStdToChars) {
    // One generator serves all radices and is passed by reference, so its sequence runs on and
    // each radix gets other random values.
    std::mt19937_64 random(20261222);
    for (std::uint32_t radix = 2; radix <= 36; ++radix) {
        for (const std::uint32_t v : valuesToCheck<std::uint32_t>(radix, random)) {
            ASSERT_EQ(format(tFunction::kItoa, v, radix), referenceDigits(v, radix))
                << "u32 " << v << " radix " << radix;
        }
        for (const std::uint64_t v : valuesToCheck<std::uint64_t>(radix, random)) {
            ASSERT_EQ(format(tFunction::kItoa, v, radix), referenceDigits(v, radix))
                << "u64 " << v << " radix " << radix;
            // The same 64 bits read as signed turn the upper half of the range negative; kU64Max,
            // for instance, becomes -1.
            const auto s = static_cast<std::int64_t>(v);
            ASSERT_EQ(format(tFunction::kItoa, s, radix), referenceDigits(s, radix))
                << "i64 " << s << " radix " << radix;
        }
    }
}

// The decimal digits come from fixed-point arithmetic whose error bound holds for every
// value below 10^8, and for the last eight digits of larger ones. This checks all values
// below 10^8, and the first million above it (their last eight digits have leading zeros),
// against a decimal counter.
TEST(IntegerFormattingTest, EveryValueUpToAHundredAndOneMillionInDecimal) {
    // The expected text is counted up in place, without any division, so it shares no arithmetic
    // with the code under test. Nine steps in ten change just the last character, which keeps a
    // run over 101 million values affordable.
    char counter[16] = "0";
    std::size_t length = 1;
    char buffer[16];
    for (std::uint32_t value = 0; value <= 101000000; ++value) {
        const char* end = itoa(buffer, value, 10);
        // Comparing length + 1 bytes includes the NUL of both texts.
        if (end != buffer + length || std::memcmp(buffer, counter, length + 1) != 0) {
            FAIL() << value << " gave " << buffer;
        }
        std::size_t digit = length;
        // Carries through the trailing nines: 199 becomes 100 with digit left at 1, and the
        // increment further down turns it into 200.
        while (digit > 0 && counter[digit - 1] == '9') {
            counter[--digit] = '0';
        }
        if (digit == 0) {
            // Reached when every digit was a nine. From 99 the digits are now 00; the raised
            // length of 3 moves both zeros and the NUL one place up, and the leading 1 makes 100.
            // The ranges overlap, hence memmove.
            std::memmove(counter + 1, counter, ++length);
            counter[0] = '1';
        } else {
            ++counter[digit - 1];
        }
    }
}

TEST(IntegerFormattingTest, RadixOutsideTwoToThirtySixWritesTheEmptyText) {
    for (const std::uint32_t radix : {0U, 1U, 37U, 64U, 100U, kU32Max}) {
        for (const tValue& value : {tValue{kU32Max}, tValue{kU64Max}, tValue{kI64Min}}) {
            for (const tFunction function : {tFunction::kItoa, tFunction::kXitoa}) {
                EXPECT_EQ(format(function, value, radix), "")
                    << describe(value) << " radix " << radix;
            }
        }
        // paditoa is checked apart from format because it takes a width. With an invalid radix the
        // width of 4 is ignored: only the NUL is written, and the start of the buffer comes back.
        char buffer[8];
        std::memset(buffer, kSentinel, sizeof buffer);
        EXPECT_EQ(paditoa(buffer, 5, 4, radix), buffer) << radix;
        EXPECT_EQ(buffer[0], '\0');
        EXPECT_EQ(buffer[1], kSentinel);
    }
}

TEST(IntegerFormattingTest, PaditoaWritesExactlyWidthDigits) {
    struct tPadCase {
        std::uint32_t value;
        std::uint32_t width;
        std::uint32_t radix;
        const char* text;
    };
    // The width is exact, not a minimum: short values gain leading zeros, and long ones keep only
    // their lowest digits. 12345 at width 3 gives 345, and 100 in radix 3, which is 10201, gives
    // 01 at width 2. Width 0 leaves just the NUL.
    const tPadCase cases[] = {
        {5, 4, 10, "0005"},
        {12345, 3, 10, "345"},
        {12345, 5, 10, "12345"},
        {12345, 6, 10, "012345"},
        {12345, 0, 10, ""},
        {0, 1, 10, "0"},
        {0, 3, 16, "000"},
        {255, 2, 16, "FF"},
        {256, 2, 16, "00"},
        {255, 4, 16, "00FF"},
        {5, 8, 2, "00000101"},
        {kU32Max, 32, 2, "11111111111111111111111111111111"},
        {kU32Max, 40, 2, "0000000011111111111111111111111111111111"},
        {kU32Max, 1, 10, "5"},
        {35, 2, 36, "0Z"},
        {100, 2, 3, "01"},
    };
    for (const tPadCase& c : cases) {
        char buffer[64];
        std::memset(buffer, kSentinel, sizeof buffer);
        const char* end = paditoa(buffer, c.value, c.width, c.radix);
        EXPECT_STREQ(buffer, c.text) << c.value << " width " << c.width << " radix " << c.radix;
        EXPECT_EQ(end, buffer + c.width);
        // The NUL stands at index width, so this is the first byte that must be untouched.
        EXPECT_EQ(buffer[c.width + 1], kSentinel);
    }
}

TEST(IntegerFormattingTest, FormattingAtTheReturnedPositionAppends) {
    char buffer[64];
    // Each call returns the position of its NUL, and the next one starts by overwriting it. The
    // result 0x12 is therefore the text 0x1 followed by a decimal 2, not one number.
    char* end = xitoa(buffer, std::uint32_t{1}, 16);
    end = itoa(end, std::uint32_t{2}, 10);
    EXPECT_STREQ(buffer, "0x12");

    end = itoa(buffer, std::int64_t{-7}, 10);
    *end++ = ':';
    end = paditoa(end, 42, 4, 10);
    // A width of 0 adds no digit and returns the same position, so the next text follows 0042
    // directly.
    end = paditoa(end, 42, 0, 10);
    end = xitoa(end, std::uint64_t{5}, 2);
    EXPECT_STREQ(buffer, "-7:00422#101");
    EXPECT_EQ(end, buffer + std::strlen(buffer));
}

// The documented buffer sizes hold the longest texts exactly; with the sanitizer build a
// byte written beyond them is reported.
TEST(IntegerFormattingTest, LongestTextsFitTheDocumentedSizes) {
    struct tSizeCase {
        tFunction function;
        tValue value;
        std::size_t size;
    };
    // Radix 2 gives the longest texts. Each size is the digits plus the NUL, one more for the sign
    // of a negative value and two for the prefix 2#: 64 + 1 + 1 + 2 = 68 for kI64Min with xitoa.
    const tSizeCase cases[] = {
        {tFunction::kItoa, kU32Max, 33},  {tFunction::kItoa, kU64Max, 65},
        {tFunction::kItoa, kI64Min, 66},  {tFunction::kXitoa, kU32Max, 35},
        {tFunction::kXitoa, kU64Max, 67}, {tFunction::kXitoa, kI64Min, 68},
    };
    for (const tSizeCase& c : cases) {
        // A heap block of exactly the stated size, so that the first byte past it already lies
        // outside the allocation.
        const auto buffer = std::make_unique<char[]>(c.size);
        const char* end = std::visit(
            [&](auto v) {
                return c.function == tFunction::kItoa ? itoa(buffer.get(), v, 2)
                                                      : xitoa(buffer.get(), v, 2);
            },
            c.value);
        EXPECT_EQ(end, buffer.get() + c.size - 1) << describe(c.value);
    }
    const auto padded = std::make_unique<char[]>(41);
    EXPECT_EQ(paditoa(padded.get(), kU32Max, 40, 2), padded.get() + 40);
}

// One implementation in its 32-bit and 64-bit forms. Both members are initialised from the same
// overloaded name, and the pointer type of each member picks the matching overload.
struct tVariant {
    const char* name;
    tItoa32 itoa32;
    tItoa64 itoa64;
};

// The variants this processor runs; the baseline runs on every one.
std::vector<tVariant> variantsToTest() {
    std::vector<tVariant> variants = {
        {"baseline", nITOAVARIANTS::itoaBaseline, nITOAVARIANTS::itoaBaseline}};
#if defined(BRAXEN_ITOA_VARIANTS)
    // The check must come before any call: a processor without the x86-64-v3 instructions would
    // fault on them, so the variant is not even listed there.
    if (nITOAVARIANTS::processorRunsV3()) {
        variants.push_back({"x86-64-v3", nITOAVARIANTS::itoaV3, nITOAVARIANTS::itoaV3});
    }
#endif
    return variants;
}

// As format: the text must end in a NUL at the returned position, with nothing behind it
// touched.
template <class T, class F> std::string formatWith(F function, T value, std::uint32_t radix) {
    // Enough for 64 binary digits and the NUL; the callers pass unsigned values only, so no sign
    // is added.
    char buffer[80];
    std::memset(buffer, kSentinel, sizeof buffer);
    const char* end = function(buffer, value, radix);
    const std::size_t length = std::strlen(buffer);
    EXPECT_EQ(end, buffer + length) << value << " radix " << radix;
    EXPECT_TRUE(std::all_of(buffer + length + 1, buffer + sizeof buffer,
                            [](char c) { return c == kSentinel; }))
        << "written behind the NUL: " << value << " radix " << radix;
    return std::string(buffer, length);
}

// For every hexadecimal digit count: the smallest and the largest value, two with sixteen
// different digits, and every digit at every place of the longest texts, where the digit
// shuffle and the count of leading zeros could go wrong.
template <class T> std::vector<T> hexValuesToCheck() {
    constexpr unsigned kDigitCount = std::numeric_limits<T>::digits / 4;
    std::vector<T> values;
    for (unsigned count = 1; count <= kDigitCount; ++count) {
        // The number of bits to discard from the full width. For 32 bits and three digits it is
        // 20, which leaves 0xFFF as the largest value.
        const unsigned drop = 4 * (kDigitCount - count);
        const auto largest = static_cast<T>(std::numeric_limits<T>::max() >> drop);
        // The smallest value with three digits is 0x100, but with one digit it is 0 rather than 1,
        // hence the special case.
        values.push_back(count == 1 ? 0 : static_cast<T>(T{1} << (4 * (count - 1))));
        values.push_back(largest);
        // Takes the leading digits of the pattern, 0xFED for a count of three. The shift lies
        // between 0 and 60, since count starts at 1 and ends at 16 at the most.
        values.push_back(static_cast<T>(0xFEDCBA9876543210ULL >> (64 - 4 * count)));
        values.push_back(static_cast<T>(0x123456789ABCDEF1ULL >> (64 - 4 * count)));
    }
    // A 1 in the highest place keeps the text at full length whatever the lower digits are. For 32
    // bits, digit 0xA at place 2 gives 10000A00.
    const T top = T{1} << (std::numeric_limits<T>::digits - 4);
    for (unsigned place = 0; place < kDigitCount; ++place) {
        for (T digit = 0; digit < 16; ++digit) {
            values.push_back(static_cast<T>(top | (digit << (4 * place))));
        }
    }
    return values;
}

// The digit word of 32 bits as the bytes of its text, the first digit in the lowest byte.
std::uint64_t expectedHexWord(std::uint32_t value) {
    std::uint64_t word = 0;
    for (int place = 0; place < 8; ++place) {
        // Goes from the most significant nibble down and keeps leading zeros, since a digit word
        // has eight characters in every case. 0x1234ABCD gives 0x4443424134333231, with the
        // character 1 in the lowest byte and D in the highest.
        const std::uint32_t nibble = (value >> (28 - 4 * place)) & 0xF;
        word |= static_cast<std::uint64_t>(kDigitsOf16[nibble]) << (8 * place);
    }
    return word;
}

// Each form of the hexadecimal digit words against the digits nibble by nibble, over the
// values where the digit shuffle and the letters could go wrong and random ones.
TEST(IntegerFormattingTest, EveryHexDigitWordFormAgreesWithTheNibbles) {
    using nHEXDIGITS::tHexWords;
    struct tForm {
        const char* name;
        std::uint64_t (*word)(std::uint32_t);
        tHexWords (*words)(std::uint64_t);
    };
    const tForm forms[] = {
        {"plain", nHEXDIGITS::hexDigitWordPlain, nHEXDIGITS::hexDigitWordsPlain},
        {"the build's", nHEXDIGITS::hexDigitWord, nHEXDIGITS::hexDigitWords},
#if defined(BRAXEN_SSE2)
        {"SSE2", nHEXDIGITS::hexDigitWordSse2, nHEXDIGITS::hexDigitWordsSse2},
#endif
    };
    std::vector<std::uint64_t> values = hexValuesToCheck<std::uint64_t>();
    // Widened to 64 bits, these values have a zero upper half, so the high word must come out as
    // eight zero characters.
    for (const std::uint32_t v : hexValuesToCheck<std::uint32_t>()) {
        values.push_back(v);
    }
    std::mt19937_64 random(0x16);
    for (int i = 0; i < 100000; ++i) {
        values.push_back(random());
    }
    for (const std::uint64_t v : values) {
        const auto high = static_cast<std::uint32_t>(v >> 32);
        const auto low = static_cast<std::uint32_t>(v);
        for (const tForm& form : forms) {
            // The same low half goes through the single-word function and the two-word one, which
            // ties both to one expectation.
            ASSERT_EQ(form.word(low), expectedHexWord(low)) << form.name << " " << low;
            const tHexWords words = form.words(v);
            ASSERT_EQ(words.high, expectedHexWord(high)) << form.name << " " << v;
            ASSERT_EQ(words.low, expectedHexWord(low)) << form.name << " " << v;
        }
    }
}

TEST(IntegerFormattingTest, EveryItoaVariantAgreesWithStdToChars) {
    const std::vector<tVariant> variants = variantsToTest();
#if defined(BRAXEN_ITOA_VARIANTS)
    // With the baseline alone the test still passes, so the note tells the reader that the other
    // variant was not exercised.
    if (variants.size() == 1) {
        std::printf("note: this processor does not run the x86-64-v3 variant of itoa\n");
    }
#endif
    for (const tVariant& variant : variants) {
        // Seeded anew inside the loop, so each variant meets the same values and their results can
        // be compared.
        std::mt19937_64 random(20261224);
        for (std::uint32_t radix = 2; radix <= 36; ++radix) {
            std::vector<std::uint32_t> values32 = valuesToCheck<std::uint32_t>(radix, random);
            std::vector<std::uint64_t> values64 = valuesToCheck<std::uint64_t>(radix, random);
            if (radix == 16) {
                for (const std::uint32_t v : hexValuesToCheck<std::uint32_t>()) {
                    values32.push_back(v);
                }
                for (const std::uint64_t v : hexValuesToCheck<std::uint64_t>()) {
                    values64.push_back(v);
                }
            }
            for (const std::uint32_t v : values32) {
                ASSERT_EQ(formatWith(variant.itoa32, v, radix), referenceDigits(v, radix))
                    << variant.name << " u32 " << v << " radix " << radix;
            }
            for (const std::uint64_t v : values64) {
                ASSERT_EQ(formatWith(variant.itoa64, v, radix), referenceDigits(v, radix))
                    << variant.name << " u64 " << v << " radix " << radix;
            }
        }
        // Many random values in the two radices with fast paths of their own.
        for (int i = 0; i < 200000; ++i) {
            const auto bits = static_cast<unsigned>(random() % 64) + 1;
            const std::uint64_t v = random() >> (64 - bits);
            // Keeps the top 32 of the chosen bits: with 40 bits the value is shifted right by 8. A
            // bare cast would instead cut off the leading bits and lose the chosen magnitude.
            // Values of up to 32 bits stay as they are.
            const auto v32 = static_cast<std::uint32_t>(v >> (bits > 32 ? bits - 32 : 0));
            for (const std::uint32_t radix : {10U, 16U}) {
                ASSERT_EQ(formatWith(variant.itoa64, v, radix), referenceDigits(v, radix))
                    << variant.name << " u64 " << v << " radix " << radix;
                ASSERT_EQ(formatWith(variant.itoa32, v32, radix), referenceDigits(v32, radix))
                    << variant.name << " u32 " << v32 << " radix " << radix;
            }
        }
        // The variants are called directly here, so each of them must reject a radix outside 2 to
        // 36 by itself; formatWith also checks that the returned position is the start of the
        // buffer.
        for (const std::uint32_t radix : {0U, 1U, 37U, kU32Max}) {
            EXPECT_EQ(formatWith(variant.itoa32, kU32Max, radix), "") << variant.name;
            EXPECT_EQ(formatWith(variant.itoa64, kU64Max, radix), "") << variant.name;
        }
    }
}

#if defined(BRAXEN_ITOA_VARIANTS)
TEST(IntegerFormattingTest, ResolversBindTheVariantTheProcessorRuns) {
    const bool v3 = nITOAVARIANTS::processorRunsV3();
    // Compares function addresses, not output. The explicit pointer types are required because
    // itoaV3 and itoaBaseline are overloaded names, and the conditional operator has no target
    // type from which to choose an overload.
    EXPECT_EQ(braxenResolveItoa32(),
              v3 ? tItoa32{nITOAVARIANTS::itoaV3} : tItoa32{nITOAVARIANTS::itoaBaseline});
    EXPECT_EQ(braxenResolveItoa64(),
              v3 ? tItoa64{nITOAVARIANTS::itoaV3} : tItoa64{nITOAVARIANTS::itoaBaseline});
}
#endif

} // namespace
} // namespace nBRAXEN100
