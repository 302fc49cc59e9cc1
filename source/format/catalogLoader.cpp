// Loading a catalogue: nlohmann's SAX parser reads the JSON text and this file's handler builds
// the tables as the members arrive, checking each member's name and type and each template's
// placeholders on the way. The first problem stops the parse; its place is turned from a byte
// offset into a line and a column here, since the parser's events carry no position.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "_catalogData.h"
#include "_guarded.h"
#include "_openPath.h"
#include "braxen/format/catalog.h"
#include "braxen/format/formatCodes.h"
#include "braxen/format/text.h"
#include "braxen/utf8.h"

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

bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

// The characters of a literal (true, false, null), and those a number is read from.
bool isLetter(char c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isNumberChar(char c) noexcept {
    return isDigit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

bool isJsonSpace(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the token that the parser read last begins, `read` characters into the text: after the
// end of the last token the handler took (`from`), white space, and a separator that the parser
// took (it read beyond it, then).
std::size_t tokenStart(std::string_view text, std::size_t from, std::size_t read) noexcept {
    if (from == 0 && text.starts_with("\xEF\xBB\xBF")) {
        from = 3;
    }
    const auto skipSpace = [text](std::size_t at) {
        while (at < text.size() && isJsonSpace(text[at])) {
            ++at;
        }
        return at;
    };
    std::size_t at = skipSpace(from);
    if (at < text.size() && (text[at] == ',' || text[at] == ':') && at + 1 < read) {
        at = skipSpace(at + 1);
    }
    return at;
}

// Where a whole token that begins at `start` ends; npos for a string without its closing quote.
std::size_t tokenEnd(std::string_view text, std::size_t start) noexcept {
    if (start >= text.size()) {
        return start;
    }
    if (text[start] == '"') {
        for (std::size_t i = start + 1; i < text.size(); ++i) {
            if (text[i] == '\\') {
                ++i;
            } else if (text[i] == '"') {
                return i + 1;
            }
        }
        return std::string_view::npos;
    }
    const auto part = isDigit(text[start]) || text[start] == '-' ? isNumberChar : isLetter;
    std::size_t end = start;
    while (end < text.size() && part(text[end])) {
        ++end;
    }
    return end > start ? end : start + 1;
}

// An error line quotes at most this many characters of anything the catalogue holds (a name, a
// key, what the parser read last), so that it stays short; a parser's message in a form this
// file does not know is cut after kProblemCharacters.
constexpr std::size_t kQuotedCharacters = 40;
constexpr std::size_t kProblemCharacters = 200;

// `text` as an error line quotes it: whole when it has at most `characters` characters, else its
// first ones and "...", or with `keepEnd`, "..." and its last ones. Characters are counted as
// the line shows them (a valid UTF-8 sequence, or a byte of an invalid one), and no sequence is
// cut.
std::string cutToQuote(std::string_view text, bool keepEnd = false,
                       std::size_t characters = kQuotedCharacters) {
    // The offset of the character after the first `n`.
    const auto after = [text](std::size_t n) {
        std::size_t at = 0;
        for (; n > 0 && at < text.size(); --n) {
            nBRAXEN100::decodeUtf8(text, at);
        }
        return at;
    };
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) {
        nBRAXEN100::decodeUtf8(text, at);
    }
    if (count <= characters) {
        return std::string(text);
    }
    if (keepEnd) {
        return "..." + std::string(text.substr(after(count - characters)));
    }
    return std::string(text.substr(0, after(characters))) + "...";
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

// What is wrong with a template, with the name of the placeholder at its brace cut as a name is.
std::string placeholderProblem(const tTemplateProblem& problem, std::string_view text) {
    std::string line = problem.problem;
    const std::size_t close = text.find_first_of("{}", problem.offset + 1);
    if (problem.offset < text.size() && text[problem.offset] == '{' &&
        close != std::string_view::npos) {
        const std::string_view name = text.substr(problem.offset + 1, close - problem.offset - 1);
        const std::size_t at = line.find('{');
        if (name.size() > kQuotedCharacters && at != std::string::npos &&
            line.compare(at + 1, name.size(), name) == 0) {
            line.replace(at + 1, name.size(), cutToQuote(name));
        }
    }
    return line;
}

// Builds a catalogue from the parser's events; stops at the first problem.
class tBuilder {
public:
    tBuilder(std::string_view text, const char** furthest, tCatalogData& data) noexcept
        : _text(text), _furthest(furthest), _data(data) {}

    bool null() { return wrongType("null"); }
    bool boolean(bool) { return wrongType("a boolean"); }
    bool number_integer(tJson::number_integer_t) { return wrongType("a number"); }
    bool number_unsigned(tJson::number_unsigned_t) { return wrongType("a number"); }
    bool number_float(tJson::number_float_t, const tJson::string_t&) {
        return wrongType("a number");
    }
    bool binary(tJson::binary_t&) { return wrongType("binary data"); }
    bool start_array(std::size_t) { return wrongType("an array"); }
    bool end_array() { return true; }

    bool start_object(std::size_t);
    bool end_object();
    bool key(tJson::string_t& name);
    bool string(tJson::string_t& value);

    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& e);

    std::int32_t code() const noexcept { return _code; }
    std::size_t offset() const noexcept { return _offset; }
    std::string takeProblem() noexcept { return std::move(_problem); }
    // Each language's table by its key.
    const std::map<std::string, std::uint16_t, std::less<>>& tables() const noexcept {
        return _tables;
    }

private:
    // What the member being read must be: a string or an object (the context it opens).
    bool expectsObject() const noexcept;
    tContext contextOfObject() const noexcept;

    std::size_t here() const noexcept {
        return static_cast<std::size_t>(*_furthest - _text.data());
    }
    // A token taken: the parser stands at its end.
    bool took() noexcept {
        _taken = here();
        return true;
    }
    std::string path() const;
    bool fail(std::int32_t code, std::size_t offset, const std::string& problem);
    // A value of the wrong type.
    bool wrongType(const char* found);
    bool badKey(const std::string& problem) {
        return fail(kFormatStatusCatalogType, tokenStart(_text, _taken, here()),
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
    std::map<std::string, std::uint16_t, std::less<>> _tables;
    std::size_t _taken = 0; // where the last token taken ends

    std::int32_t _code = 0;
    std::size_t _offset = 0;
    std::string _problem;
};

// `position` counts the characters read, the end of input as one more. The place is the start
// of the offending token when the parser read it whole and did not expect it, else the character
// it stopped at, or the end of the text; the parser's "last read" becomes that token's text.
bool tBuilder::parse_error(std::size_t position, const std::string& lastToken,
                           const nlohmann::detail::exception& e) {
    const std::size_t read = std::min(position, _text.size());
    const std::size_t start = std::min(tokenStart(_text, _taken, position), read);
    const std::size_t offset = position > _text.size()              ? _text.size()
                               : tokenEnd(_text, start) == position ? start
                               : position > 0                       ? position - 1
                                                                    : 0;
    // The parser quotes the token after "last read: '", or a number out of range after
    // "parsing '".
    std::string problem(parserMessage(e.what()));
    for (const std::string_view before : {"; last read: '", "parsing '"}) {
        const std::size_t at = problem.find(before);
        if (at != std::string::npos &&
            problem.compare(at + before.size(), lastToken.size(), lastToken) == 0) {
            problem.replace(at + before.size(), lastToken.size(),
                            cutToQuote(_text.substr(start, read - start), true));
            break;
        }
    }
    return fail(kFormatStatusCatalogSyntax, offset, cutToQuote(problem, false, kProblemCharacters));
}

std::string tBuilder::path() const {
    std::string text;
    for (const std::string& key : _keys) {
        text += text.empty() ? "" : " > ";
        text += cutToQuote(key);
    }
    return text.empty() ? std::string("the catalogue") : text;
}

bool tBuilder::fail(std::int32_t code, std::size_t offset, const std::string& problem) {
    _code = code;
    _offset = offset;
    _problem = problem;
    return false;
}

bool tBuilder::wrongType(const char* found) {
    const char* wanted = expectsObject() ? "an object" : "a string";
    return fail(kFormatStatusCatalogType, tokenStart(_text, _taken, here()),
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
        return wrongType("an object");
    }
    _contexts.push_back(contextOfObject());
    return took();
}

// _keys holds one name per open object but the innermost, plus the member of the innermost
// being read.
bool tBuilder::end_object() {
    _keys.resize(_contexts.size() - 1);
    _contexts.pop_back();
    return took();
}

bool tBuilder::numberKey(const std::string& name, std::int32_t& number) {
    const char* end = name.data() + name.size();
    const auto result = std::from_chars(name.data(), end, number);
    if (name.empty() || result.ec != std::errc() || result.ptr != end) {
        return badKey("the key \"" + cutToQuote(name) + "\" is not a 32-bit integer");
    }
    return true;
}

bool tBuilder::key(tJson::string_t& name) {
    _keys.resize(_contexts.size() - 1);
    const std::string& stored = _keys.emplace_back(name);
    switch (_contexts.back()) {
    case tContext::kTop:
        if (stored != "languages") {
            return badKey("unknown member \"" + cutToQuote(stored) +
                          "\" (a catalogue has \"languages\")");
        }
        break;
    case tContext::kLanguages: {
        const bool tag = !stored.empty() && stored.size() <= 35 &&
                         stored.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrs"
                                                  "tuvwxyz0123456789-_") == std::string::npos;
        if (!tag) {
            return badKey("\"" + cutToQuote(stored) + "\" is not a language tag");
        }
        std::string key = normalizedTag(stored);
        auto known = _tables.find(key);
        if (known == _tables.end()) {
            if (_data.languages.size() == kMaxLanguages) {
                return badKey("too many languages");
            }
            const auto number = static_cast<std::uint16_t>(_data.languages.size());
            tLanguageTable& table = _data.languages.emplace_back();
            table.tag = stored;
            table.key = key;
            known = _tables.emplace(std::move(key), number).first;
        }
        _language = known->second;
        break;
    }
    case tContext::kLanguage:
        if (stored != "texts" && stored != "statuses" && stored != "attributes" &&
            stored != "usages" && stored != "values") {
            return badKey("unknown member \"" + cutToQuote(stored) +
                          "\" (a language has \"texts\", \"statuses\", \"attributes\", "
                          "\"values\" and \"usages\")");
        }
        break;
    case tContext::kTexts:
        _textMember = textNamed(stored);
        if (!_textMember.has_value()) {
            return badKey("unknown text \"" + cutToQuote(stored) + "\"");
        }
        break;
    case tContext::kValues:
        return numberKey(stored, _attribute) && took();
    default:
        return numberKey(stored, _number) && took();
    }
    return took();
}

bool tBuilder::string(tJson::string_t& value) {
    if (expectsObject()) {
        return wrongType("a string");
    }
    const tContext context = _contexts.back();
    if (context == tContext::kTexts || context == tContext::kStatuses) {
        const tPlaceholderSet allowed =
            context == tContext::kTexts ? placeholdersOf(*_textMember) : kStatusPlaceholders;
        const tTemplateProblem problem = checkTemplate(value, allowed);
        if (!problem.problem.empty()) {
            // The brace itself when the text has no escapes, so that offsets in the value are
            // offsets in the file; else the string.
            const std::size_t start = tokenStart(_text, _taken, here());
            const std::size_t rawLength = here() - start - 2;
            const std::size_t offset =
                rawLength == value.size() ? start + 1 + problem.offset : start;
            return fail(kFormatStatusCatalogPlaceholder, offset,
                        path() + ": " + placeholderProblem(problem, value));
        }
    }
    tLanguageTable& table = language();
    switch (context) {
    case tContext::kTexts:
        if (table.texts.empty()) {
            table.texts.resize(kTextCount);
        }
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
    return took();
}

// The problem of an error line that has no memory for a longer one, by the load's answer. Each
// fits in the buffer that a std::string holds in itself (15 bytes at least on the standard
// libraries braxen is built with), so that storing it allocates nothing.
constexpr std::string_view shortProblem(std::int32_t code) noexcept {
    switch (code) {
    case kFormatStatusCatalogSyntax:
        return "not JSON";
    case kFormatStatusCatalogType:
        return "wrong member";
    case kFormatStatusCatalogPlaceholder:
        return "bad placeholder";
    case kFormatStatusCatalogUnreadable:
        return "unreadable";
    case kFormatStatusNullParameter:
        return "no file name";
    default:
        return "out of memory";
    }
}
static_assert([] {
    for (const std::int32_t code :
         {kFormatStatusCatalogSyntax, kFormatStatusCatalogType, kFormatStatusCatalogPlaceholder,
          kFormatStatusCatalogUnreadable, kFormatStatusNullParameter, kFormatStatusOutOfMemory}) {
        if (shortProblem(code).size() > 15) {
            return false;
        }
    }
    return true;
}());

// Sets the error line, "<file>:<line>:<column>: <problem>" (without the place when there is
// none). Without memory for it, the line names the short problem of `code` instead, and without
// memory for that either, it is the short problem alone. The file name, the keys and the
// parser's "last read" come from outside: the line is made valid UTF-8 with its control
// characters escaped, so that it stays one line.
void setError(std::string& error, std::int32_t code, std::string_view fileName, const tPlace* place,
              std::string_view problem) noexcept {
    const auto stored = [&](std::string_view what) {
        error.clear();
        const auto add = [&error](std::string_view text) {
            return appendUtf8Bytes(error, text, true) == 0;
        };
        bool whole = add(fileName);
        if (place != nullptr) {
            whole = whole && add(":") && add(integerText(place->line).view()) && add(":") &&
                    add(integerText(place->column).view());
        }
        return whole && add(": ") && add(what);
    };
    const std::string_view fallback = shortProblem(code);
    if ((problem.empty() || !stored(problem)) && !stored(fallback)) {
        error.clear();
        if (fallback.size() <= error.capacity()) {
            error.assign(fallback);
        }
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
            problem = builder.takeProblem();
            return builder.code() != 0 ? builder.code() : kFormatStatusCatalogSyntax;
        }
        for (tLanguageTable& table : data->languages) {
            table.statuses.seal();
            table.attributes.seal();
            table.values.seal();
            table.usages.seal();
        }
        data->byKey.reserve(builder.tables().size());
        for (const auto& [key, table] : builder.tables()) {
            data->byKey.push_back(table);
        }
        linkChains(*data);
        return 0;
    });
    if (status == 0) {
        delete _data;
        _data = data.release();
        error.clear();
        return 0;
    }
    if (status == kFormatStatusOutOfMemory) {
        setError(error, status, fileName, nullptr, "out of memory while loading the catalogue");
    } else {
        const tPlace place = placeOf(json, offset);
        setError(error, status, fileName, &place, problem);
    }
    return status;
}

std::int32_t tCatalog::loadFile(const char* path, std::string& error) noexcept {
    if (path == nullptr) {
        setError(error, kFormatStatusNullParameter, "(null)", nullptr, "no file name");
        return kFormatStatusNullParameter;
    }
    std::FILE* file = nBRAXEN100::nDETAIL::openUtf8Path(path, "rb");
    if (file == nullptr) {
        setError(error, kFormatStatusCatalogUnreadable, path, nullptr, std::strerror(errno));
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
        setError(error, status, path, nullptr,
                 status == kFormatStatusOutOfMemory ? "out of memory while reading the file"
                                                    : "the file cannot be read");
        return status;
    }
    return loadText(text, path, error);
}

} // namespace nBRAXENFORMAT100
