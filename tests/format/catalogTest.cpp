// Message catalogues: loading, the language chain, fallbacks to numbers, and each kind of
// malformed catalogue ending in one short error line with its place that changes nothing.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "braxen/format/catalog.h"
#include "braxen/format/formatCodes.h"
#include "exampleCatalog.h"
#include "formatTestSupport.h"

namespace {

using namespace nBRAXENFORMAT100;
using nFORMATTEST::exampleCatalog;

// The checks are EXPECT, not ASSERT, because gtest's ASSERT macros return without a value and so
// compile only in void functions. A load that fails is therefore recorded with its error line, and
// the test goes on with whatever the catalogue holds.
tCatalog loaded(std::string_view text) {
    tCatalog catalog;
    std::string error;
    EXPECT_EQ(catalog.loadText(text, "test.json", error), 0) << error;
    // The error string starts empty, so this shows that a successful load writes nothing into it.
    EXPECT_EQ(error, "");
    return catalog;
}

// Builds the long inputs and the shortened quotes expected in the error lines: repeated("n", 3) is
// "nnn", and zero times gives an empty string.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// A catalogue of `count` empty languages "l0", "l1", ..., one a line from the second.
std::string manyLanguages(std::size_t count) {
    std::string text = "{\"languages\": {\n";
    for (std::size_t i = 0; i < count; ++i) {
        // Every entry but the last ends in a comma and a line break, and the last closes both
        // objects instead. The closing braces come only from that last entry, so `count` must be
        // at least 1.
        text += "\"l" + std::to_string(i) + "\": {}" + (i + 1 < count ? ",\n" : "}}");
    }
    return text;
}

TEST(Catalog, TheExampleCatalogueHasTheDriversWordsInTwoLanguages) {
    const tCatalog& catalog = exampleCatalog();
    // ASSERT stops the test here if the count is wrong, because the next two lines read the
    // languages at indexes 0 and 1.
    ASSERT_EQ(catalog.languageCount(), 2u);
    EXPECT_EQ(catalog.languageTag(0), "en");
    // The index follows the order expected of the example catalogue, English before German.
    EXPECT_EQ(catalog.languageTag(1), "de");
    const tLanguage en = catalog.language("en");
    EXPECT_EQ(en.attributeName(501), "Sampling Rate");
    EXPECT_EQ(en.valueName(502, 601), "Differential");
    EXPECT_EQ(en.usageLabel(83), "Requested value");
    EXPECT_EQ(en.statusTemplate(-71010), "{severity} {code} from {component} ({file}:{line})");
    const tLanguage de = catalog.language("de");
    EXPECT_EQ(de.attributeName(501), "Abtastrate");
    EXPECT_EQ(de.valueName(502, 602), "Referenziert");
    EXPECT_EQ(de.usageLabel(1004), "Ger\xC3\xA4t");
}

// Three tables overlap on purpose: 501 is in all of them, 502 only in "de" and 506 only in "en".
// Which word comes back thus tells which table of the chain answered.
TEST(Catalog, LanguageFallsBackToShorterTagsThenEnglish) {
    const tCatalog catalog = loaded(R"({"languages": {
        "en": {"attributes": {"501": "en 501", "506": "en 506"}},
        "de": {"attributes": {"501": "de 501", "502": "de 502"}},
        "de-AT": {"attributes": {"501": "de-AT 501"}}}})");
    struct tCase {
        const char* tag;
        // The tag of the first table in the chain, spelled as the catalogue spells it and not as
        // the caller asked: "de_at" is answered by "de-AT".
        const char* first;
        const char* for501;
        // An empty string here means that no table of the chain has the number. For "fr-FR" only
        // English is left, and English has no 502.
        const char* for502;
        const char* for506;
    };
    // Traced for "de-CH": there is no such table, so its last part is dropped and "de" comes
    // first. 501 and 502 are found there, and 506 falls through to English. Letter case and '_' in
    // place of '-' make no difference, and the empty tag goes straight to English.
    const tCase cases[] = {
        {"de-AT", "de-AT", "de-AT 501", "de 502", "en 506"},
        {"de_at", "de-AT", "de-AT 501", "de 502", "en 506"},
        {"DE-AT-x-private", "de-AT", "de-AT 501", "de 502", "en 506"},
        {"de-CH", "de", "de 501", "de 502", "en 506"},
        {"de", "de", "de 501", "de 502", "en 506"},
        {"fr-FR", "en", "en 501", "", "en 506"},
        {"", "en", "en 501", "", "en 506"},
    };
    for (const tCase& c : cases) {
        const tLanguage language = catalog.language(c.tag);
        EXPECT_EQ(language.tag(), c.first) << c.tag;
        EXPECT_EQ(language.attributeName(501), c.for501) << c.tag;
        EXPECT_EQ(language.attributeName(502), c.for502) << c.tag;
        EXPECT_EQ(language.attributeName(506), c.for506) << c.tag;
    }
}

