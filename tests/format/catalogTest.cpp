// Message catalogues: loading, the language chain, fallbacks to numbers, and each kind of
// malformed catalogue ending in one error line with its place that changes nothing.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "braxen/format/catalog.h"
#include "braxen/format/formatCodes.h"
#include "exampleCatalog.h"
#include "formatTestSupport.h"

namespace {

using namespace nBRAXENFORMAT100;
using nFORMATTEST::exampleCatalog;

// Parses a catalogue that has to be good. The checks are EXPECT, so a failed load is reported with
// its error line and the test still goes on; a successful load must leave the error string empty.
tCatalog loaded(std::string_view text) {
    tCatalog catalog;
    std::string error;
    EXPECT_EQ(catalog.loadText(text, "test.json", error), 0) << error;
    EXPECT_EQ(error, "");
    return catalog;
}

TEST(Catalog, TheExampleCatalogueHasTheDriversWordsInTwoLanguages) {
    const tCatalog& catalog = exampleCatalog();
    ASSERT_EQ(catalog.languageCount(), 2u);
    EXPECT_EQ(catalog.languageTag(0), "en");
    EXPECT_EQ(catalog.languageTag(1), "de");
    const tLanguage en = catalog.language("en");
    EXPECT_EQ(en.attributeName(501), "Sampling Rate");
    EXPECT_EQ(en.valueName(502, 601), "Differential");
    EXPECT_EQ(en.usageLabel(83), "Requested value");
    // The lookup hands back the raw template; its placeholders are filled only when a status is
    // formatted.
    EXPECT_EQ(en.statusTemplate(-71010), "{severity} {code} from {component} ({file}:{line})");
    const tLanguage de = catalog.language("de");
    EXPECT_EQ(de.attributeName(501), "Abtastrate");
    EXPECT_EQ(de.valueName(502, 602), "Referenziert");
    EXPECT_EQ(de.usageLabel(1004), "Ger\xC3\xA4t");
}

// Each lookup walks the chain of languages on its own, so one language object can answer from
// three tables: with de-AT, 501 comes from de-AT, 502 from de and 506 from en.
TEST(Catalog, LanguageFallsBackToShorterTagsThenEnglish) {
    const tCatalog catalog = loaded(R"({"languages": {
        "en": {"attributes": {"501": "en 501", "506": "en 506"}},
        "de": {"attributes": {"501": "de 501", "502": "de 502"}},
        "de-AT": {"attributes": {"501": "de-AT 501"}}}})");
    // first is the tag language() settles on, where the chain starts. An empty for502 means that
    // no language in the chain has the number.
    struct tCase {
        const char* tag;
        const char* first;
        const char* for501;
        const char* for502;
        const char* for506;
    };
    // Case and underscores do not matter, and parts are dropped from the end until a language
    // matches: DE-AT-x-private ends at de-AT, de-CH at de. fr-FR and the empty tag match nothing
    // and start at en. As en lacks 502, the answer is then empty; the chain does not turn to de.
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

// Where attributeName() returns empty text for an unknown number, the append functions still write
// something readable and return 0, so a missing word is not an error.
TEST(Catalog, UnknownNumbersFallBackToTheLanguagesTextWithTheNumber) {
    const tLanguage en = exampleCatalog().language("en");
    const tLanguage de = exampleCatalog().language("de");
    const tLanguage none; // no catalogue at all
    struct tCase {
        const tLanguage* language;
        const char* attribute;
        const char* value;
        const char* usage;
    };
    // Attribute 502 has no name for 603, so the number itself is shown. The last row gets its
    // English words without any catalogue.
    const tCase cases[] = {
        {&en, "attribute 999", "value 603", "usage type 1234"},
        {&de, "Attribut 999", "Wert 603", "Verwendung 1234"},
        {&none, "attribute 999", "value 603", "usage type 1234"},
    };
    for (const tCase& c : cases) {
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
    EXPECT_EQ(en.appendValueName(other, 501, 601), 0);
    EXPECT_EQ(other, "value 601");
    EXPECT_EQ(none.tag(), "");
    EXPECT_EQ(none.attributeName(501), "");
}

// 7 is given twice inside one object and once more under EN, which counts as en because case is
// ignored. The second block is merged into the first and does not replace it: 7 ends as third,
// while 8, given only in the first block, is still eight.
TEST(Catalog, ANumberGivenTwiceKeepsTheWordGivenLast) {
    const tCatalog catalog = loaded(R"({"languages": {"en": {"attributes": {"7": "first",
        "8": "eight", "7": "second"}}, "EN": {"attributes": {"7": "third"}}}})");
    EXPECT_EQ(catalog.languageCount(), 1u);
    EXPECT_EQ(catalog.language("en").attributeName(7), "third");
    EXPECT_EQ(catalog.language("en").attributeName(8), "eight");
}

