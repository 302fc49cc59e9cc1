// Golden messages: the example driver's four statuses in both of its catalogue's languages and
// without a catalogue, then descriptions that do not keep the walk's promise, a lone
// surrogate, failed descriptions, templates that name the description's parts, the warnings a
// message passes on, quoted text copied by blocks as it is unit by unit, formatting again into
// a grown string, and running out of memory while a value is copied out of the library's
// containers.
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "braxen/format/formatCodes.h"
#include "braxen/format/formatter.h"
#include "braxen/format/text.h"
#include "formatTestSupport.h"
#include "keel/keelTesting.h"
#include "velkan/velkanStream.h"

namespace {

// Every operator new of this program, counted, so that a test sees what formatting allocates.
std::atomic<std::uint64_t> gNewCalls{0};

} // namespace

// Kept out of line, so that a tool that replaces the allocation functions (valgrind) replaces
// this pair whole, never one half of it.
[[gnu::noinline]] void* operator new(std::size_t size) {
    // Relaxed order is enough: the tests compare only the count itself, and no other memory is
    // published through it.
    gNewCalls.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would pass here for running out of memory, so a request for
    // no bytes asks for one.
    if (void* block = std::malloc(size != 0 ? size : 1)) {
        return block;
    }
    // The plain form may not return null, since its callers use the block unchecked, so failure
    // has to leave as an exception.
    throw std::bad_alloc();
}
// Counted as well, so that an allocation made through std::nothrow does not go unseen. It is
// noexcept and reports failure by returning null. The array forms need no replacement, as the
// standard ones call these.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    gNewCalls.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size != 0 ? size : 1);
}
// Blocks come from malloc in both forms of operator new, so they must go back through free, which
// ignores null.
[[gnu::noinline]] void operator delete(void* block) noexcept {
    std::free(block);
}
// Compilers may call this sized form instead of the one above. Both must be replaced together, or
// a malloc block could reach a foreign operator delete.
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

using namespace nBRAXEN100;
using namespace nBRAXENFORMAT100;
using nFORMATTEST::driverStatus;
using nFORMATTEST::exampleCatalog;
using nFORMATTEST::readForged;
using nFORMATTEST::statusWith;

// What the example's reader printed before the formatting library, in English.
const char* const kEnglish[] = {
    "Error -71010 from exampleDriver (writer.cpp:51)\n"
    "  Attribute: Sampling Rate\n"
    "  Requested value: 2500000\n"
    "  Minimum: 100\n"
    "  Maximum: 2000000\n"
    "  Channel: \"devA/ch0 devA/ch1\"\n"
    "  Device: \"devA\"\n"
    "  Attribute: Input Mode\n"
    "  Requested value: Differential\n"
    "  Supported values: Referenced, Differential\n"
    "  Suggestion: \"Lower the sample rate, or read fewer channels.\"\n",
    "Warning 71020 from exampleDriver (writer.cpp:51)\n"
    "  Attribute: Maximum Value\n"
    "  Requested value: 12.5\n"
    "  Maximum: 10\n"
    "  Range: -10, 10\n"
    "  Channel: \"devA/ch3\"\n",
    "Error -71030 from exampleDriver (writer.cpp:51)\n"
    "  Conflicting attributes:\n"
    "    Minimum Value = 5\n"
    "    Maximum Value = -5\n"
    "    Physical Channel = \"devA/ch2\"\n",
    "Error -71040 from exampleDriver (writer.cpp:51)\n"
    "  Device: {6B29FC40-CA47-1067-B31D-00DD010662DA}\n",
};

// A hex escape takes every hex digit that follows it, so a literal is split where the next letter
// is one: "\x9F" before "erhalb", "\xBC" before "chliche". "\xA4t" needs no split, since t is not
// a hex digit. Quoted driver text such as the suggestion stays English, because a catalogue gives
// words for numbers, not for strings.
const char* const kGerman[] = {
    "Fehler -71010 von exampleDriver (writer.cpp:51): Abtastrate au\xC3\x9F"
    "erhalb des Bereichs\n"
    "  Attribut: Abtastrate\n"
    "  Angeforderter Wert: 2500000\n"
    "  Minimum: 100\n"
    "  Maximum: 2000000\n"
    "  Kanal: \"devA/ch0 devA/ch1\"\n"
    "  Ger\xC3\xA4t: \"devA\"\n"
    "  Attribut: Eingangsmodus\n"
    "  Angeforderter Wert: Differenziell\n"
    "  Unterst\xC3\xBCtzte Werte: Referenziert, Differenziell\n"
    "  Vorschlag: \"Lower the sample rate, or read fewer channels.\"\n",
    "Warnung 71020 von exampleDriver (writer.cpp:51): Spannung begrenzt\n"
    "  Attribut: Maximalwert\n"
    "  Angeforderter Wert: 12.5\n"
    "  Maximum: 10\n"
    "  Bereich: -10, 10\n"
    "  Kanal: \"devA/ch3\"\n",
    "Fehler -71030 von exampleDriver (writer.cpp:51): Attribute widersprechen sich\n"
    "  Widerspr\xC3\xBC"
    "chliche Attribute:\n"
    "    Minimalwert = 5\n"
    "    Maximalwert = -5\n"
    "    Physischer Kanal = \"devA/ch2\"\n",
    "Fehler -71040 von exampleDriver (writer.cpp:51): Ger\xC3\xA4t nicht gefunden\n"
    "  Ger\xC3\xA4t: {6B29FC40-CA47-1067-B31D-00DD010662DA}\n",
};

