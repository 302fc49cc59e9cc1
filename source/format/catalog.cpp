/*
 * Finds the words and message templates of a language and falls back in steps when one is absent.
 * A language tag is resolved to the longest matching table, and from there each lookup follows the
 * tables' links towards English. Texts named by tText end at the built-in ones, while names and
 * labels end at a text that shows the number. Before lookups, the word tables have to be sealed
 * and byKey sorted, and linkChains needs that order too because it searches through findTable. A
 * tLanguage only points into the data its catalogue owns, so it must not be used after that data
 * is deleted.
 */
#include "braxen/format/catalog.h"

#include <algorithm>

#include "_catalogData.h"
#include "_guarded.h"
#include "braxen/format/formatCodes.h"
#include "braxen/format/text.h"

namespace nBRAXENFORMAT100 {
namespace nDETAIL {
namespace {

// One row for each tText: the name textNamed matches, the text used when no table of the chain has
// one, and the placeholders it may use. Rows are found by the enum's value, so their order must
// follow tText.
struct tTextInfo {
    std::string_view name;
    std::string_view builtIn;
    tPlaceholderSet placeholders;
};

constexpr tPlaceholderSet kId = placeholderBit(tPlaceholder::kId);
constexpr tPlaceholderSet kCount = placeholderBit(tPlaceholder::kCount);

// By tText.
constexpr tTextInfo kTexts[kTextCount] = {
    {"error", "Error", 0},
    {"warning", "Warning", 0},
    {"success", "Success", 0},
    {"status", "{severity} {code} from {component} ({file}:{line})", kStatusPlaceholders},
    {"statusWithoutLocation", "{severity} {code}", kStatusPlaceholders},
    {"unknownUsage", "usage type {id}", kId},
    {"unknownAttribute", "attribute {id}", kId},
    {"unknownValue", "value {id}", kId},
    {"unknownDataType", "(data type {id} is unknown)", kId},
    {"missing", "({count} values missing)", kCount},
    {"leftover", "({count} values taken by no control element)", kCount},
    {"conflicting", "Conflicting attributes:", 0},
    {"noValue", "(no value)", 0},
    {"device", "Device", 0},
    {"unknownDescription", "(a description this formatter does not know)", 0},
    {"invalidDescription", "(the description is not valid)", 0},
};

// Folds ASCII only, independent of the locale. Stored keys and searched tags both pass through it,
// so "de_AT" and "de-at" meet as the same key.
char tagChar(char c) noexcept {
    return c == '_' ? '-' : (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether a key comes before a tag read as a key, byte by byte as std::string orders keys.
bool keyBefore(std::string_view key, std::string_view tag) noexcept {
    // The tag is folded while it is compared, so a search needs no allocated copy. The bytes are
    // compared unsigned because std::string orders them so; a signed compare would disagree with
    // the sorted keys on bytes above 127.
    const std::size_t common = std::min(key.size(), tag.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto k = static_cast<unsigned char>(key[i]);
        const auto t = static_cast<unsigned char>(tagChar(tag[i]));
        if (k != t) {
            return k < t;
        }
    }
    return key.size() < tag.size();
}

// The sizes are compared first, which keeps std::equal from reading past a shorter tag.
bool sameTag(std::string_view key, std::string_view tag) noexcept {
    return key.size() == tag.size() && std::equal(key.begin(), key.end(), tag.begin(),
                                                  [](char k, char t) { return k == tagChar(t); });
}

// The word of the first table of the chain that has one.
template <class Find>
const std::string* firstWord(const tLanguage& language, Find&& find) noexcept {
    return tLanguageAccess::first(language, find);
}

// Appends a word, or the language's fallback text with the number.
std::int32_t appendWordOr(std::string& out, std::string_view word, const tLanguage& language,
                          tText fallback, std::int64_t number) noexcept {
    // An empty word counts as none. With the built-in text, attribute 7 without a name becomes
    // "attribute 7".
    return guarded(out, [&] {
        if (!word.empty()) {
            out += word;
            return;
        }
        appendNumberText(out, language, fallback, tPlaceholder::kId, integerText(number).view());
    });
}

} // namespace

// Sorts the words, drops duplicates and builds the direct index where the keys lie close enough.
// The sort must be stable: only then does the last of a run of equal keys remain the last one
// given.
template <class Key> void tWordTable<Key>::seal() {
    std::stable_sort(_entries.begin(), _entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Of equal keys, the last one given stays.
    auto kept = _entries.begin();
    for (auto it = _entries.begin(); it != _entries.end(); ++it) {
        if (it + 1 != _entries.end() && (it + 1)->first == it->first) {
            continue;
        }
        // Skips moving an entry onto itself, which could leave its word empty.
        if (kept != it) {
            *kept = std::move(*it);
        }
        ++kept;
    }
    _entries.erase(kept, _entries.end());

    // A direct index of at most kDirectSpan slots, or of a few slots a word: a few kilobytes
    // at most beside the words themselves.
    constexpr std::uint64_t kDirectSpan = 4096;
    constexpr std::uint64_t kSlotsPerWord = 8;
    _direct.clear();
    // A slot holds an entry's position plus one in 16 bits, so at most 65534 entries can be
    // indexed.
    if (_entries.empty() || _entries.size() >= UINT16_MAX) {
        return;
    }
    _base = _entries.front().first;
    // Subtracting as unsigned 64-bit values cannot overflow and is right for negative keys too:
    // keys -5 to 10 give a span of 16.
    const std::uint64_t span =
        static_cast<std::uint64_t>(_entries.back().first) - static_cast<std::uint64_t>(_base) + 1;
    // The span wraps to 0 when 64-bit keys reach from 0 to the largest value. Otherwise 100 words
    // may spread over 4096 slots, and 1000 words over 8000.
    if (span == 0 || span > std::max<std::uint64_t>(kDirectSpan, kSlotsPerWord * _entries.size())) {
        return;
    }
    // Slot 0 means no word. Keys 10, 12 and 15 give base 10 and the slots 1, 0, 2, 0, 0, 3.
    _direct.assign(static_cast<std::size_t>(span), 0);
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        const auto offset =
            static_cast<std::uint64_t>(_entries[i].first) - static_cast<std::uint64_t>(_base);
        _direct[static_cast<std::size_t>(offset)] = static_cast<std::uint16_t>(i + 1);
    }
}

// seal is defined in this source file, so a table with another key type needs its own
// instantiation here.
template class tWordTable<std::int32_t>;
template class tWordTable<std::uint64_t>;

tPlaceholderSet placeholdersOf(tText text) noexcept {
    return kTexts[static_cast<std::size_t>(text)].placeholders;
}

// The match is exact, case included.
std::optional<tText> textNamed(std::string_view name) noexcept {
    for (std::size_t i = 0; i < kTextCount; ++i) {
        if (kTexts[i].name == name) {
            return static_cast<tText>(i);
        }
    }
    return std::nullopt;
}

std::string normalizedTag(std::string_view tag) {
    std::string key(tag);
    std::transform(key.begin(), key.end(), key.begin(), tagChar);
    return key;
}

// Cuts at the last separator of either kind: "zh-Hant_TW" gives "zh-Hant", then "zh", then an
// empty tag, which ends the callers' loops.
std::string_view shorterTag(std::string_view tag) noexcept {
    const std::size_t cut = tag.find_last_of("-_");
    return cut == std::string_view::npos ? std::string_view() : tag.substr(0, cut);
}

// A binary search over byKey, which holds table indices ordered by their normalized keys.
// lower_bound gives the first key not before the tag, so sameTag still has to confirm the match.
std::uint16_t findTable(const tCatalogData& data, std::string_view tag) noexcept {
    const auto it = std::lower_bound(data.byKey.begin(), data.byKey.end(), tag,
                                     [&data](std::uint16_t table, std::string_view t) {
                                         return keyBefore(data.languages[table].key, t);
                                     });
    return it != data.byKey.end() && sameTag(data.languages[*it].key, tag) ? *it : kNoTable;
}

// A chain holds a tag's tables longest first, so the table after each is the one of its own
// longest shorter tag, whatever the tag the chain began with.
void linkChains(tCatalogData& data) noexcept {
    // Stays kNoTable when the catalogue has no English table; chains then end at their last
    // shorter tag.
    const std::uint16_t english = findTable(data, "en");
    for (tLanguageTable& table : data.languages) {
        table.next = kNoTable;
        for (std::string_view tag = shorterTag(table.key); !tag.empty() && table.next == kNoTable;
             tag = shorterTag(tag)) {
            table.next = findTable(data, tag);
        }
        // English itself gets no link, or its chain would loop for ever. A table "de-at" links to
        // "de" if there is one, and only otherwise straight to English.
        if (table.next == kNoTable && table.key != "en") {
            table.next = english;
        }
    }
}

std::string_view textOf(const tLanguage& language, tText text) noexcept {
    const auto i = static_cast<std::size_t>(text);
    // A table may hold no texts at all, so the vector is checked before it is indexed. A text that
    // is set but empty still counts as found and hides those further down the chain.
    const std::string* word = firstWord(language, [i](const tLanguageTable& table) {
        return !table.texts.empty() && table.texts[i].has_value() ? &*table.texts[i] : nullptr;
    });
    return word != nullptr ? std::string_view(*word) : kTexts[i].builtIn;
}

// Fills just the one value; any other named placeholder in the template expands to nothing. The
// placeholder must be a named one, since kPart would index past the array. It may throw, so
// callers that must not throw need a guard around it.
void appendNumberText(std::string& out, const tLanguage& language, tText text,
                      tPlaceholder placeholder, std::string_view digits) {
    tTemplateArguments arguments;
    arguments.named[static_cast<std::size_t>(placeholder)] = digits;
    expandTemplate(textOf(language, text), arguments, out);
}

} // namespace nDETAIL

using namespace nDETAIL;

std::string_view textName(tText text) noexcept {
    return kTexts[static_cast<std::size_t>(text)].name;
}

std::string_view builtInText(tText text) noexcept {
    return kTexts[static_cast<std::size_t>(text)].builtIn;
}

// --- tLanguage -------------------------------------------------------------------------------

std::string_view tLanguage::tag() const noexcept {
    // The tag of the table that was found, which may be shorter than the one asked for: "de-CH"
    // answers the tag of "de" when only that table exists.
    return _first != kNoTable ? std::string_view(_catalog->languages[_first].tag)
                              : std::string_view();
}

std::string_view tLanguage::statusTemplate(std::int32_t code) const noexcept {
    return wordOf(
        firstWord(*this, [code](const tLanguageTable& t) { return t.statuses.find(code); }));
}

std::string_view tLanguage::attributeName(std::int32_t attributeID) const noexcept {
    return attributeNameOf(*this, attributeID);
}

std::string_view tLanguage::valueName(std::int32_t attributeID, std::int32_t value) const noexcept {
    return valueNameOf(*this, attributeID, value);
}

std::string_view tLanguage::usageLabel(std::int32_t usage) const noexcept {
    return usageLabelOf(*this, usage);
}

std::int32_t tLanguage::appendAttributeName(std::string& out,
                                            std::int32_t attributeID) const noexcept {
    return appendWordOr(out, attributeName(attributeID), *this, tText::kUnknownAttribute,
                        attributeID);
}

// Only the value appears in the fallback text, not the attribute it belongs to.
std::int32_t tLanguage::appendValueName(std::string& out, std::int32_t attributeID,
                                        std::int32_t value) const noexcept {
    return appendWordOr(out, valueName(attributeID, value), *this, tText::kUnknownValue, value);
}

std::int32_t tLanguage::appendUsageLabel(std::string& out, std::int32_t usage) const noexcept {
    return appendWordOr(out, usageLabel(usage), *this, tText::kUnknownUsage, usage);
}

// --- tCatalog --------------------------------------------------------------------------------

tCatalog::~tCatalog() {
    delete _data;
}

// The data stays where it is and only its owner changes, so languages taken from the other
// catalogue remain usable.
tCatalog::tCatalog(tCatalog&& other) noexcept : _data(other._data) {
    other._data = nullptr;
}

tCatalog& tCatalog::operator=(tCatalog&& other) noexcept {
    if (this != &other) {
        // Languages taken from this catalogue before the assignment point into the data deleted
        // here. The self-assignment check keeps the catalogue from deleting what it is about to
        // keep.
        delete _data;
        _data = other._data;
        other._data = nullptr;
    }
    return *this;
}

tLanguage tCatalog::language(std::string_view tag) const noexcept {
    tLanguage language;
    // A catalogue without data, such as one moved from, gives a language without tables, for which
    // textOf answers the built-in texts.
    if (_data == nullptr) {
        return language;
    }
    language._catalog = _data;
    // The longest of the tag and its shorter tags that has a table; the tables' links go on
    // from there to English.
    for (std::string_view candidate = tag; !candidate.empty() && language._first == kNoTable;
         candidate = shorterTag(candidate)) {
        language._first = findTable(*_data, candidate);
    }
    // Reached for an empty tag as well, since the loop above then never runs. Without an English
    // table the language keeps no first table, and its tag is empty.
    if (language._first == kNoTable) {
        language._first = findTable(*_data, "en");
    }
    return language;
}

std::size_t tCatalog::languageCount() const noexcept {
    return _data != nullptr ? _data->languages.size() : 0;
}

// An index out of range gives an empty tag, and so does any index when there is no data, because
// the count is then 0.
std::string_view tCatalog::languageTag(std::size_t i) const noexcept {
    return i < languageCount() ? std::string_view(_data->languages[i].tag) : std::string_view();
}

} // namespace nBRAXENFORMAT100