// Tables a, a-b, ... a-b-c-d-e-f-g, each naming attribute 0 and the attribute of its own depth,
// and English naming 0 and 99: a chain reads every table of the tag's prefixes, then English,
// however many there are and however long the tag.
TEST(Catalog, TheChainHoldsEveryShorterTagThenEnglishHoweverLongTheTag) {
    const char* const tags[] = {"a",         "a-b",         "a-b-c",        "a-b-c-d",
                                "a-b-c-d-e", "a-b-c-d-e-f", "a-b-c-d-e-f-g"};
    // The braces closed here end only the English table. "languages" and the whole catalogue stay
    // open, so that the loop can add tables, and are closed after it.
    std::string text = R"({"languages": {"en": {"attributes": {"0": "en", "99": "en 99"}})";
    // Depth counts the parts of a tag from 1, so its tag is at index depth - 1. Depth 2 adds the
    // table "a-b" with attributes 0 and 2, both named "a-b".
    for (std::size_t depth = 1; depth <= std::size(tags); ++depth) {
        const std::string tag = tags[depth - 1];
        text += ", \"" + tag + "\": {\"attributes\": {\"0\": \"" + tag + "\", \"" +
                std::to_string(depth) + "\": \"" + tag + "\"}}";
    }
    text += "}}";
    const tCatalog catalog = loaded(text);
    // Grows to 13 + 2 * 1000 = 2013 characters, with a thousand parts that no table has. They all
    // have to be dropped before the seven-part table is reached.
    std::string manyParts = "a-b-c-d-e-f-g";
    for (int i = 0; i < 1000; ++i) {
        manyParts += "-x";
    }
    struct tCase {
        std::string tag;
        std::size_t depth; // of the first table of its chain; 0 for English
    };
    // Only leading parts count. "a-b-c-x-y-z-w-v" shares three of them and starts at "a-b-c",
    // while "b-c-d" has parts that occur in the tags but starts with none of them, so it gets
    // English alone.
    const tCase cases[] = {
        {"a-b-c-d-e-f-g", 7},
        {"A_B-C_D-E_F-G", 7},
        {"a-b-c-d-e-f-g-h", 7},
        {manyParts, 7},
        {"a-b-c-d-e-f", 6},
        {"a-b-c-x-y-z-w-v", 3},
        {"a-x", 1},
        {"a", 1},
        {"b-c-d", 0},
        {"", 0},
    };
    for (const tCase& c : cases) {
        const tLanguage language = catalog.language(c.tag);
        const std::string first = c.depth == 0 ? "en" : tags[c.depth - 1];
        EXPECT_EQ(language.tag(), first) << c.tag;
        // Each table names attribute 0, so the word found is that of the first table in the chain.
        EXPECT_EQ(language.attributeName(0), first) << c.tag;
        // At depth 3, attributes 1, 2 and 3 answer "a", "a-b" and "a-b-c", and 4 to 7 answer
        // nothing. This shows both that no shorter table is left out and that no longer one slips
        // in.
        for (std::size_t depth = 1; depth <= std::size(tags); ++depth) {
            EXPECT_EQ(language.attributeName(static_cast<std::int32_t>(depth)),
                      depth <= c.depth ? tags[depth - 1] : "")
                << c.tag << ", attribute " << depth;
        }
        // Only English names 99, so finding it shows that the chain goes on to its end after all
        // the shorter tags.
        EXPECT_EQ(language.attributeName(99), "en 99") << c.tag;
    }
    // Without English, a chain ends with the shortest tag it has.
    const tCatalog noEnglish = loaded(R"({"languages": {"a-b": {"attributes": {"1": "a-b"}},
        "a": {"attributes": {"2": "a"}}}})");
    // "a-b-c" has no table of its own. Attribute 1 comes from "a-b", and attribute 2 from "a", one
    // step further on.
    EXPECT_EQ(noEnglish.language("a-b-c").attributeName(1), "a-b");
    EXPECT_EQ(noEnglish.language("a-b-c").attributeName(2), "a");
    // With no table to start from, the language is still usable: its tag and its words are empty.
    EXPECT_EQ(noEnglish.language("en").tag(), "");
    EXPECT_EQ(noEnglish.language("b").attributeName(2), "");
}