// Without a catalogue every word is a number.
const char* const kNumbers[] = {
    "Error -71010 from exampleDriver (writer.cpp:51)\n"
    "  usage type 43: attribute 501\n"
    "  usage type 83: 2500000\n"
    "  usage type 1002: 100\n"
    "  usage type 1003: 2000000\n"
    "  usage type 1001: \"devA/ch0 devA/ch1\"\n"
    "  usage type 1004: \"devA\"\n"
    "  usage type 43: attribute 502\n"
    "  usage type 83: value 601\n"
    "  usage type 1006: value 602, value 601\n"
    "  usage type 1005: \"Lower the sample rate, or read fewer channels.\"\n",
    "Warning 71020 from exampleDriver (writer.cpp:51)\n"
    "  usage type 43: attribute 503\n"
    "  usage type 83: 12.5\n"
    "  usage type 1003: 10\n"
    "  usage type 1007: -10, 10\n"
    "  usage type 1001: \"devA/ch3\"\n",
    "Error -71030 from exampleDriver (writer.cpp:51)\n"
    "  Conflicting attributes:\n"
    "    attribute 504 = 5\n"
    "    attribute 503 = -5\n"
    "    attribute 505 = \"devA/ch2\"\n",
    "Error -71040 from exampleDriver (writer.cpp:51)\n"
    "  Device: {6B29FC40-CA47-1067-B31D-00DD010662DA}\n",
};

// Checks the returned status with EXPECT, so a wrong one is reported and the text still comes back
// to be compared as well.
std::string formatted(const nDRAVIK100::tStatus2& status, const tLanguage& language,
                      std::int32_t expectedStatus = 0) {
    // formatStatus appends, so starting from an empty string makes the result the message alone.
    std::string out;
    EXPECT_EQ(formatStatus(status, language, out), expectedStatus);
    return out;
}

// Runs each of the four statuses through three languages. A default-constructed tLanguage stands
// for having no catalogue, and its output has English sentence words around bare numbers.
TEST(FormatStatus, TheExampleStatusesInEachLanguageAndWithoutACatalogue) {
    const tLanguage en = exampleCatalog().language("en");
    const tLanguage deAT = exampleCatalog().language("de-AT");
    for (std::size_t i = 0; i < 4; ++i) {
        const nDRAVIK100::tStatus2 status = driverStatus(i);
        EXPECT_EQ(formatted(status, en), kEnglish[i]);
        EXPECT_EQ(formatted(status, deAT), kGerman[i]);
        EXPECT_EQ(formatted(status, tLanguage()), kNumbers[i]);
    }
}

// The message goes straight after the text already there, with nothing dropped and no separator
// added, so a caller can gather several messages in one string.
TEST(FormatStatus, AppendsToWhatTheStringHolds) {
    std::string out = "before\n";
    EXPECT_EQ(formatStatus(driverStatus(3), exampleCatalog().language("en"), out), 0);
    EXPECT_EQ(out, std::string("before\n") + kEnglish[3]);
}

// formatDescription gives exactly what formatStatus writes after its first line, whether it is
// called with a pointer to the base class or with an object of a concrete class.
TEST(FormatDescription, EachClassGivesTheLinesAfterTheFirst) {
    const tLanguage en = exampleCatalog().language("en");
    for (std::size_t i = 0; i < 4; ++i) {
        const nDRAVIK100::tStatus2 status = driverStatus(i);
        const std::string whole = kEnglish[i];
        // Cuts the first line off at its newline. For status 3 this leaves the single line that
        // begins with "  Device:".
        const std::string lines = whole.substr(whole.find('\n') + 1);
        std::string byPointer;
        EXPECT_EQ(formatDescription(status.getDescription(), en, byPointer), 0);
        EXPECT_EQ(byPointer, lines);
    }
    // Filled directly, without a status around it, and expected to give the same lines as status 1
    // of the driver.
    tGenericStatusDescriptionWithF64 f64;
    nROUNDTRIP::describeVoltageClipped(f64);
    std::string out;
    EXPECT_EQ(formatDescription(f64, en, out), 0);
    EXPECT_EQ(out, std::string(kEnglish[1]).substr(std::string(kEnglish[1]).find('\n') + 1));
    // A description nobody filled holds a GUID of all zeros. It is printed like any other value
    // and is not reported as missing.
    tDeviceGUIDStatusDescription device;
    out.clear();
    EXPECT_EQ(formatDescription(device, en, out), 0);
    EXPECT_EQ(out, "  Device: {00000000-0000-0000-0000-000000000000}\n");
    // A null pointer is an error of the call, not a description without lines, and the string must
    // come back untouched.
    out = "kept";
    EXPECT_EQ(formatDescription(nullptr, en, out), kFormatStatusNullParameter);
    EXPECT_EQ(out, "kept");
}

