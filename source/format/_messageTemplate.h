// Message templates: text with placeholders in braces, "{severity} {code} from {component}",
// "{1}" for the first part of a description, "{{" and "}}" for braces themselves. A template is
// kept as its text: it is checked once, when a catalogue is loaded, and expanded by one scan
// that appends its literal runs whole and hands each placeholder to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nBRAXENFORMAT100::nDETAIL {

enum class tPlaceholder : std::uint8_t {
    kCode,
    kSeverity,
    kComponent,
    kFile,
    kLine,
    kAttribute,
    kValue,
    kId,
    kCount,
    kPart, // {1}, {2}, ...: a part of the description, by its number
};
inline constexpr std::size_t kNamedPlaceholderCount = 9;
// The largest part number a template may name.
inline constexpr std::size_t kMaxPart = 999;

using tPlaceholderSet = std::uint32_t;
constexpr tPlaceholderSet placeholderBit(tPlaceholder placeholder) noexcept {
    return tPlaceholderSet{1} << static_cast<unsigned>(placeholder);
}
// What the first line of a status may name.
inline constexpr tPlaceholderSet kStatusPlaceholders =
    placeholderBit(tPlaceholder::kCode) | placeholderBit(tPlaceholder::kSeverity) |
    placeholderBit(tPlaceholder::kComponent) | placeholderBit(tPlaceholder::kFile) |
    placeholderBit(tPlaceholder::kLine) | placeholderBit(tPlaceholder::kAttribute) |
    placeholderBit(tPlaceholder::kValue) | placeholderBit(tPlaceholder::kPart);

// The name of a named placeholder, as a template writes it.
std::string_view placeholderName(tPlaceholder placeholder) noexcept;

// Where a template is wrong: the offset of the offending brace in its text and what is wrong;
// an empty problem when the template is sound.
struct tTemplateProblem {
    std::size_t offset = 0;
    std::string problem;
};
// Checks that every placeholder is one of `allowed` and every brace is closed or doubled.
// Throws only std::bad_alloc.
tTemplateProblem checkTemplate(std::string_view text, tPlaceholderSet allowed);

// One piece of a template: literal text, or a placeholder (with its part number).
struct tPiece {
    enum tKind { kText, kPlaceholder, kUnknown, kUnclosed, kLoneClose } kind;
    std::string_view text; // the literal, or the placeholder's name
    tPlaceholder placeholder = tPlaceholder::kCode;
    std::size_t part = 0;
};
// The names of the named placeholders, by tPlaceholder.
inline constexpr std::string_view kPlaceholderNames[kNamedPlaceholderCount] = {
    "code", "severity", "component", "file", "line", "attribute", "value", "id", "count"};

inline bool isBrace(char c) noexcept {
    return c == '{' || c == '}';
}

// The named placeholder `name` names, told apart by its length and first letter before its
// text is compared.
inline std::optional<tPlaceholder> namedPlaceholder(std::string_view name) noexcept {
    tPlaceholder candidate;
    switch (name.size()) {
    case 2:
        candidate = tPlaceholder::kId;
        break;
    case 4:
        candidate = name[0] == 'c'   ? tPlaceholder::kCode
                    : name[0] == 'f' ? tPlaceholder::kFile
                                     : tPlaceholder::kLine;
        break;
    case 5:
        candidate = name[0] == 'v' ? tPlaceholder::kValue : tPlaceholder::kCount;
        break;
    case 8:
        candidate = tPlaceholder::kSeverity;
        break;
    case 9:
        candidate = name[0] == 'c' ? tPlaceholder::kComponent : tPlaceholder::kAttribute;
        break;
    default:
        return std::nullopt;
    }
    // A short compare of its own: names are a few letters, fewer than a call of memcmp costs.
    const std::string_view expected = kPlaceholderNames[static_cast<std::size_t>(candidate)];
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != expected[i]) {
            return std::nullopt;
        }
    }
    return candidate;
}

// Reads the piece at `at` (< text.size()) and moves past it. Literal text stops before the next
// brace; a doubled brace is one piece of literal text holding one brace.
[[gnu::always_inline]] inline tPiece nextPiece(std::string_view text, std::size_t& at) noexcept {
    const char c = text[at];
    if (!isBrace(c)) {
        std::size_t end = at + 1;
        while (end < text.size() && !isBrace(text[end])) {
            ++end;
        }
        tPiece piece{tPiece::kText, text.substr(at, end - at)};
        at = end;
        return piece;
    }
    if (at + 1 < text.size() && text[at + 1] == c) {
        at += 2;
        return {tPiece::kText, text.substr(at - 1, 1)};
    }
    if (c == '}') {
        return {tPiece::kLoneClose, text.substr(at++, 1)};
    }
    std::size_t close = at + 1;
    while (close < text.size() && !isBrace(text[close])) {
        ++close;
    }
    if (close == text.size() || text[close] == '{') {
        return {tPiece::kUnclosed, text.substr(at++, 1)};
    }
    const std::string_view name = text.substr(at + 1, close - at - 1);
    at = close + 1;
    if (const std::optional<tPlaceholder> placeholder = namedPlaceholder(name)) {
        return {tPiece::kPlaceholder, name, *placeholder};
    }
    std::size_t part = 0;
    bool number = !name.empty() && name.size() <= 3 && name[0] != '0';
    for (const char digit : name) {
        number = number && digit >= '0' && digit <= '9';
        part = part * 10 + static_cast<std::size_t>(digit - '0');
    }
    if (number) {
        return {tPiece::kPlaceholder, name, tPlaceholder::kPart, part};
    }
    return {tPiece::kUnknown, name};
}

// Goes through a sound template: `literal(text)` for each run of literal text, and for each
// placeholder `named(placeholder)` or, for {n}, `part(n)`. Throws what they throw.
template <class Literal, class Named, class Part>
void expandTemplate(std::string_view text, Literal&& literal, Named&& named, Part&& part) {
    std::size_t at = 0;
    while (at < text.size()) {
        const tPiece piece = nextPiece(text, at);
        if (piece.kind == tPiece::kText) {
            literal(piece.text);
        } else if (piece.kind == tPiece::kPlaceholder) {
            if (piece.placeholder == tPlaceholder::kPart) {
                part(piece.part);
            } else {
                named(piece.placeholder);
            }
        }
    }
}

// The values placeholders stand for; a part beyond `parts` is empty.
struct tTemplateArguments {
    std::string_view named[kNamedPlaceholderCount];
    std::span<const std::string_view> parts;
};
// Appends a sound template with its placeholders replaced. Throws only std::bad_alloc and
// std::length_error.
void expandTemplate(std::string_view text, const tTemplateArguments& arguments, std::string& out);

} // namespace nBRAXENFORMAT100::nDETAIL