// As many languages as a catalogue holds load, and each is found; one more is an error (in the
// table of malformed catalogues).
TEST(Catalog, AsManyLanguagesAsACatalogueHoldsLoadAndEachIsFound) {
    // The languages run from "l0" to "l65534", so the last index is one less than the count.
    const tCatalog catalog = loaded(manyLanguages(65535));
    ASSERT_EQ(catalog.languageCount(), 65535u);
    EXPECT_EQ(catalog.languageTag(65534), "l65534");
    // The last language is looked up with another letter case and a part too many, so that both
    // rules are tried at the far end of the table.
    EXPECT_EQ(catalog.language("L65534-x").tag(), "l65534");
    EXPECT_EQ(catalog.language("l0").tag(), "l0");
    // This tag would be the next language after the last. There is no English to fall back to, so
    // the answer is an empty tag and not a neighbour such as "l65534".
    EXPECT_EQ(catalog.language("l65535").tag(), "");
}

TEST(Catalog, UnknownNumbersFallBackToTheLanguagesTextWithTheNumber) {
    const tLanguage en = exampleCatalog().language("en");
    const tLanguage de = exampleCatalog().language("de");
    // A default-made language belongs to no catalogue, yet the append calls below still work on it
    // and give the built-in English words.
    const tLanguage none; // no catalogue at all
    struct tCase {
        const tLanguage* language;
        const char* attribute;
        const char* value;
        const char* usage;
    };
    const tCase cases[] = {
        {&en, "attribute 999", "value 603", "usage type 1234"},
        {&de, "Attribut 999", "Wert 603", "Verwendung 1234"},
        {&none, "attribute 999", "value 603", "usage type 1234"},
    };
    for (const tCase& c : cases) {
        // The append calls add to the string they are given, so each starts from an empty one.
        // They return 0 even when the number is unknown, since the fallback is a full answer and
        // not an error.
        std::string attribute, value, usage;
        EXPECT_EQ(c.language->appendAttributeName(attribute, 999), 0);
        EXPECT_EQ(c.language->appendValueName(value, 502, 603), 0);
        EXPECT_EQ(c.language->appendUsageLabel(usage, 1234), 0);
        EXPECT_EQ(attribute, c.attribute);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(usage, c.usage);
    }
    // A value is named per attribute: 601 of another attribute is unknown.
    std::string other;
    // The example catalogue names 601 "Differential" under attribute 502. Asked under 501, the
    // same number gives the fallback text.
    EXPECT_EQ(en.appendValueName(other, 501, 601), 0);
    EXPECT_EQ(other, "value 601");
    EXPECT_EQ(none.tag(), "");
    EXPECT_EQ(none.attributeName(501), "");
}

TEST(Catalog, ANumberGivenTwiceKeepsTheWordGivenLast) {
    // The two kinds of repeat are a key given twice in one table and a language given twice in
    // different letter case. Attribute 7 goes from "first" to "second" and then to "third".
    const tCatalog catalog = loaded(R"({"languages": {"en": {"attributes": {"7": "first",
        "8": "eight", "7": "second"}}, "EN": {"attributes": {"7": "third"}}}})");
    // "EN" and "en" are one language, and the second table is merged into the first: attribute 8,
    // which only the first one names, is still there below.
    EXPECT_EQ(catalog.languageCount(), 1u);
    EXPECT_EQ(catalog.language("en").attributeName(7), "third");
    EXPECT_EQ(catalog.language("en").attributeName(8), "eight");
}