// A catalogue can replace the library's own words as well as add names. The text for an unknown
// attribute is filled with the number asked for, so #{id} with 12 gives #12.
TEST(Catalog, TextsAndStatusTemplatesReplaceTheBuiltInWords) {
    const tCatalog catalog = loaded(R"({"languages": {"en": {
        "texts": {"error": "Failure", "unknownAttribute": "#{id}"},
        "statuses": {"-5": "{{literal}} {severity}: {1}", "-2147483648": "smallest"}}}})");
    const tLanguage en = catalog.language("en");
    std::string name;
    EXPECT_EQ(en.appendAttributeName(name, 12), 0);
    EXPECT_EQ(name, "#12");
    // Doubled braces come back still doubled; they become single ones only when the template is
    // filled.
    EXPECT_EQ(en.statusTemplate(-5), "{{literal}} {severity}: {1}");
    // The smallest 32-bit number is a valid key. It has no positive counterpart in 32 bits, so
    // reading the digits first and negating afterwards would overflow.
    EXPECT_EQ(en.statusTemplate(INT32_MIN), "smallest");
    EXPECT_EQ(en.statusTemplate(5), "");
    // textName gives the key used in the catalogue. builtInText gives the library's own English,
    // which stays Error although this catalogue says Failure.
    EXPECT_EQ(textName(tText::kError), "error");
    EXPECT_EQ(builtInText(tText::kError), "Error");
}

// Each malformed catalogue: its code and its one error line. The catalogue loaded before
// stays as it was.
TEST(Catalog, AMalformedCatalogueGivesOneLineWithItsPlaceAndLoadsNothing) {
    struct tCase {
        const char* name;
        const char* text;
        std::int32_t code;
        const char* error;
    };
    // Lines and columns count from 1, and the place depends on the kind of error. A wrong value is
    // reported where it starts (the 5 at 2:32), a wrong key where the key starts ("12a" at 1:34),
    // and a bad placeholder at its brace inside the string ({valeu} at 2:38). If the string has an
    // escape, the place is its opening quote instead (1:41). The path in the message lists the
    // keys from the outside in.
    const tCase cases[] = {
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
         "U+000A (LF) must be escaped to \\u000A or \\n; last read: '\"a<U+000A>'; expected string "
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
        // Each row starts from a catalogue with one known word, so that a partial load would show.
        // The row with the missing comma, for instance, fails only after a complete en object.
        tCatalog catalog = loaded(R"({"languages": {"en": {"attributes": {"1": "kept"}}}})");
        // Text left from before must be overwritten, not added to.
        std::string error = "replaced";
        EXPECT_EQ(catalog.loadText(c.text, "bad.json", error), c.code) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        // A key or the last text read may itself hold a line break, which has to be shown as an
        // escape or a code for the report to stay on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
        EXPECT_EQ(catalog.language("en").attributeName(1), "kept") << c.name;
        EXPECT_EQ(catalog.languageCount(), 1u) << c.name;
    }
}

// The umlaut in the device text is two bytes in UTF-8 but one character, so the 1 after noValue is
// in column 63; counting bytes would give 64.
TEST(Catalog, ColumnsCountCharactersNotBytes) {
    tCatalog catalog;
    std::string error;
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
    // Binary mode writes the text byte for byte, without the line ending translation that Windows
    // does in text mode.
    std::FILE* file = std::fopen(path, "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(kExampleCatalog, file);
    // Closing flushes the buffered text, which must be in the file before loadFile opens it by
    // name.
    std::fclose(file);
    tCatalog catalog;
    std::string error;
    EXPECT_EQ(catalog.loadFile(path, error), 0) << error;
    // The example has no de-AT, so this lookup also goes through the fallback to de.
    EXPECT_EQ(catalog.language("de-AT").attributeName(505), "Physischer Kanal");
    std::remove(path);

    EXPECT_EQ(catalog.loadFile("no/such/catalog.json", error), kFormatStatusCatalogUnreadable);
    // rfind with position 0 can match only at the start, so this checks that the line begins with
    // the path. The reason after it is not compared.
    EXPECT_EQ(error.rfind("no/such/catalog.json: ", 0), 0u) << error;
    EXPECT_EQ(catalog.loadFile(nullptr, error), kFormatStatusNullParameter);
    EXPECT_EQ(catalog.languageCount(), 2u) << "a failed load keeps what was loaded";
}

// An object without languages is a valid catalogue, and asking it for de gives a language with an
// empty tag, not an error.
TEST(Catalog, AnEmptyCatalogueAndMovesKeepLookupsWorking) {
    tCatalog empty = loaded("{}");
    EXPECT_EQ(empty.languageCount(), 0u);
    EXPECT_EQ(empty.language("de").tag(), "");
    tCatalog moved = loaded(R"({"languages": {"en": {"usages": {"43": "Attribute"}}}})");
    tCatalog target(std::move(moved));
    // The source of a move is left as an empty catalogue that can still be asked; its words went
    // to the target.
    EXPECT_EQ(moved.languageCount(), 0u);
    EXPECT_EQ(target.language("en").usageLabel(43), "Attribute");
    empty = std::move(target);
    EXPECT_EQ(empty.language("en").usageLabel(43), "Attribute");
}

} // namespace
