// The value texts every reader shares: GUIDs, doubles, integers, UTF-16 as UTF-8, quoting.
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "braxen/format/text.h"
#include "formatTestSupport.h"

namespace {

using namespace nBRAXENFORMAT100;
using nFORMATTEST::units;

// Data1 to Data3 are printed as numbers, Data4 byte by byte in array order. The last hyphen falls
// inside Data4: B3 1D stands before it and 00 DD 01 06 62 DA after it. The 01020304 case gives
// every byte its own value, so a swapped or dropped byte shows.
TEST(GUIDText, BracedUpperCaseWithDataFourSplitAfterTwoBytes) {
    struct tCase {
        _GUID guid;
        const char* text;
    };
    const tCase cases[] = {
        {{0x6B29FC40u, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}},
         "{6B29FC40-CA47-1067-B31D-00DD010662DA}"},
        {{0x01020304u, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}},
         "{01020304-0506-0708-090A-0B0C0D0E0F10}"},
        {{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}, "{00000000-0000-0000-0000-000000000000}"},
        {{0xFFFFFFFFu, 0xFFFF, 0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
         "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
    };
    for (const tCase& c : cases) {
        EXPECT_EQ(guidText(c.guid).view(), c.text);
    }
}

TEST(DoubleText, ShortestTextThatReadsBack) {
    struct tCase {
        double value;
        const char* text;
    };
    // The shorter of the fixed and the scientific form is expected: 250000 takes six characters
    // against seven for 2.5e+05, while 1e300 would need 301 digits in fixed form. Whole numbers
    // get no decimal point, and negative zero keeps its sign.
    const tCase cases[] = {
        {12.5, "12.5"},
        {10.0, "10"},
        {-5.0, "-5"},
        {0.1, "0.1"},
        {-0.0, "-0"},
        {250000.0, "250000"},
        {1e300, "1e+300"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const tCase& c : cases) {
        EXPECT_EQ(doubleText(c.value).view(), c.text) << c.text;
    }
}

TEST(DoubleText, EveryBitPatternReadsBackToItself) {
    // The seed is fixed, so a failing pattern comes up again on the next run. Drawing bits instead
    // of values spreads the samples over the whole exponent range, with both signs.
    std::mt19937_64 random(20261224);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // The text "nan" holds neither the sign nor the payload of a NaN, so its bits could not
        // come back.
        if (std::isnan(value)) {
            continue;
        }
        const tShortText text = doubleText(value);
        double back = 0;
        const auto result = std::from_chars(text.data, text.data + text.size, back);
        // from_chars stops without an error at the first character it cannot use. Only the end
        // pointer shows that the whole text was read.
        ASSERT_EQ(result.ptr, text.data + text.size) << text.view();
        std::uint64_t backBits;
        std::memcpy(&backBits, &back, sizeof back);
        // Bits are compared because 0.0 == -0.0 holds, so comparing the values would hide a lost
        // sign.
        ASSERT_EQ(backBits, bits) << text.view();
    }
}

// The extremes are where a shared conversion would break: the smallest int64 has no positive
// counterpart to negate into, and the largest uint64 does not fit a signed type. The braces fix
// the width of each argument.
TEST(IntegerText, FullRangeOfEachWidth) {
    EXPECT_EQ(integerText(std::int32_t{-71010}).view(), "-71010");
    EXPECT_EQ(integerText(std::uint32_t{4294967295u}).view(), "4294967295");
    EXPECT_EQ(integerText(std::numeric_limits<std::int64_t>::min()).view(), "-9223372036854775808");
    EXPECT_EQ(integerText(std::numeric_limits<std::uint64_t>::max()).view(),
              "18446744073709551615");
    EXPECT_EQ(integerText(std::int32_t{0}).view(), "0");
}

struct tUtf8Case {
    const char* name;
    std::u16string units;
    std::string utf8;
};

TEST(AppendUtf8, CodePointsPairsAndLoneSurrogates) {
    // A valid pair becomes one four-byte sequence: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 =
    // U+1F600. A surrogate without its partner becomes U+FFFD and uses up one unit only, so in
    // D800 D83D DE00 the second high still finds its low. Where a 'b' follows a hex escape the
    // literal is split, because the escape would otherwise take the 'b' as another digit.
    const tUtf8Case cases[] = {
        {"ASCII", u"devA/ch0", "devA/ch0"},
        {"two bytes", u"\u00E9", "\xC3\xA9"},
        {"three bytes", u"\u20AC", "\xE2\x82\xAC"},
        {"last of the BMP", u"\uFFFF", "\xEF\xBF\xBF"},
        {"a pair", units({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},
        {"lone high", units({u'a', 0xD800, u'b'}),
         "a\xEF\xBF\xBD"
         "b"},
        {"lone low", units({0xDC00}), "\xEF\xBF\xBD"},
        {"high at the end", units({u'a', 0xDBFF}), "a\xEF\xBF\xBD"},
        {"pair reversed", units({0xDE00, 0xD83D}), "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"two highs, then a low", units({0xD800, 0xD83D, 0xDE00}), "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"NUL", units({u'x', 0, u'y'}), std::string("x\0y", 3)},
    };
    for (const tUtf8Case& c : cases) {
        // The prefix proves that the function appends and leaves what the string already held.
        std::string out = "kept:";
        // The result is 0 for replaced surrogates too: a replacement does not count as a failure.
        EXPECT_EQ(appendUtf8(out, c.units), 0);
        EXPECT_EQ(out, "kept:" + c.utf8) << c.name;
    }
}

TEST(AppendQuoted, MessageAndJsonEscapes) {
    struct tCase {
        const char* name;
        std::u16string units;
        std::string message;
        std::string json;
    };
    const tCase cases[] = {
        {"plain", u"devA", "\"devA\"", "\"devA\""},
        {"quote and backslash", u"a\"b\\c", "\"a\\\"b\\\\c\"", "\"a\\\"b\\\\c\""},
        {"short escapes", u"\t\n\r\b\f", "\"\\t\\n\\r\\b\\f\"", "\"\\t\\n\\r\\b\\f\""},
        {"other C0", u"\u001B", "\"\\u001B\"", "\"\\u001B\""},
        {"NUL", units({0}), "\"\\u0000\"", "\"\\u0000\""},
        {"DEL", u"\u007F", "\"\x7F\"", "\"\\u007F\""},
        {"C1", u"\u0085", "\"\xC2\x85\"", "\"\\u0085\""},
        {"non-ASCII", u"Ger\u00E4t", "\"Ger\xC3\xA4t\"", "\"Ger\xC3\xA4t\""},
        {"lone surrogate", units({0xD800}), "\"\xEF\xBF\xBD\"", "\"\\uD800\""},
        {"pair", units({0xD83D, 0xDE00}), "\"\xF0\x9F\x98\x80\"", "\"\xF0\x9F\x98\x80\""},
    };
    for (const tCase& c : cases) {
        std::string message;
        std::string json;
        // Called without a quoting, the function must give the message form.
        EXPECT_EQ(appendQuoted(message, c.units), 0);
        EXPECT_EQ(appendQuoted(json, c.units, tQuoting::kJson), 0);
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(json, c.json) << c.name;
    }
}

TEST(AppendUtf8Bytes, ValidSequencesStayAndEveryOtherByteIsReplaced) {
    struct tCase {
        const char* name;
        std::string bytes;
        std::string plain;
        std::string oneLine;
    };
    // Each byte that begins no valid sequence gives its own U+FFFD, so the cut E2 82 gives two and
    // F4 90 80 80, which would be U+110000, gives four. C0 AF would be '/' spelled in two bytes,
    // and ED A0 80 the surrogate D800; UTF-8 allows neither.
    const tCase cases[] = {
        {"ASCII", "writer.cpp", "writer.cpp", "writer.cpp"},
        {"two to four bytes", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a lone continuation byte",
         "a\x80"
         "b",
         "a\xEF\xBF\xBD"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"a cut sequence", "\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"controls, quotes and backslashes", "a\nb\t\"c\\", "a\nb\t\"c\\", "a\\nb\\t\"c\\"},
    };
    for (const tCase& c : cases) {
        std::string plain;
        std::string oneLine;
        EXPECT_EQ(appendUtf8Bytes(plain, c.bytes), 0);
        // The last argument asks for one line: newline and tab become escapes, while quotes and
        // backslashes stay as they are because no quotes surround this text.
        EXPECT_EQ(appendUtf8Bytes(oneLine, c.bytes, true), 0);
        EXPECT_EQ(plain, c.plain) << c.name;
        EXPECT_EQ(oneLine, c.oneLine) << c.name;
    }
}

// Quoted UTF-16 text copies its runs of plain ASCII whole; quoted narrow text takes one code
// point at a time. The same characters give the same quoted text either way, in both quotings,
// runs longer than a chunk of the output included.
TEST(AppendQuoted, RunsOfPlainTextAreQuotedAsCodePointByCodePoint) {
    std::mt19937 random(11);
    // There is at least one unit for each treatment: plain, escaped by name, escaped by number,
    // escaped in JSON only, two and three bytes long, and the halves of a pair.
    const char16_t alphabet[] = {u'a', u' ', u'~', u'"',   u'\\',  u'\n',  0x1B,
                                 0x7F, 0x85, 0xE9, 0x20AC, 0xD83D, 0xDE00, 0xFFFD};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
    // Three draws in four give 'p', so plain runs of varying length stand between the special
    // units.
    std::uniform_int_distribution<int> plain(0, 3);
    for (int round = 0; round < 300; ++round) {
        std::u16string units;
        const std::size_t length = static_cast<std::size_t>(round) * 7;
        // The count of draws is open: a pair adds two units and a dropped DE00 none. The text may
        // end one unit over its length, and round 0 tests the empty text.
        while (units.size() < length) {
            const char16_t unit = plain(random) != 0 ? u'p' : alphabet[pick(random)];
            if (unit == 0xD83D) {
                units += u"\U0001F600"; // a pair: the text stays valid, so UTF-8 holds it
            } else if (unit != 0xDE00) {
                units += unit;
            }
        }
        std::string bytes;
        ASSERT_EQ(appendUtf8(bytes, units), 0);
        for (const tQuoting quoting : {tQuoting::kMessage, tQuoting::kJson}) {
            std::string fromUnits;
            std::string fromBytes;
            ASSERT_EQ(appendQuoted(fromUnits, units, quoting), 0);
            ASSERT_EQ(appendQuotedBytes(fromBytes, bytes, quoting), 0);
            EXPECT_EQ(fromUnits, fromBytes) << round;
        }
    }
}

// Narrow text is read as UTF-8 in quotes too: a valid sequence is its character, every byte
// that begins none U+FFFD, in either quoting.
TEST(AppendQuotedBytes, NarrowTextIsReadAsUtf8) {
    struct tCase {
        const char* name;
        std::string bytes;
        std::string message;
        std::string json;
    };
    // A byte is not taken for the code point of the same number: 80 alone is U+FFFD, and only C2
    // 80 is U+0080, which JSON then escapes. U+FFFD itself is an ordinary character and stays
    // unescaped in both quotings. The NUL case gives its length, since a bare literal would end at
    // once and make an empty string.
    const tCase cases[] = {
        {"escapes", "a\"\\\n", "\"a\\\"\\\\\\n\"", "\"a\\\"\\\\\\n\""},
        {"a valid sequence", "\xC3\xA9", "\"\xC3\xA9\"", "\"\xC3\xA9\""},
        {"U+0080 written as UTF-8", "\xC2\x80", "\"\xC2\x80\"", "\"\\u0080\""},
        {"a byte above 0x7F alone", "\xE9", "\"\xEF\xBF\xBD\"", "\"\xEF\xBF\xBD\""},
        {"a lone continuation byte", "\x80", "\"\xEF\xBF\xBD\"", "\"\xEF\xBF\xBD\""},
        {"a NUL", std::string("\0", 1), "\"\\u0000\"", "\"\\u0000\""},
    };
    for (const tCase& c : cases) {
        std::string message;
        std::string json;
        EXPECT_EQ(appendQuotedBytes(message, c.bytes), 0);
        EXPECT_EQ(appendQuotedBytes(json, c.bytes, tQuoting::kJson), 0);
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(json, c.json) << c.name;
    }
}

// One rule for every reader of narrow text: quoted or on one line, the same bytes give the
// same characters (only the quotes and the escapes of '"' and '\\' differ).
TEST(AppendQuotedBytes, ShowsNarrowTextAsAppendUtf8BytesDoes) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 12, so random lead bytes are often cut off by the end of the text.
        std::string bytes(static_cast<std::size_t>(round % 13), '\0');
        for (char& b : bytes) {
            // The draw is made as int because the standard does not allow a character type for
            // uniform_int_distribution.
            b = static_cast<char>(byte(random));
            if (b == '"' || b == '\\') {
                b = 'x';
            }
        }
        std::string quoted;
        std::string oneLine;
        ASSERT_EQ(appendQuotedBytes(quoted, bytes), 0);
        ASSERT_EQ(appendUtf8Bytes(oneLine, bytes, true), 0);
        // This holds for the message quoting only, as JSON would also escape DEL and the C1
        // controls.
        EXPECT_EQ(quoted, "\"" + oneLine + "\"") << round;
    }
}

} // namespace