// Words whose numbers lie close together are found through a direct index, and words spread
// far apart by a search: the same words, once alone and once with far numbers beside them,
// answer every other number alike, including those between, around and far beyond them.
TEST(Catalog, CloseAndSpreadNumbersFindTheSameWords) {
    constexpr std::int32_t kFar = 2000000000;
    // Both catalogues come from the same text, and only the far numbers differ. Each far piece
    // ends in a comma and stands before the fixed words, so the JSON is valid with or without it.
    const auto catalogue = [](bool withFar) {
        const std::string far =
            withFar ? "\"2000000000\": \"far\", \"-2000000000\": \"far\", " : "";
        std::string text = R"({"languages": {"en": {"attributes": {)" + far;
        // The numbers -9, -6, ... 60 leave two unnamed ones between neighbours, so that a lookup
        // which is off by one finds nothing or the wrong word. 61 is added afterwards, directly
        // beside 60, and ends the list without a comma.
        for (int id = -9; id <= 60; id += 3) {
            text += "\"" + std::to_string(id) + "\": \"a" + std::to_string(id) + "\", ";
        }
        // The usages are given as 1, 1100, 2, out of order, so lookups cannot lean on the order of
        // the text.
        text += R"("61": "a61"}, "usages": {)" + far + R"("1": "u1", "1100": "u1100", "2": "u2"},
            "values": {"7": {)" +
                (withFar ? std::string(R"("-2": "far", )") : "") +
                R"("0": "v0", "5": "v5", "4000": "v4000"}}}}})";
        return loaded(text);
    };
    const tCatalog close = catalogue(false);
    const tCatalog spread = catalogue(true);
    const tLanguage direct = close.language("en");
    const tLanguage searched = spread.language("en");
    EXPECT_EQ(direct.attributeName(-9), "a-9");
    EXPECT_EQ(direct.attributeName(60), "a60");
    EXPECT_EQ(direct.attributeName(61), "a61");
    // 59 lies within the range of the named numbers but has no name itself, so it must answer with
    // nothing.
    EXPECT_EQ(direct.attributeName(59), "");
    EXPECT_EQ(direct.usageLabel(1100), "u1100");
    EXPECT_EQ(direct.valueName(7, 4000), "v4000");
    EXPECT_EQ(searched.attributeName(kFar), "far");
    EXPECT_EQ(searched.usageLabel(-kFar), "far");
    EXPECT_EQ(searched.valueName(7, -2), "far");
    // The ends of the 32-bit range are where the distance to the lowest number no longer fits:
    // INT32_MAX - (-9) overflows a 32-bit integer. The two far numbers are left out, because there
    // the catalogues differ by design.
    std::vector<std::int32_t> numbers = {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1};
    // This range reaches past the close words on both sides: attributes from -9 to 61, usages from
    // 1 to 1100 and values from 0 to 4000.
    for (std::int32_t n = -40; n <= 4100; ++n) {
        numbers.push_back(n);
    }
    for (const std::int32_t n : numbers) {
        EXPECT_EQ(direct.attributeName(n), searched.attributeName(n)) << n;
        EXPECT_EQ(direct.usageLabel(n), searched.usageLabel(n)) << n;
        // Only attribute 7 has named values. Its neighbours 6 and 8 show that values do not leak
        // from one attribute to the next.
        for (const std::int32_t attribute : {6, 7, 8}) {
            // Value -2 of attribute 7 is the one number in this range that only the spread
            // catalogue names, so the two answers rightly differ there.
            if (attribute != 7 || n != -2) {
                EXPECT_EQ(direct.valueName(attribute, n), searched.valueName(attribute, n)) << n;
            }
        }
    }
}

TEST(Catalog, TextsAndStatusTemplatesReplaceTheBuiltInWords) {
    // The status keys include the lowest 32-bit number, which has no positive counterpart, so a
    // key read as digits first and negated afterwards would overflow.
    const tCatalog catalog = loaded(R"({"languages": {"en": {
        "texts": {"error": "Failure", "unknownAttribute": "#{id}"},
        "statuses": {"-5": "{{literal}} {severity}: {1}", "-2147483648": "smallest"}}}})");
    const tLanguage en = catalog.language("en");
    std::string name;
    EXPECT_EQ(en.appendAttributeName(name, 12), 0);
    // The catalogue's "unknownAttribute" text "#{id}" takes the place of "attribute {number}",
    // with 12 put in for {id}.
    EXPECT_EQ(name, "#12");
    // The template comes back as it was written: doubled braces and placeholders are not yet
    // replaced at this stage.
    EXPECT_EQ(en.statusTemplate(-5), "{{literal}} {severity}: {1}");
    EXPECT_EQ(en.statusTemplate(INT32_MIN), "smallest");
    // The sign is part of the number: -5 has a template and 5 has none.
    EXPECT_EQ(en.statusTemplate(5), "");
    EXPECT_EQ(textName(tText::kError), "error");
    // The built-in word stays "Error" although this catalogue says "Failure": a catalogue's texts
    // apply to its own languages and do not change the built-in ones.
    EXPECT_EQ(builtInText(tText::kError), "Error");
}