// The sign of the code picks the word: below zero Error, zero Success, above zero Warning. Without
// a location the line ends right after the number.
TEST(FormatStatus, StatusesWithoutALocation) {
    struct tCase {
        std::int32_t code;
        const char* text;
    };
    const tCase cases[] = {{-5, "Error -5\n"}, {0, "Success 0\n"}, {71020, "Warning 71020\n"}};
    for (const tCase& c : cases) {
        nDRAVIK100::tStatus2 status;
        // Writes only the code into the status, so it gets no component, file or line.
        status.getCodeReference() = c.code;
        EXPECT_EQ(formatted(status, exampleCatalog().language("en")), c.text);
    }
    // A status's own template is for one with a location, which a bare code does not have.
    nDRAVIK100::tStatus2 status;
    status.getCodeReference() = -71040;
    EXPECT_EQ(formatted(status, exampleCatalog().language("de")), "Fehler -71040\n");
}

TEST(FormatStatus, ALocationFromAStreamStaysOneLineOfUtf8) {
    nDRAVIK100::tStatus2 status;
    // The message must stay one line, so the newline in the component comes out as backslash and
    // n, and the tab in the file name as backslash and t. The byte 0xFF cannot occur in UTF-8 and
    // becomes U+FFFD, which is EF BF BD. The folder before the backslash is dropped:
    // "src\x<tab>y.cpp" shows as "x\ty.cpp".
    status._allocateImplementationObject(-1, "drv\n\xFF", "src\\x\ty.cpp", 7, nullptr);
    EXPECT_EQ(formatted(status, tLanguage()), "Error -1 from drv\\n\xEF\xBF\xBD (x\\ty.cpp:7)\n");
}

// Each element claims a number of values of its data type, and the walk hands them out in order
// from one list per type. Where a list runs short, the line says how many are missing, and what no
// element claimed is counted at the end.
TEST(FormatDescription, ElementsThatDoNotMatchTheirValuesAreNotedAndNeverReadPast) {
    tGenericStatusDescription description;
    const auto usage = [](std::int32_t value) { return static_cast<tUsageType>(value); };
    // In turn: attribute 501 takes the only i32; there is no u32 to take; data type 5 is unknown;
    // three u64 are claimed and two are there; the enum element finds no i32 left; there is no
    // f64. The string belongs to no element and gives the last line.
    readForged({.i32 = {501},
                .u64 = {1, 2},
                .strings = {u"left over"},
                .elements = {{usage(43), kDataTypeAttributeName, 1},
                             {usage(83), kDataTypeU32, 1},
                             {usage(1002), 5, 1},
                             {usage(1003), kDataTypeU64, 3},
                             {usage(1006), kDataTypeEnumAttrValue, 0xFFFFFFFFu},
                             {usage(1007), kDataTypeF64, 2}}},
               description);
    std::string out;
    // The mismatch is a warning rather than a refusal: the status reports it while every line is
    // still written.
    EXPECT_EQ(formatDescription(description, exampleCatalog().language("en"), out),
              kFormatStatusDescriptionMismatch);
    // The enum element claims 0xFFFFFFFF values and the note says 4294967296, one more. The sum
    // has to be made in more than 32 bits, or it would wrap to 0 and the element would look
    // complete.
    EXPECT_EQ(out, "  Attribute: Sampling Rate\n"
                   "  Requested value: (1 values missing)\n"
                   "  Minimum: (data type 5 is unknown)\n"
                   "  Maximum: 1, 2 (1 values missing)\n"
                   "  Supported values: (4294967296 values missing)\n"
                   "  Range: (2 values missing)\n"
                   "  (1 values taken by no control element)\n");

    // The same description is walked a second time and gives the same counts, so formatting takes
    // nothing out of it. The notes themselves are words of the catalogue too.
    out.clear();
    EXPECT_EQ(formatDescription(description, exampleCatalog().language("de"), out),
              kFormatStatusDescriptionMismatch);
    EXPECT_EQ(out, "  Attribut: Abtastrate\n"
                   "  Angeforderter Wert: (1 Werte fehlen)\n"
                   "  Minimum: (Datentyp 5 ist unbekannt)\n"
                   "  Maximum: 1, 2 (1 Werte fehlen)\n"
                   "  Unterst\xC3\xBCtzte Werte: (4294967296 Werte fehlen)\n"
                   "  Bereich: (2 Werte fehlen)\n"
                   "  (1 Werte ohne Steuerelement)\n");
}

