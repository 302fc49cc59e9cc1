// The message catalogue: the words a formatter puts into text, per language. For each
// language it holds a message template per status code, a name per attribute ID, a name per
// enumerated value of an attribute, a label per usage type, and the formatter's own words
// (severities, notes). It is loaded from a JSON file (docs/formatting.md gives the format);
// a catalogue that does not load leaves one error line and changes nothing.
//
// A tLanguage is what lookups go through: the tables of one language tag and its fallbacks,
// "de-AT", then "de", then "en". A word none of them has falls back to a text of its number
// ("attribute 501"), so that every status formats, with a catalogue or without one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "braxen/format/formatExport.h"

namespace nBRAXENFORMAT100 {

namespace nDETAIL {
struct tCatalogData;
struct tLanguageAccess;
} // namespace nDETAIL

// The formatter's own words, each a template (its placeholders in docs/formatting.md). A
// catalogue names them in its "texts" member by the names in the comments; the built-in
// English words stand in for every one a language does not give.
enum class tText : std::uint8_t {
    kError,              // "error": the severity of a negative code, "Error"
    kWarning,            // "warning": "Warning"
    kSuccess,            // "success": "Success"
    kStatus,             // "status": the first line of a status with a location
    kStatusNoLocation,   // "statusWithoutLocation": the first line of one without
    kUnknownUsage,       // "unknownUsage": "usage type {id}"
    kUnknownAttribute,   // "unknownAttribute": "attribute {id}"
    kUnknownValue,       // "unknownValue": "value {id}"
    kUnknownDataType,    // "unknownDataType": "(data type {id} is unknown)"
    kMissing,            // "missing": "({count} values missing)"
    kLeftover,           // "leftover": "({count} values taken by no control element)"
    kConflicting,        // "conflicting": "Conflicting attributes:"
    kNoValue,            // "noValue": "(no value)"
    kDevice,             // "device": "Device"
    kUnknownDescription, // "unknownDescription": "(a description this formatter does not know)"
    kInvalidDescription, // "invalidDescription": "(the description is not valid)"
};
// How many texts there are (the enumerators of tText).
inline constexpr std::size_t kTextCount = 16;

// The name of a text in a catalogue's "texts" member ("error", ...), and its built-in English
// template.
BRAXEN_FORMAT_API std::string_view textName(tText text) noexcept;
BRAXEN_FORMAT_API std::string_view builtInText(tText text) noexcept;

// The words of one language and its fallbacks. Cheap to copy; valid while the catalogue it
// came from lives and is not loaded again. Lookups only read, so any number of threads may
// format with one catalogue at once while none loads it. A default-constructed one has no tables:
// every lookup falls back to the built-in words and the numbers.
class BRAXEN_FORMAT_API tLanguage {
public:
    tLanguage() noexcept = default;

    // The tag of the first table of the chain that the catalogue holds ("de" for "de-AT" when
    // it has "de" but not "de-AT"); empty when it holds none of them.
    std::string_view tag() const noexcept;

    // The first word that a table of the chain holds; empty when none holds one.
    std::string_view statusTemplate(std::int32_t code) const noexcept;
    std::string_view attributeName(std::int32_t attributeID) const noexcept;
    std::string_view valueName(std::int32_t attributeID, std::int32_t value) const noexcept;
    std::string_view usageLabel(std::int32_t usage) const noexcept;

    // Appends the word, or the fallback text with its number ("attribute 501", from the
    // language's unknownAttribute text). 0, or kFormatStatusOutOfMemory with `out` as it was.
    std::int32_t appendAttributeName(std::string& out, std::int32_t attributeID) const noexcept;
    std::int32_t appendValueName(std::string& out, std::int32_t attributeID,
                                 std::int32_t value) const noexcept;
    std::int32_t appendUsageLabel(std::string& out, std::int32_t usage) const noexcept;

private:
    friend class tCatalog;
    friend struct nDETAIL::tLanguageAccess;

    const nDETAIL::tCatalogData* _catalog = nullptr;
    // The first table of the chain, which goes on through each table's next; UINT16_MAX for
    // none.
    std::uint16_t _first = UINT16_MAX;
};

// The words and templates of every language a catalogue file holds, loaded once and then read
// by any number of threads at once.
class BRAXEN_FORMAT_API tCatalog {
public:
    // An empty catalogue: every language falls back to the built-in words and the numbers.
    tCatalog() noexcept = default;
    ~tCatalog();
    tCatalog(tCatalog&& other) noexcept;
    tCatalog& operator=(tCatalog&& other) noexcept;
    tCatalog(const tCatalog&) = delete;
    tCatalog& operator=(const tCatalog&) = delete;

    // Replaces the contents with the catalogue in the JSON file at `path` (UTF-8). Answers 0,
    // or one of the kFormatStatusCatalog... codes or kFormatStatusOutOfMemory with `error`
    // set to one short line, "<path>:<line>:<column>: <what is wrong>", and the catalogue as it
    // was. Without memory for that line, a shorter one (docs/formatting.md), never none.
    std::int32_t loadFile(const char* path, std::string& error) noexcept;
    // The same from text in memory; `fileName` is the name the error line shows.
    std::int32_t loadText(std::string_view json, std::string_view fileName,
                          std::string& error) noexcept;

    // The words of `tag` ("de-AT", "de_AT" and "de-at" alike) and its fallbacks: the tag, each
    // shorter tag made by dropping its last "-" part, then "en", however many parts the tag has.
    // An empty tag gives "en".
    tLanguage language(std::string_view tag) const noexcept;

    // The number of languages loaded, and the tag of each, as the catalogue writes it.
    std::size_t languageCount() const noexcept;
    std::string_view languageTag(std::size_t i) const noexcept;

private:
    nDETAIL::tCatalogData* _data = nullptr;
};

} // namespace nBRAXENFORMAT100