// Each malformed catalogue: its code and its one error line. The catalogue loaded before
// stays as it was.
TEST(Catalog, AMalformedCatalogueGivesOneLineWithItsPlaceAndLoadsNothing) {
    struct tCase {
        const char* name;
        // The text and the error are std::string because several rows compute them, with pieces
        // and columns that depend on the length of the long string.
        std::string text;
        std::int32_t code;
        std::string error;
    };
    // 1048576 characters, far more than an error line may quote. The expected lines keep 40
    // characters of such a text and mark the cut with "...".
    const std::string longString(std::size_t{1} << 20, 'a');
    const std::string names40 = repeated("n", 40);
    // These 45 characters end with the quote that opens the name. A row that adds the long string,
    // a quote, a blank and 'x' therefore has its 'x' at column 45 + 1048576 + 3, as its expected
    // line computes.
    const std::string aFrom1MiB = "{\"languages\": {\"en\": {\"attributes\": {\"501\": \"";
    // Places are line and column, both counted from 1. In the first row the value's opening quote
    // is at column 45, 'x' at 46, the closing quote at 47 and the comma at 48, so the brace that
    // should not follow is at 49. A wrong value is placed where it starts, an unknown key at its
    // opening quote, and a bad placeholder at its brace, unless the string has escapes: then the
    // place is the string's own start.
    const tCase cases[] = {
        {"syntax: a comma before a brace on the line of the string before it",
         R"({"languages": {"en": {"attributes": {"501": "x",}}}})", kFormatStatusCatalogSyntax,
         "bad.json:1:49: syntax error while parsing object key - unexpected '}'; expected string "
         "literal"},
        {"syntax: text after the catalogue", R"({"languages": {}} x)", kFormatStatusCatalogSyntax,
         "bad.json:1:19: syntax error while parsing value - invalid literal; last read: 'x'; "
         "expected end of input"},
        {"syntax: a second catalogue after the first", "{}{}", kFormatStatusCatalogSyntax,
         "bad.json:1:3: syntax error while parsing value - unexpected '{'; expected end of input"},
        {"syntax: a broken literal after a string and a comma on its line",
         R"({"languages": {"en": {"attributes": {"501": "x", "502": nul}}}})",
         kFormatStatusCatalogSyntax,
         "bad.json:1:60: syntax error while parsing value - invalid literal; last read: 'nul}'"},
        {"syntax: a number where the colon belongs", R"({"languages" 5})",
         kFormatStatusCatalogSyntax,
         "bad.json:1:14: syntax error while parsing object separator - unexpected number literal; "
         "expected ':'"},
        {"length: a long string and then text quotes only the text",
         aFrom1MiB + longString + "\" x}}}}", kFormatStatusCatalogSyntax,
         "bad.json:1:" + std::to_string(aFrom1MiB.size() + longString.size() + 3) +
             ": syntax error while parsing object - invalid literal; last read: 'x'; expected '}'"},
        {"length: what was last read keeps its end", aFrom1MiB + longString + "\n\"}}}}",
         kFormatStatusCatalogSyntax,
         "bad.json:1:" + std::to_string(aFrom1MiB.size() + longString.size() + 1) +
             ": syntax error while parsing value - invalid string: control character U+000A (LF) "
             "must be escaped to \\u000A or \\n; last read: '..." +
             repeated("a", 39) + "\\n'"},
        {"length: a number out of range is quoted by its end, at its start",
         R"({"languages": )" + repeated("9", 400) + "}", kFormatStatusCatalogSyntax,
         "bad.json:1:15: number overflow parsing '..." + repeated("9", 40) + "'"},
        {"length: a long key on the path",
         R"({"languages": {"en": {"values": {")" + repeated("0", 100) + R"(1": {"x": "y"}}}}})",
         kFormatStatusCatalogType,
         std::string("bad.json:1:140: languages > en > values > ") + repeated("0", 40) +
             "... > x: the key \"x\" is not a 32-bit integer"},
        {"length: a long unknown member", R"({"languages": {"en": {")" + longString + R"(": {}}}})",
         kFormatStatusCatalogType,
         "bad.json:1:23: languages > en > " + repeated("a", 40) + "...: unknown member \"" +
             repeated("a", 40) +
             "...\" (a language has \"texts\", \"statuses\", \"attributes\", \"values\" and "
             "\"usages\")"},
        {"length: a long language tag", R"({"languages": {")" + repeated("d", 100) + R"(": {}}})",
         kFormatStatusCatalogType,
         "bad.json:1:16: languages > " + repeated("d", 40) + "...: \"" + repeated("d", 40) +
             "...\" is not a language tag"},
        {"length: a long placeholder name",
         R"({"languages": {"en": {"statuses": {"1": "{)" + longString + R"(}"}}}})",
         kFormatStatusCatalogPlaceholder,
         "bad.json:1:42: languages > en > statuses > 1: unknown placeholder {" + repeated("a", 40) +
             "...}"},
        {"length: a cut keeps whole UTF-8 sequences and counts an invalid byte as one",
         R"({"languages": {"en": {")" + repeated("e", 38) + "\xC3\xA4\xFF" + names40 +
             R"(": {}}}})",
         kFormatStatusCatalogSyntax,
         "bad.json:1:63: syntax error while parsing object key - invalid string: ill-formed UTF-8 "
         "byte; last read: '..." +
             repeated("e", 38) + "\xC3\xA4\xEF\xBF\xBD'; expected string literal"},
        {"length: a cut after a two-byte character",
         R"({"languages": {"en": {")" + repeated("e", 39) + "\xC3\xA4" + names40 + R"(": {}}}})",
         kFormatStatusCatalogType,
         "bad.json:1:23: languages > en > " + repeated("e", 39) + "\xC3\xA4...: unknown member \"" +
             repeated("e", 39) +
             "\xC3\xA4...\" (a language has \"texts\", \"statuses\", \"attributes\", \"values\" "
             "and \"usages\")"},
        {"placeholder: a text that names a status placeholder",
         R"({"languages": {"en": {"texts": {"device": "Device {code}"}}}})",
         kFormatStatusCatalogPlaceholder,
         "bad.json:1:51: languages > en > texts > device: the placeholder {code} has no value "
         "here"},
        {"placeholder: part zero", R"({"languages": {"en": {"statuses": {"1": "{0}"}}}})",
         kFormatStatusCatalogPlaceholder,
         "bad.json:1:42: languages > en > statuses > 1: unknown placeholder {0}"},
        {"placeholder: a part with a leading zero",
         R"({"languages": {"en": {"statuses": {"1": "a {01}"}}}})", kFormatStatusCatalogPlaceholder,
         "bad.json:1:44: languages > en > statuses > 1: unknown placeholder {01}"},
        {"type: one language more than a catalogue holds", manyLanguages(65536),
         kFormatStatusCatalogType, "bad.json:65537:1: languages > l65535: too many languages"},
        {"syntax: a missing comma", "{\"languages\": {\n  \"en\": {}\n  \"de\": {}\n}}",
         kFormatStatusCatalogSyntax,
         "bad.json:3:3: syntax error while parsing object - unexpected string literal; "
         "expected '}'"},
        {"syntax: the text ends early", "{\"languages\": {\n  \"en\": {",
         kFormatStatusCatalogSyntax,
         "bad.json:2:10: syntax error while parsing object key - unexpected end of input; "
         "expected string literal"},
        {"syntax: not JSON at all", "languages", kFormatStatusCatalogSyntax,
         "bad.json:1:1: syntax error while parsing value - invalid literal; last read: 'l'"},
        {"type: a number for a name",
         "{\"languages\": {\n  \"en\": {\"attributes\": {\"501\": 5}}}}", kFormatStatusCatalogType,
         "bad.json:2:32: languages > en > attributes > 501: a string is expected, not a number"},
        {"type: an array for a language", "{\"languages\": {\"en\": [\"x\"]}}",
         kFormatStatusCatalogType,
         "bad.json:1:22: languages > en: an object is expected, not an array"},
        {"type: a string for the values of an attribute",
         "{\"languages\": {\"en\": {\"values\": {\"502\": \"x\"}}}}", kFormatStatusCatalogType,
         "bad.json:1:41: languages > en > values > 502: an object is expected, not a string"},
        {"type: the catalogue is not an object", "[]", kFormatStatusCatalogType,
         "bad.json:1:1: the catalogue: an object is expected, not an array"},
        {"type: a key that is not a number",
         "{\"languages\": {\"en\": {\"usages\": {\"12a\": \"x\"}}}}", kFormatStatusCatalogType,
         "bad.json:1:34: languages > en > usages > 12a: the key \"12a\" is not a 32-bit integer"},
        {"type: a key beyond 32 bits",
         "{\"languages\": {\"en\": {\"statuses\": {\"2147483648\": \"x\"}}}}",
         kFormatStatusCatalogType,
         "bad.json:1:36: languages > en > statuses > 2147483648: the key \"2147483648\" is not a "
         "32-bit integer"},
        {"type: an unknown member", "{\"languages\": {\"en\": {\"atributes\": {}}}}",
         kFormatStatusCatalogType,
         "bad.json:1:23: languages > en > atributes: unknown member \"atributes\" (a language has "
         "\"texts\", \"statuses\", \"attributes\", \"values\" and \"usages\")"},
        {"type: an unknown text", "{\"languages\": {\"en\": {\"texts\": {\"eror\": \"x\"}}}}",
         kFormatStatusCatalogType,
         "bad.json:1:33: languages > en > texts > eror: unknown text \"eror\""},
        {"type: a key with a line break and a byte that is not UTF-8 stays on the line",
         "{\"languages\": {\"en\": {\"x\\ny\": 1}}}", kFormatStatusCatalogType,
         "bad.json:1:23: languages > en > x\\ny: unknown member \"x\\ny\" (a language has "
         "\"texts\", \"statuses\", \"attributes\", \"values\" and \"usages\")"},
        {"syntax: what was last read is shown on the line", "{\"a\n\xFF",
         kFormatStatusCatalogSyntax,
         "bad.json:1:4: syntax error while parsing object key - invalid string: control character "
         "U+000A (LF) must be escaped to \\u000A or \\n; last read: '\"a\\n'; expected string "
         "literal"},
        {"type: not a language tag", "{\"languages\": {\"en us\": {}}}", kFormatStatusCatalogType,
         "bad.json:1:16: languages > en us: \"en us\" is not a language tag"},
        {"placeholder: unknown",
         "{\"languages\": {\"en\": {\n  \"statuses\": {\"-71010\": \"{severity} {valeu}\"}}}}",
         kFormatStatusCatalogPlaceholder,
         "bad.json:2:38: languages > en > statuses > -71010: unknown placeholder {valeu}"},
        {"placeholder: not closed", "{\"languages\": {\"en\": {\"statuses\": {\"1\": \"{code\"}}}}",
         kFormatStatusCatalogPlaceholder,
         "bad.json:1:42: languages > en > statuses > 1: a '{' without its '}' (write {{ for a "
         "brace)"},
        {"placeholder: a lone closing brace",
         "{\"languages\": {\"en\": {\"statuses\": {\"1\": \"a}\"}}}}",
         kFormatStatusCatalogPlaceholder,
         "bad.json:1:43: languages > en > statuses > 1: a '}' without its '{' (write }} for a "
         "brace)"},
        {"placeholder: one the text cannot have",
         "{\"languages\": {\"en\": {\"texts\": {\"missing\": \"{id} missing\"}}}}",
         kFormatStatusCatalogPlaceholder,
         "bad.json:1:45: languages > en > texts > missing: the placeholder {id} has no value "
         "here"},
        {"placeholder: in a string with escapes, the string's place",
         "{\"languages\": {\"en\": {\"statuses\": {\"1\": \"\\u0041 {x}\"}}}}",
         kFormatStatusCatalogPlaceholder,
         "bad.json:1:41: languages > en > statuses > 1: unknown placeholder {x}"},
    };
    for (const tCase& c : cases) {
        // Made anew for each row, so that a row which did change the catalogue could not affect
        // the rows after it.
        tCatalog catalog = loaded(R"({"languages": {"en": {"attributes": {"1": "kept"}}}})");
        // The old text shows that a failed load replaces the error string and does not append to
        // it.
        std::string error = "replaced";
        EXPECT_EQ(catalog.loadText(c.text, "bad.json", error), c.code) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        // Some rows have line breaks in the quoted text or key. They must appear as the two
        // characters \n, so that the message stays one line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
        EXPECT_EQ(catalog.language("en").attributeName(1), "kept") << c.name;
        // Many rows hold valid parts before the error, and the one with too many languages holds
        // 65535 of them. A count of 1 shows that none of these were taken over.
        EXPECT_EQ(catalog.languageCount(), 1u) << c.name;
    }
}