TEST(FormatDescription, ALoneSurrogateBecomesTheReplacementCharacter) {
    tGenericStatusDescription description;
    // 0xD800 opens a surrogate pair but a quotation mark follows it, and 0xDFFF closes a pair that
    // was never opened. Each becomes one U+FFFD, and the quotation mark between them is still
    // escaped rather than swallowed as half of a pair.
    const char16_t units[] = {u'c', u'h', 0xD800, u'"', 0xDFFF};
    // The length is passed because the array has no terminating zero.
    description.set(nROUNDTRIP::kUsageTypeChannelName, nSTL::wstring(units, 5));
    std::string out;
    // Replacing a unit is not a warning: the result is 0.
    EXPECT_EQ(formatDescription(description, exampleCatalog().language("en"), out), 0);
    EXPECT_EQ(out, "  Channel: \"ch\xEF\xBF\xBD\\\"\xEF\xBF\xBD\"\n");
}

TEST(FormatDescription, AFailedDescriptionIsNotWalked) {
    // Declared first, so it is in place before the description allocates and is destroyed after
    // it.
    const tKeelLeakCheck leaks;
    tGenericStatusDescription description;
    // This value is set without trouble, yet no Minimum line appears below: once a description has
    // failed, even its good parts are not shown.
    description.set(nROUNDTRIP::kUsageTypeMinimum, std::uint32_t{1});
    // Filled before the failing run, so that the injected failure hits the description's own copy
    // of the values and not this vector.
    nSTL::vector<std::uint32_t> many;
    for (std::uint32_t i = 0; i < 1000; ++i) {
        many.push_back(i);
    }
    // Fails the first allocation made inside the lambda. The description records the failure, and
    // the next line makes sure of it, since otherwise the rest would test an ordinary description.
    keelRunFailingAt(1, [&] { description.set(nROUNDTRIP::kUsageTypeMaximum, many); });
    ASSERT_EQ(description.isValid(), 0u);
    std::string out;
    EXPECT_EQ(formatDescription(description, exampleCatalog().language("en"), out),
              kFormatStatusDescriptionInvalid);
    // A single note stands in place of all the lines.
    EXPECT_EQ(out, "  (the description is not valid)\n");
}

// Two pairs without a value (flag 0), as a stream may carry them.
void readPairsWithoutValues(tConflictingAttributesStatusDescription& description) {
    nVELKAN100::tMemoryObjectWriter writer;
    // One status goes through all the writes and the read, and is looked at once at the end.
    std::int32_t status = 0;
    // The layout is the number of pairs, then for each pair its attribute number and a value flag,
    // then a status. With flag 0 no value follows, so the next attribute number comes at once.
    writer.writeU32(2, status);
    writer.writeI32(nROUNDTRIP::kAttributeMinimumVoltage, status);
    writer.writeU32(0, status);
    writer.writeI32(nROUNDTRIP::kAttributeChannelName, status);
    writer.writeU32(0, status);
    nDRAVIK100::tStatus2().writeExternal(writer, status);
    nVELKAN100::tMemoryObjectReader reader(writer.data(), writer.bytes().size());
    description.readExternal(reader, status);
    // ASSERT_EQ returns only from this function, which has to return void for it. The calling test
    // goes on after a failure here.
    ASSERT_EQ(status, 0);
}

TEST(FormatDescription, APairWithoutAValue) {
    tConflictingAttributesStatusDescription description;
    readPairsWithoutValues(description);
    std::string out;
    // Both pairs are still listed by name, with a note where the value would be, and the status
    // warns of it.
    EXPECT_EQ(formatDescription(description, exampleCatalog().language("de"), out),
              kFormatStatusValueMissing);
    EXPECT_EQ(out, "  Widerspr\xC3\xBC"
                   "chliche Attribute:\n"
                   "    Minimalwert = (kein Wert)\n"
                   "    Physischer Kanal = (kein Wert)\n");
    // Given no value, appendVariantValue reports it and appends nothing, so the words "(kein
    // Wert)" above are written by the walk over the pairs.
    std::string value = "kept";
    EXPECT_EQ(appendVariantValue(value, nullptr), kFormatStatusValueMissing);
    EXPECT_EQ(value, "kept");
}

