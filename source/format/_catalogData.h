// What a loaded catalogue holds: per language, sorted tables of words by their numbers and the
// templates of the formatter's own texts. Built by the loader, read by tLanguage and the
// formatter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "_messageTemplate.h"
#include "braxen/format/catalog.h"

namespace nBRAXENFORMAT100::nDETAIL {

// Words by a number, sorted by it; a number given twice keeps the word given last. When the
// numbers lie close together (attribute IDs and usage types do), sealing also builds a direct
// index, the position of each number's word by the number less the smallest one, so that a
// look-up is one bounded read instead of a binary search.
template <class Key> class tWordTable {
public:
    void add(Key key, std::string word) { _entries.emplace_back(key, std::move(word)); }
    // Sorts, keeping the last word of each key, and builds the direct index where it is small.
    // Throws only std::bad_alloc.
    void seal();
    // The word of `key`, or null: through the direct index when there is one, else searched.
    const std::string* find(Key key) const noexcept {
        if (_direct.empty()) {
            return findBySearch(key);
        }
        // Keys below the smallest wrap around to large offsets, beyond the index.
        const auto offset = static_cast<std::uint64_t>(key) - static_cast<std::uint64_t>(_base);
        if (offset >= _direct.size()) {
            return nullptr;
        }
        const std::uint16_t slot = _direct[static_cast<std::size_t>(offset)];
        return slot != 0 ? &_entries[slot - 1u].second : nullptr;
    }
    // The word of `key`, or null, by a binary search of the sorted entries.
    const std::string* findBySearch(Key key) const noexcept;

private:
    std::vector<std::pair<Key, std::string>> _entries;
    std::vector<std::uint16_t> _direct; // by key - _base: the entry's position + 1, or 0
    Key _base{};
};

// The key of an enumerated value: its attribute's ID, then the value.
constexpr std::uint64_t valueKey(std::int32_t attributeID, std::int32_t value) noexcept {
    return (std::uint64_t{static_cast<std::uint32_t>(attributeID)} << 32) |
           static_cast<std::uint32_t>(value);
}

// Tables are numbered by 16 bits, the largest number standing for none.
inline constexpr std::uint16_t kNoTable = UINT16_MAX;
inline constexpr std::size_t kMaxLanguages = kNoTable;

struct tLanguageTable {
    std::string tag; // as the catalogue writes it
    std::string key; // lower case, "-" between its parts: what lookups compare
    // The table after this one in every chain that reaches it: that of the longest shorter tag
    // the catalogue holds; for a tag without one, "en" (unless it is "en"); else none.
    std::uint16_t next = kNoTable;
    tWordTable<std::int32_t> statuses;
    tWordTable<std::int32_t> attributes;
    tWordTable<std::uint64_t> values;
    tWordTable<std::int32_t> usages;
    // Empty for a language that gives none of the texts, else one per tText.
    std::vector<std::optional<std::string>> texts;
};

struct tCatalogData {
    std::vector<tLanguageTable> languages;
    std::vector<std::uint16_t> byKey; // the tables' numbers in the order of their keys
};

// The tables a language reads, most specific first.
struct tLanguageAccess {
    // What `find` answers for the first table that gives something (a pointer), else null.
    template <class Find>
    static auto first(const tLanguage& language, Find&& find) noexcept
        -> decltype(find(std::declval<const tLanguageTable&>())) {
        for (std::uint16_t i = language._first; i != kNoTable;) {
            const tLanguageTable& table = language._catalog->languages[i];
            if (const auto found = find(table)) {
                return found;
            }
            i = table.next;
        }
        return nullptr;
    }
};

// The words of a language's chain by their numbers, inline for the formatter's loops;
// tLanguage's own look-ups answer through these.
inline std::string_view wordOf(const std::string* word) noexcept {
    return word != nullptr ? std::string_view(*word) : std::string_view();
}
inline std::string_view usageLabelOf(const tLanguage& language, std::int32_t usage) noexcept {
    return wordOf(tLanguageAccess::first(
        language, [usage](const tLanguageTable& t) { return t.usages.find(usage); }));
}
inline std::string_view attributeNameOf(const tLanguage& language,
                                        std::int32_t attributeID) noexcept {
    return wordOf(tLanguageAccess::first(language, [attributeID](const tLanguageTable& t) {
        return t.attributes.find(attributeID);
    }));
}
inline std::string_view valueNameOf(const tLanguage& language, std::int32_t attributeID,
                                    std::int32_t value) noexcept {
    const std::uint64_t key = valueKey(attributeID, value);
    return wordOf(tLanguageAccess::first(
        language, [key](const tLanguageTable& t) { return t.values.find(key); }));
}

// The placeholders that a text's template may name.
tPlaceholderSet placeholdersOf(tText text) noexcept;
// The text named `name` in a catalogue's "texts" member.
std::optional<tText> textNamed(std::string_view name) noexcept;
// A language tag as lookups compare it: lower case, "_" read as "-".
std::string normalizedTag(std::string_view tag);
// The tag without its last "-" or "_" part; empty when it has one part.
std::string_view shorterTag(std::string_view tag) noexcept;
// The table whose key is `tag` read as normalizedTag reads it, by `byKey`; else kNoTable.
std::uint16_t findTable(const tCatalogData& data, std::string_view tag) noexcept;
// Sets each table's `next`; `byKey` must be complete.
void linkChains(tCatalogData& data) noexcept;

// The template of a text in a language: the first table of the chain that gives one, else
// the built-in word.
std::string_view textOf(const tLanguage& language, tText text) noexcept;
// Appends a text whose one placeholder ({id} or {count}) stands for a number. Throws only
// std::bad_alloc and std::length_error.
void appendNumberText(std::string& out, const tLanguage& language, tText text,
                      tPlaceholder placeholder, std::string_view digits);

} // namespace nBRAXENFORMAT100::nDETAIL
