// Loading a catalogue: nlohmann's SAX parser reads the JSON text and this file's handler builds
// the tables as the members arrive, checking each member's name and type and each template's
// placeholders on the way. The first problem stops the parse; its place is turned from a byte
// offset into a line and a column here, since the parser's events carry no position.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "braxen/format/catalog.h"
#include "braxen/format/formatCodes.h"
#include "braxen/format/text.h"
#include "catalogData.h"
#include "guarded.h"

namespace nBRAXENFORMAT100 {

using namespace nDETAIL;

namespace {

using tJson = nlohmann::json;

// A pointer into the text that records how far the parser has read: the parser takes its input
// through iterators, one character at a time, so the furthest one reached is where it stands.
class tTrackingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    tTrackingIterator() noexcept = default;
    tTrackingIterator(const char* at, const char** furthest) noexcept
        : _at(at), _furthest(furthest) {}

    reference operator*() const noexcept { return *_at; }
    tTrackingIterator& operator++() noexcept {
        if (++_at > *_furthest) {
            *_furthest = _at;
        }
        return *this;
    }
    tTrackingIterator operator++(int) noexcept {
        tTrackingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const tTrackingIterator& other) const noexcept { return _at == other._at; }

private:
    const char* _at = nullptr;
    const char** _furthest = nullptr;
};

// 1-based line and column of a byte offset; the column counts characters (UTF-8 sequences).
struct tPlace {
    std::size_t line = 1;
    std::size_t column = 1;
};

tPlace placeOf(std::string_view text, std::size_t offset) noexcept {
    tPlace place;
    offset = std::min(offset, text.size());
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++place.line;
            place.column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++place.column;
        }
    }
    return place;
}

bool isScalarChar(char c) noexcept {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' ||
           c == '-' || c == '.';
}

// Where the token that ends before `end` begins. A number was read one character beyond its
// end; a string is found back from its closing quote to the opening one.
std::size_t tokenStart(std::string_view text, std::size_t end, bool string) noexcept {
    end = std::min(end, text.size());
    if (string) {
        for (std::size_t i = end >= 2 ? end - 2 : 0; i > 0; --i) {
            if (text[i] != '"') {
                continue;
            }
            std::size_t backslashes = 0;
            while (backslashes < i && text[i - 1 - backslashes] == '\\') {
                ++backslashes;
            }
            if (backslashes % 2 == 0) {
                return i;
            }
        }
        return 0;
    }
    std::size_t start = end;
    while (start > 0 && !isScalarChar(text[start - 1]) && text[start - 1] != '{' &&
           text[start - 1] != '[') {
        --start;
    }
    if (start > 0 && (text[start - 1] == '{' || text[start - 1] == '[')) {
        return start - 1;
    }
    while (start > 0 && isScalarChar(text[start - 1])) {
        --start;
    }
    return start;
}

// The parser's message without its prefix ("[json.exception.parse_error.101] parse error at
// line 1, column 2: "), which gives a place of its own.
std::string_view parserMessage(std::string_view what) noexcept {
    const std::size_t column = what.find("column ");
    const std::size_t colon = what.find(": ", column == std::string_view::npos ? 0 : column);
    if (colon != std::string_view::npos) {
        return what.substr(colon + 2);
    }
    const std::size_t bracket = what.find("] ");
    return bracket != std::string_view::npos ? what.substr(bracket + 2) : what;
}

// The objects of a catalogue, by what their members are.
enum class tContext : std::uint8_t {
    kTop,             // the catalogue's members: "languages"
    kLanguages,       // language tags: objects
    kLanguage,        // a language's members: "texts", "statuses", ...
    kTexts,           // text names: templates
    kStatuses,        // status codes: templates
    kAttributes,      // attribute IDs: names
    kUsages,          // usage types: labels
    kValues,          // attribute IDs: objects of values
    kAttributeValues, // values: names
};