// Each word from the first table of the language's chain that gives it: the tag's own, a
// shorter tag's (whose numbers lie far apart), then English; a word no table gives, by number.
TEST(FormatDescription, EachWordComesFromTheFirstTableOfTheChainThatGivesIt) {
    // The chain for de-AT is de-AT, de, en. Usage 43 is found only in en, 83 in de-AT before en,
    // and 1002 in de before en. Value 601 comes from en and 602 from de, though both belong to
    // attribute 502, so the choice is made for each word and not for a whole table.
    tCatalog catalog;
    std::string error;
    ASSERT_EQ(catalog.loadText(R"({"languages": {
        "en": {"usages": {"43": "en 43", "83": "en 83", "1002": "en 1002"},
               "values": {"502": {"601": "en 601", "602": "en 602"}}},
        "de": {"usages": {"1002": "de 1002", "2000000000": "de far"},
               "attributes": {"502": "de 502"}, "values": {"502": {"602": "de 602"}}},
        "de-AT": {"usages": {"83": "de-AT 83"}, "attributes": {"501": "de-AT 501"}}}})",
                               "chained.json", error),
              0)
        << error;
    tGenericStatusDescription description;
    const auto usage = [](std::int32_t value) { return static_cast<tUsageType>(value); };
    // One call makes two elements: usage 43 holding the attribute's number and usage 83 holding
    // its value, the first two lines of the result.
    description.setAttributeAndCorrespondingValue(501, std::uint32_t{5});
    // Attribute 502 only says whose value names to look up. Its own name, "de 502", must not
    // appear. No table names 603, so it is printed as "value 603".
    description.setWithEnumAttrValue(usage(1002), 502, nSTL::vector<std::int32_t>{601, 602, 603});
    description.set(usage(2000000000), std::uint32_t{7});
    description.set(usage(1003), std::uint32_t{8});
    // Usage 1003 has no name in any of the three tables and falls back to its number, without a
    // warning.
    std::string out;
    ASSERT_EQ(formatDescription(description, catalog.language("de-AT"), out), 0);
    EXPECT_EQ(out, "  en 43: de-AT 501\n"
                   "  de-AT 83: 5\n"
                   "  de 1002: en 601, de 602, value 603\n"
                   "  de far: 7\n"
                   "  usage type 1003: 8\n");
}

TEST(FormatStatus, TemplatesNameTheDescriptionsParts) {
    // {attribute} and {value} give the first attribute and its value, and {n} gives the nth part,
    // counted from 1. A number past the last part gives nothing, and doubled braces give one
    // literal brace.
    tCatalog catalog;
    std::string error;
    ASSERT_EQ(catalog.loadText(R"({"languages": {"en": {
        "attributes": {"501": "Sampling Rate", "504": "Minimum Value", "503": "Maximum Value"},
        "statuses": {
          "-71010": "{attribute} {value} is out of range ({3} to {4}); channel {5}{99}",
          "-71030": "{attribute} = {value} conflicts with {2}",
          "-71040": "device {1} not found, {{{attribute}}}"}}}})",
                               "parts.json", error),
              0)
        << error;
    const tLanguage en = catalog.language("en");
    // The parts of status 0 are attribute, requested value, minimum, maximum and channel, so {3}
    // is 100, {4} is 2000000 and {5} the quoted channel. {99} names no part and leaves no trace.
    const std::string sampleRate = formatted(driverStatus(0), en);
    EXPECT_EQ(sampleRate.substr(0, sampleRate.find('\n')),
              "Sampling Rate 2500000 is out of range (100 to 2000000); channel \"devA/ch0 "
              "devA/ch1\"");
    // Naming parts in the first line does not take them out of the lines below. These equal the
    // numbered ones except for attribute 501, which this catalogue names: the replaced 28
    // characters are "usage type 43: attribute 501", after the indent of 2.
    EXPECT_EQ(sampleRate.substr(sampleRate.find('\n') + 1),
              std::string(kNumbers[0])
                  .substr(std::string(kNumbers[0]).find('\n') + 1)
                  .replace(2, 28, "usage type 43: Sampling Rate"));
    // For conflicting attributes a part is a whole pair, so {2} gives "Maximum Value = -5", while
    // {attribute} and {value} split the first pair. Attribute 505 has no name here and keeps its
    // number.
    EXPECT_EQ(formatted(driverStatus(2), en),
              "Minimum Value = 5 conflicts with Maximum Value = -5\n"
              "  Conflicting attributes:\n"
              "    Minimum Value = 5\n"
              "    Maximum Value = -5\n"
              "    attribute 505 = \"devA/ch2\"\n");
    // A device description has no attribute. "{{{attribute}}}" is therefore an opening brace,
    // nothing, and a closing brace.
    EXPECT_EQ(formatted(driverStatus(3), en),
              "device {6B29FC40-CA47-1067-B31D-00DD010662DA} not found, {}\n"
              "  Device: {6B29FC40-CA47-1067-B31D-00DD010662DA}\n");
}

