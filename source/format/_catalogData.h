// What a loaded catalogue holds: per language, sorted tables of words by their numbers and the
// templates of the formatter's own texts. Built by the loader, read by tLanguage and the
// formatter.
#pragma once

#include <algorithm>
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

// A word table as a look-up reads it: its sorted entries and its direct index, by pointer.
// A formatting loop copies those of the tables it reads into its frame once: there the
// compiler knows that the text it stores cannot change them, where it reads a table's members
// again after every byte stored.
template <class Key> struct tWordIndex {
    const std::pair<Key, std::string>* entries = nullptr;
    std::size_t entryCount = 0;
    const std::uint16_t* direct = nullptr; // by key - base: the entry's position + 1, or 0
    std::size_t directSize = 0;            // 0: no direct index, the entries are searched
    Key base{};

    // The word of `key`, or null: through the direct index when there is one, else searched.
    const std::string* find(Key key) const noexcept {
        if (directSize == 0) {
            return findBySearch(key);
        }
        // Keys below the smallest wrap around to large offsets, beyond the index.
        const auto offset = static_cast<std::uint64_t>(key) - static_cast<std::uint64_t>(base);
        if (offset >= directSize) {
            return nullptr;
        }
        const std::uint16_t slot = direct[static_cast<std::size_t>(offset)];
        return slot != 0 ? &entries[slot - 1u].second : nullptr;
    }
    // The word of `key`, or null, by a binary search of the sorted entries.
    const std::string* findBySearch(Key key) const noexcept {
        const auto* end = entries + entryCount;
        const auto* it = std::lower_bound(entries, end, key,
                                          [](const auto& entry, Key k) { return entry.first < k; });
        return it != end && it->first == key ? &it->second : nullptr;
    }
};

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
    // The table as look-ups read it; valid while the table is not changed.
    tWordIndex<Key> index() const noexcept {
        return {_entries.data(), _entries.size(), _direct.data(), _direct.size(), _base};
    }
    const std::string* find(Key key) const noexcept { return index().find(key); }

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
    // The language's first table, or null when it has none.
    static const tLanguageTable* firstTable(const tLanguage& language) noexcept {
        return language._first != kNoTable ? &language._catalog->languages[language._first]
                                           : nullptr;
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

// The words of a language as a formatting loop reads them: the indexes of its first table,
// held by value (see tWordIndex), and the whole chain for a word that table lacks. They answer
// what usageLabelOf and the others answer.
struct tLanguageWords {
    explicit tLanguageWords(const tLanguage& of) noexcept : language(of) {
        if (const tLanguageTable* table = tLanguageAccess::firstTable(of)) {
            usages = table->usages.index();
            attributes = table->attributes.index();
            values = table->values.index();
        }
    }
    std::string_view usageLabel(std::int32_t usage) const noexcept {
        const std::string* word = usages.find(usage);
        return word != nullptr ? std::string_view(*word) : usageLabelOf(language, usage);
    }
    std::string_view attributeName(std::int32_t attributeID) const noexcept {
        const std::string* word = attributes.find(attributeID);
        return word != nullptr ? std::string_view(*word) : attributeNameOf(language, attributeID);
    }
    std::string_view valueName(std::int32_t attributeID, std::int32_t value) const noexcept {
        const std::string* word = values.find(valueKey(attributeID, value));
        return word != nullptr ? std::string_view(*word)
                               : valueNameOf(language, attributeID, value);
    }

    const tLanguage& language;
    tWordIndex<std::int32_t> usages;
    tWordIndex<std::int32_t> attributes;
    tWordIndex<std::uint64_t> values;
};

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