// Builds a catalogue from the parser's events; stops at the first problem.
class tBuilder {
public:
    tBuilder(std::string_view text, const char** furthest, tCatalogData& data) noexcept
        : _text(text), _furthest(furthest), _data(data) {}

    bool null() { return wrongType("null", false); }
    bool boolean(bool) { return wrongType("a boolean", false); }
    bool number_integer(tJson::number_integer_t) { return wrongType("a number", false); }
    bool number_unsigned(tJson::number_unsigned_t) { return wrongType("a number", false); }
    bool number_float(tJson::number_float_t, const tJson::string_t&) {
        return wrongType("a number", false);
    }
    bool binary(tJson::binary_t&) { return wrongType("binary data", false); }
    bool start_array(std::size_t) { return wrongType("an array", false); }
    bool end_array() { return true; }

    bool start_object(std::size_t);
    bool end_object();
    bool key(tJson::string_t& name);
    bool string(tJson::string_t& value);

    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& e) {
        _code = kFormatStatusCatalogSyntax;
        // `position` counts the characters read, the end of input as one more. The place is
        // the start of the offending token when its text is what was read, else the last
        // character read, or the end of the text.
        const bool read = position <= _text.size() && lastToken.size() <= position &&
                          _text.substr(position - lastToken.size(), lastToken.size()) == lastToken;
        _offset = read                      ? position - lastToken.size()
                  : position > _text.size() ? _text.size()
                  : position > 0            ? position - 1
                                            : 0;
        _problem = parserMessage(e.what());
        return false;
    }

    std::int32_t code() const noexcept { return _code; }
    std::size_t offset() const noexcept { return _offset; }
    const std::string& problem() const noexcept { return _problem; }

private:
    // What the member being read must be: a string or an object (the context it opens).
    bool expectsObject() const noexcept;
    tContext contextOfObject() const noexcept;

    std::size_t here() const noexcept {
        return static_cast<std::size_t>(*_furthest - _text.data());
    }
    std::string path() const;
    bool fail(std::int32_t code, std::size_t offset, const std::string& problem);
    // A value of the wrong type; `string` when it is a string.
    bool wrongType(const char* found, bool string);
    bool badKey(const std::string& problem) {
        return fail(kFormatStatusCatalogType, tokenStart(_text, here(), true),
                    path() + ": " + problem);
    }
    bool numberKey(const std::string& name, std::int32_t& number);
    tLanguageTable& language() noexcept { return _data.languages[_language]; }

    std::string_view _text;
    const char** _furthest;
    tCatalogData& _data;

    std::vector<tContext> _contexts;
    std::vector<std::string> _keys; // the member names from the top down to the member read
    std::size_t _language = 0;      // the table of the language being read
    std::int32_t _number = 0;       // the number of the member being read, in number tables
    std::int32_t _attribute = 0;    // the attribute whose values are being read
    std::optional<tText> _textMember;

    std::int32_t _code = 0;
    std::size_t _offset = 0;
    std::string _problem;
};

std::string tBuilder::path() const {
    std::string text;
    for (const std::string& key : _keys) {
        text += text.empty() ? "" : " > ";
        text += key;
    }
    return text.empty() ? std::string("the catalogue") : text;
}

bool tBuilder::fail(std::int32_t code, std::size_t offset, const std::string& problem) {
    _code = code;
    _offset = offset;
    _problem = problem;
    return false;
}

bool tBuilder::wrongType(const char* found, bool string) {
    const char* wanted = expectsObject() ? "an object" : "a string";
    return fail(kFormatStatusCatalogType, tokenStart(_text, here(), string),
                path() + ": " + wanted + " is expected, not " + found);
}

bool tBuilder::expectsObject() const noexcept {
    if (_contexts.empty()) {
        return true;
    }
    switch (_contexts.back()) {
    case tContext::kTop:
    case tContext::kLanguages:
    case tContext::kLanguage:
    case tContext::kValues:
        return true;
    default:
        return false;
    }
}