// A catalogue whose English table gives every one of `codes` the first line `line`.
tCatalog catalogWithFirstLine(std::initializer_list<std::int32_t> codes, const std::string& line) {
    // Both arguments go into the JSON unescaped, so `line` may hold no quotation mark, backslash
    // or control character.
    std::string json = R"({"languages": {"en": {"statuses": {)";
    const char* separator = "";
    for (const std::int32_t code : codes) {
        // For the code -1 and the line "x" this adds "-1": "x", with both in quotation marks,
        // since JSON keys are strings. The separator is empty before the first entry only.
        json += separator + ("\"" + std::to_string(code) + "\": \"" + line + "\"");
        separator = ", ";
    }
    // Closes, from the inside, the statuses, the language, the languages and the document.
    json += "}}}}";
    tCatalog catalog;
    std::string error;
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_EQ(catalog.loadText(json, "lines.json", error), 0) << error;
    return catalog;
}

// The array behind the list lives as long as the list itself, here until the program ends, so the
// tests can hand it on freely.
const std::initializer_list<std::int32_t> kDriverCodes = {-71010, 71020, -71030, -71040};

// The built-in first line is written without going through its template; the same text given
// as a catalogue's "status" template goes through it. Both give the same message.
TEST(FormatStatus, TheBuiltInFirstLineIsItsTemplatesText) {
    tCatalog catalog;
    std::string error;
    // The built-in text is pasted between JSON quotation marks as it is, which works as long as it
    // holds nothing that JSON would need escaped.
    ASSERT_EQ(catalog.loadText(R"({"languages": {"en": {"texts": {"status": ")" +
                                   std::string(builtInText(tText::kStatus)) + "\"}}}}",
                               "status.json", error),
              0)
        << error;
    const tLanguage templated = catalog.language("en");
    std::vector<nDRAVIK100::tStatus2> statuses;
    for (std::size_t i = 0; i < 4; ++i) {
        statuses.push_back(driverStatus(i));
    }
    // One code for each of the words Success, Warning and Error, with no description.
    for (const std::int32_t code : {0, 7, -7}) {
        statuses.push_back(statusWith(code, nullptr));
    }
    // Text that has to be escaped or replaced must come out alike by both routes.
    nDRAVIK100::tStatus2 oddLocation;
    oddLocation._allocateImplementationObject(-1, "drv\n\xFF", "src\\x\ty.cpp", 7, nullptr);
    statuses.push_back(oddLocation);
    // Null for the component and for the file is the edge case of a location that was given but is
    // empty.
    nDRAVIK100::tStatus2 noComponent;
    noComponent._allocateImplementationObject(-2, nullptr, nullptr, 0, nullptr);
    statuses.push_back(noComponent);
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        std::string straight;
        std::string viaTemplate;
        // Compares the returned statuses too, so both routes have to agree on warnings and not
        // just on the text.
        EXPECT_EQ(formatStatus(statuses[i], tLanguage(), straight),
                  formatStatus(statuses[i], templated, viaTemplate))
            << i;
        EXPECT_EQ(straight, viaTemplate) << i;
    }
}

// Only {value} named: the value still comes, though the line names no attribute or part.
TEST(FormatStatus, AFirstLineThatNamesOnlyTheValue) {
    const tCatalog catalog = catalogWithFirstLine(kDriverCodes, "value {value}.");
    // Status 2 gives the value of its first pair, 5. Status 3 holds only a GUID and no attribute
    // with a value, so {value} is empty and just the full stop is left.
    const char* const firstLines[] = {"value 2500000.", "value 12.5.", "value 5.", "value ."};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string text = formatted(driverStatus(i), catalog.language("en"));
        EXPECT_EQ(text.substr(0, text.find('\n')), firstLines[i]) << i;
        // This catalogue has status lines only, so everything after the first line is the same as
        // without a catalogue.
        EXPECT_EQ(text.substr(text.find('\n')),
                  std::string(kNumbers[i]).substr(std::string(kNumbers[i]).find('\n')))
            << i;
    }
}