TEST(Catalog, ColumnsCountCharactersNotBytes) {
    tCatalog catalog;
    std::string error;
    // The a with diaeresis is two bytes but one column. Counted in characters the 1 is at column
    // 63, and counted in bytes it would be at 64.
    EXPECT_EQ(
        catalog.loadText("{\"languages\": {\"en\": {\"texts\": {\"device\": \"Ger\xC3\xA4t\", "
                         "\"noValue\": 1}}}}",
                         "bad.json", error),
        kFormatStatusCatalogType);
    EXPECT_EQ(error, "bad.json:1:63: languages > en > texts > noValue: a string is expected, not "
                     "a number");
}

TEST(Catalog, LoadsFromAFileAndNamesAFileThatCannotBeRead) {
    const char* path = "formatCatalogTest.json";
    std::FILE* file = std::fopen(path, "wb");
    // ASSERT, because the writes below need an open file.
    ASSERT_NE(file, nullptr);
    std::fputs(kExampleCatalog, file);
    // Closing writes out what stdio still buffers, so it has to come before the load reads the
    // file by its name.
    std::fclose(file);
    tCatalog catalog;
    std::string error;
    // EXPECT and not ASSERT, so that a failed load still gets to the line that removes the file.
    EXPECT_EQ(catalog.loadFile(path, error), 0) << error;
    // The example catalogue has only "en" and "de", so the Austrian tag is answered from the
    // German table.
    EXPECT_EQ(catalog.language("de-AT").attributeName(505), "Physischer Kanal");
    std::remove(path);

    // The same catalogue is used for all the failing loads, so that the last check can show its
    // two languages are still there.
    EXPECT_EQ(catalog.loadFile("no/such/catalog.json", error), kFormatStatusCatalogUnreadable);
    // rfind with position 0 can match only at the start, so this tests that the line begins with
    // the file's name. The reason after it is not compared.
    EXPECT_EQ(error.rfind("no/such/catalog.json: ", 0), 0u) << error;
    // A null path has a code of its own, apart from that of a file that cannot be read.
    EXPECT_EQ(catalog.loadFile(nullptr, error), kFormatStatusNullParameter);
    // A folder: it opens on POSIX systems and fails when read; elsewhere it does not open.
    EXPECT_EQ(catalog.loadFile(".", error), kFormatStatusCatalogUnreadable);
#if !defined(_WIN32)
    EXPECT_EQ(error, ".: the file cannot be read") << error;
#endif
    EXPECT_EQ(catalog.languageCount(), 2u) << "a failed load keeps what was loaded";
}

TEST(Catalog, AnEmptyCatalogueAndMovesKeepLookupsWorking) {
    // An empty object is a valid catalogue: "languages" may be left out, and the result has no
    // languages.
    tCatalog empty = loaded("{}");
    EXPECT_EQ(empty.languageCount(), 0u);
    EXPECT_EQ(empty.language("de").tag(), "");
    tCatalog moved = loaded(R"({"languages": {"en": {"usages": {"43": "Attribute"}}}})");
    tCatalog target(std::move(moved));
    // Reading the moved-from catalogue is intended: the test holds the class to leaving it empty,
    // and not merely in some unspecified state.
    EXPECT_EQ(moved.languageCount(), 0u);
    EXPECT_EQ(target.language("en").usageLabel(43), "Attribute");
    // Assigns over a catalogue that was loaded before. The language is asked for again after each
    // move, and none obtained earlier is used across one.
    empty = std::move(target);
    EXPECT_EQ(empty.language("en").usageLabel(43), "Attribute");
}

} // namespace