tContext tBuilder::contextOfObject() const noexcept {
    if (_contexts.empty()) {
        return tContext::kTop;
    }
    switch (_contexts.back()) {
    case tContext::kTop:
        return tContext::kLanguages;
    case tContext::kLanguages:
        return tContext::kLanguage;
    case tContext::kLanguage: {
        const std::string& section = _keys.back();
        return section == "texts"        ? tContext::kTexts
               : section == "statuses"   ? tContext::kStatuses
               : section == "attributes" ? tContext::kAttributes
               : section == "usages"     ? tContext::kUsages
                                         : tContext::kValues;
    }
    default:
        return tContext::kAttributeValues;
    }
}

bool tBuilder::start_object(std::size_t) {
    if (!expectsObject()) {
        return wrongType("an object", false);
    }
    _contexts.push_back(contextOfObject());
    return true;
}

// _keys holds one name per open object but the innermost, plus the member of the innermost
// being read.
bool tBuilder::end_object() {
    _keys.resize(_contexts.size() - 1);
    _contexts.pop_back();
    return true;
}

bool tBuilder::numberKey(const std::string& name, std::int32_t& number) {
    const char* end = name.data() + name.size();
    const auto result = std::from_chars(name.data(), end, number);
    if (name.empty() || result.ec != std::errc() || result.ptr != end) {
        return badKey("the key \"" + name + "\" is not a 32-bit integer");
    }
    return true;
}

bool tBuilder::key(tJson::string_t& name) {
    _keys.resize(_contexts.size() - 1);
    const std::string& stored = _keys.emplace_back(name);
    switch (_contexts.back()) {
    case tContext::kTop:
        if (stored != "languages") {
            return badKey("unknown member \"" + stored + "\" (a catalogue has \"languages\")");
        }
        break;
    case tContext::kLanguages: {
        const bool tag = !stored.empty() && stored.size() <= 35 &&
                         stored.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrs"
                                                  "tuvwxyz0123456789-_") == std::string::npos;
        if (!tag) {
            return badKey("\"" + stored + "\" is not a language tag");
        }
        const std::string key = normalizedTag(stored);
        _language = _data.languages.size();
        for (std::size_t i = 0; i < _data.languages.size(); ++i) {
            if (_data.languages[i].key == key) {
                _language = i;
            }
        }
        if (_language == _data.languages.size()) {
            if (_data.languages.size() == UINT16_MAX) {
                return badKey("too many languages");
            }
            tLanguageTable& table = _data.languages.emplace_back();
            table.tag = stored;
            table.key = key;
        }
        break;
    }
    case tContext::kLanguage:
        if (stored != "texts" && stored != "statuses" && stored != "attributes" &&
            stored != "usages" && stored != "values") {
            return badKey("unknown member \"" + stored +
                          "\" (a language has \"texts\", \"statuses\", \"attributes\", "
                          "\"values\" and \"usages\")");
        }
        break;
    case tContext::kTexts:
        _textMember = textNamed(stored);
        if (!_textMember.has_value()) {
            return badKey("unknown text \"" + stored + "\"");
        }
        break;
    case tContext::kValues:
        return numberKey(stored, _attribute);
    default:
        return numberKey(stored, _number);
    }
    return true;
}