TEST(FormatStatus, EachGUIDElementShowsItsOwnGUID) {
    tGenericStatusDescription description;
    const tUsageType device = nROUNDTRIP::kUsageTypeDevice;
    // The first element takes one GUID and the second the next two, so the position in the list
    // must move on from element to element. If it started over, {2} would begin with the GUID of
    // ones.
    readForged({.guids = {{0x11111111u, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}},
                          {0xAAAAAAAAu, 0xBBBB, 0xCCCC, {9, 10, 11, 12, 13, 14, 15, 16}},
                          {0x01234567u, 0x89AB, 0xCDEF, {17, 18, 19, 20, 21, 22, 23, 24}}},
                .elements = {{device, kDataTypeGUID, 1}, {device, kDataTypeGUID, 2}}},
               description);
    // A part with several values gives them all, joined by a comma and a space. The eight last
    // bytes print as two, a dash and six, and leading zeros stay, as in 01234567.
    const tCatalog catalog = catalogWithFirstLine({-1}, "first {1}, then {2}");
    EXPECT_EQ(formatted(statusWith(-1, &description), catalog.language("en")),
              "first {11111111-2222-3333-0102-030405060708}, then "
              "{AAAAAAAA-BBBB-CCCC-090A-0B0C0D0E0F10}, {01234567-89AB-CDEF-1112-131415161718}\n"
              "  usage type 1004: {11111111-2222-3333-0102-030405060708}\n"
              "  usage type 1004: {AAAAAAAA-BBBB-CCCC-090A-0B0C0D0E0F10}, "
              "{01234567-89AB-CDEF-1112-131415161718}\n");
}

// A message passes on the warning of its description's lines, whether its first line names
// parts of the description or not.
TEST(FormatStatus, PassesOnTheDescriptionsWarningWhateverTheFirstLineNames) {
    tGenericStatusDescription mismatched;
    // One u32 is there and the element claims two, so one is missing.
    readForged({.u32 = {1}, .elements = {{static_cast<tUsageType>(1002), kDataTypeU32, 2}}},
               mismatched);
    tConflictingAttributesStatusDescription withoutValues;
    readPairsWithoutValues(withoutValues);
    tGenericStatusDescription failed;
    nSTL::vector<std::uint32_t> many;
    for (std::uint32_t i = 0; i < 1000; ++i) {
        many.push_back(i);
    }
    // Makes the description invalid by failing its copy of the values, and the check after it
    // confirms that this happened.
    keelRunFailingAt(1, [&] { failed.set(nROUNDTRIP::kUsageTypeMaximum, many); });
    ASSERT_EQ(failed.isValid(), 0u);
    struct tCase {
        const char* name;
        const nDRAVIK100::iStatus2Description* description;
        std::int32_t warning;
    };
    const tCase cases[] = {
        {"mismatched", &mismatched, kFormatStatusDescriptionMismatch},
        {"a pair without a value", &withoutValues, kFormatStatusValueMissing},
        {"failed", &failed, kFormatStatusDescriptionInvalid},
    };
    // From a line that uses nothing of the description to one that names two parts. The empty one
    // matters because its warning can come only from the lines below.
    const char* const firstLines[] = {"", "{1}", "{attribute}", "{value}", "{attribute} {2}"};
    for (const tCase& c : cases) {
        // The expected lines and warning come from formatting the description on its own. The
        // catalogues below add nothing but a first line, so what follows that line must be equal.
        std::string lines;
        EXPECT_EQ(formatDescription(c.description, tLanguage(), lines), c.warning) << c.name;
        for (const char* line : firstLines) {
            const std::int32_t code = -71099;
            const tCatalog catalog = catalogWithFirstLine({code}, line);
            const nDRAVIK100::tStatus2 status = statusWith(code, c.description);
            std::string out;
            EXPECT_EQ(formatStatus(status, catalog.language("en"), out), c.warning)
                << c.name << ", first line " << line;
            EXPECT_EQ(out.substr(out.find('\n') + 1), lines) << c.name << ", first line " << line;
        }
    }
}

// Quoted text is copied by blocks of units while they are plain ASCII, the last units of a
// run as a block that overlaps the one before, and unit by unit after that: every unit, at
// every place of runs of one block, of a block and a part, and of two blocks and a part, comes
// out as it does alone, where no block is read.
TEST(FormatStatus, QuotedTextReadByBlocksIsQuotedAsUnitByUnit) {
    // The counter is wider than the unit it counts: 16 bits would wrap from 0xFFFF to 0 and the
    // loop would never end. Surrogates are included, each of them alone and therefore replaced.
    for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
        std::string alone;
        ASSERT_EQ(appendQuoted(alone, std::u16string(1, static_cast<char16_t>(unit))), 0);
        // Drops the two enclosing quotation marks and keeps what the unit turns into, which may be
        // longer than one character.
        const std::string inner = alone.substr(1, alone.size() - 2);
        // A block is 8 units: 8 is one block, 11 a block and 3 more, 19 two blocks and 3 more.
        // Each unit is tried at all 38 places, about 2.5 million strings in all.
        for (const std::size_t length : {8, 11, 19}) {
            for (std::size_t at = 0; at < length; ++at) {
                std::u16string units(length, u'a');
                units[at] = static_cast<char16_t>(unit);
                std::string quoted;
                ASSERT_EQ(appendQuoted(quoted, units), 0);
                // For a quotation mark at place 2 of 8 this expects two a, the escaped mark and
                // five a. ASSERT stops at the first difference instead of reporting a wrong unit
                // many times over.
                ASSERT_EQ(quoted, '"' + std::string(at, 'a') + inner +
                                      std::string(length - at - 1, 'a') + '"')
                    << unit << " at " << at << " of " << length;
            }
        }
    }
}

// Formatting again into a string that has grown allocates nothing through operator new,
// whatever the first line names; the only allocations are KEEL's copies of wide-string values
// out of conflicting-attributes pairs (one for the example's conflict).
TEST(FormatStatus, FormattingAgainIntoAGrownStringAllocatesNothing) {
    // Builds "{1} {2} ... {999} ", far more parts than a status has, so lookups past the last part
    // are covered as well.
    std::string allParts;
    for (int n = 1; n <= 999; ++n) {
        allParts += "{" + std::to_string(n) + "} ";
    }
    const tCatalog attributeAndValue = catalogWithFirstLine(kDriverCodes, "{attribute} = {value}");
    const tCatalog everyPart = catalogWithFirstLine(kDriverCodes, allParts);
    struct tCase {
        const char* name;
        const tCatalog& catalog;
    };
    const tCase cases[] = {
        {"the example's catalogue", exampleCatalog()},
        {"{attribute} = {value}", attributeAndValue},
        {"{1} to {999}", everyPart},
    };
    // By status: only the conflict, status 2, carries a wide string inside a pair, the physical
    // channel.
    const std::uint64_t keelCopies[] = {0, 0, 1, 0};
    for (const tCase& c : cases) {
        const tLanguage language = c.catalog.language("en");
        for (std::size_t i = 0; i < 4; ++i) {
            const nDRAVIK100::tStatus2 status = driverStatus(i);
            std::string out;
            // The first call has to grow the empty string, so the count must rise here. That
            // proves the counter sees the library's allocations, without which a difference of 0
            // further down would say nothing.
            const std::uint64_t growing = gNewCalls.load();
            ASSERT_EQ(formatStatus(status, language, out), 0);
            if (gNewCalls.load() == growing) {
                // Growing the string was not counted: the library's operator new is not this
                // program's (a DLL's own, or valgrind's in its place).
                GTEST_SKIP() << "this program's operator new does not reach the library here";
            }
            // This copy allocates, so it is made before the counts are read.
            const std::string first = out;
            // clear() empties the string and keeps its capacity, which is what the second call
            // relies on.
            out.clear();
            // Both counts are read directly before the call, so that the differences below belong
            // to formatting alone.
            const std::uint64_t news = gNewCalls.load();
            const std::uint64_t keels = keelAllocationCalls();
            EXPECT_EQ(formatStatus(status, language, out), 0);
            EXPECT_EQ(gNewCalls.load() - news, 0u) << c.name << ", status " << i;
            EXPECT_EQ(keelAllocationCalls() - keels, keelCopies[i]) << c.name << ", status " << i;
            EXPECT_EQ(out, first) << c.name << ", status " << i;
        }
    }
}

// The only allocations from KEEL's allocator while formatting are the copies of wide strings
// out of conflicting-attributes values. Each one that fails fails the whole message, leaves
// the caller's text as it was, and leaks nothing.
TEST(FormatStatus, OutOfMemoryWhileAValueIsCopiedOut) {
    const tKeelLeakCheck leaks;
    const tLanguage en = exampleCatalog().language("en");
    // The sweep passes n, the number of the allocation that is to fail in this round.
    const std::uint64_t fired = keelSweepAllocationFailures([&](std::uint64_t n) {
        // Built outside the failing run, so that its own allocations succeed. Status 2 is the one
        // whose message copies a wide string.
        const nDRAVIK100::tStatus2 status = driverStatus(2);
        std::string out = "before\n";
        // Comparing the number of injected failures tells whether the run got as far as its nth
        // allocation. If it did not, nothing failed and the message must be complete.
        const std::uint64_t before = keelInjectedFailures();
        const std::int32_t result =
            keelRunFailingAt(n, [&] { return formatStatus(status, en, out); });
        if (keelInjectedFailures() != before) {
            EXPECT_EQ(result, kFormatStatusOutOfMemory);
            // What formatting had already appended is taken back, so the caller never sees half a
            // message.
            EXPECT_EQ(out, "before\n");
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(out, std::string("before\n") + kEnglish[2]);
        }
    });
    // Without this the test would also pass if no failure had ever been injected.
    EXPECT_GE(fired, 1u);
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

} // namespace