bool tBuilder::string(tJson::string_t& value) {
    if (expectsObject()) {
        return wrongType("a string", true);
    }
    const tContext context = _contexts.back();
    if (context == tContext::kTexts || context == tContext::kStatuses) {
        const tPlaceholderSet allowed =
            context == tContext::kTexts ? placeholdersOf(*_textMember) : kStatusPlaceholders;
        const tTemplateProblem problem = checkTemplate(value, allowed);
        if (!problem.problem.empty()) {
            // The brace itself when the text has no escapes, so that offsets in the value are
            // offsets in the file; else the string.
            const std::size_t start = tokenStart(_text, here(), true);
            const std::size_t rawLength = here() - start - 2;
            const std::size_t offset =
                rawLength == value.size() ? start + 1 + problem.offset : start;
            return fail(kFormatStatusCatalogPlaceholder, offset, path() + ": " + problem.problem);
        }
    }
    tLanguageTable& table = language();
    switch (context) {
    case tContext::kTexts:
        table.texts[static_cast<std::size_t>(*_textMember)] = std::move(value);
        break;
    case tContext::kStatuses:
        table.statuses.add(_number, std::move(value));
        break;
    case tContext::kAttributes:
        table.attributes.add(_number, std::move(value));
        break;
    case tContext::kUsages:
        table.usages.add(_number, std::move(value));
        break;
    case tContext::kAttributeValues:
        table.values.add(valueKey(_attribute, _number), std::move(value));
        break;
    default:
        break;
    }
    return true;
}

// Sets the error line; when even that cannot be stored, leaves it empty. The file name, the
// keys and the parser's "last read" come from outside: the line is made valid UTF-8 with its
// control characters escaped, so that it stays one line.
void setError(std::string& error, std::string_view fileName, const tPlace* place,
              std::string_view problem) noexcept {
    error.clear();
    const auto add = [&error](std::string_view text) {
        return appendUtf8Bytes(error, text, true) == 0;
    };
    bool stored = add(fileName);
    if (place != nullptr) {
        stored = stored && add(":") && add(integerText(place->line).view()) && add(":") &&
                 add(integerText(place->column).view());
    }
    if (!(stored && add(": ") && add(problem))) {
        error.clear();
    }
}

} // namespace

std::int32_t tCatalog::loadText(std::string_view json, std::string_view fileName,
                                std::string& error) noexcept {
    std::unique_ptr<tCatalogData> data;
    std::int32_t status = 0;
    std::size_t offset = 0;
    std::string problem;
    status = guarded([&]() -> std::int32_t {
        data = std::make_unique<tCatalogData>();
        const char* furthest = json.data();
        tBuilder builder(json, &furthest, *data);
        const tTrackingIterator first(json.data(), &furthest);
        const tTrackingIterator last(json.data() + json.size(), &furthest);
        if (!tJson::sax_parse(first, last, &builder)) {
            offset = builder.offset();
            problem = builder.problem();
            return builder.code() != 0 ? builder.code() : kFormatStatusCatalogSyntax;
        }
        for (tLanguageTable& table : data->languages) {
            table.statuses.seal();
            table.attributes.seal();
            table.values.seal();
            table.usages.seal();
        }
        return 0;
    });
    if (status == 0) {
        delete _data;
        _data = data.release();
        error.clear();
        return 0;
    }
    if (status == kFormatStatusOutOfMemory) {
        setError(error, fileName, nullptr, "out of memory while loading the catalogue");
    } else {
        const tPlace place = placeOf(json, offset);
        setError(error, fileName, &place, problem);
    }
    return status;
}

std::int32_t tCatalog::loadFile(const char* path, std::string& error) noexcept {
    if (path == nullptr) {
        setError(error, "(null)", nullptr, "no file name");
        return kFormatStatusNullParameter;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        setError(error, path, nullptr, std::strerror(errno));
        return kFormatStatusCatalogUnreadable;
    }
    std::string text;
    const std::int32_t status = guarded([&]() -> std::int32_t {
        char buffer[8192];
        std::size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, file)) != 0) {
            text.append(buffer, count);
        }
        return std::ferror(file) != 0 ? kFormatStatusCatalogUnreadable : 0;
    });
    std::fclose(file);
    if (status != 0) {
        setError(error, path, nullptr,
                 status == kFormatStatusOutOfMemory ? "out of memory while reading the file"
                                                    : "the file cannot be read");
        return status;
    }
    return loadText(text, path, error);
}

} // namespace nBRAXENFORMAT100
