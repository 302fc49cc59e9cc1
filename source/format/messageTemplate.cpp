/*
 * Splits a template's text into pieces with one scanner, nextPiece, so that checking, looking for
 * parts and expanding agree on what a brace means. Nothing parsed is kept: each public function
 * starts again at offset 0 and calls nextPiece until the text ends. checkTemplate is the one that
 * reports broken pieces; the other two pass over them silently, so a template has to go through it
 * first.
 */
#include "messageTemplate.h"

#include <algorithm>

namespace nBRAXENFORMAT100::nDETAIL {
namespace {

// Indexed by the value of tPlaceholder, so the order here must stay that of the enum. kPart has no
// entry, as it is written as a number.
constexpr std::string_view kNames[kNamedPlaceholderCount] = {
    "code", "severity", "component", "file", "line", "attribute", "value", "id", "count"};

// One piece of a template: literal text, or a placeholder (with its part number).
struct tPiece {
    enum tKind { kText, kPlaceholder, kUnknown, kUnclosed, kLoneClose } kind;
    std::string_view text; // the literal, or the placeholder's name
    tPlaceholder placeholder = tPlaceholder::kCode;
    std::size_t part = 0;
};

// Reads the piece at `at` and moves past it. Literal text stops before the next brace; a
// doubled brace is one piece of literal text holding one brace.
tPiece nextPiece(std::string_view text, std::size_t& at) noexcept {
    // Reads text[at] unchecked, so callers ensure at < text.size(). Each path below moves `at` by
    // at least one, which is what ends the callers' loops.
    const char c = text[at];
    if (c != '{' && c != '}') {
        const std::size_t end = std::min(text.find_first_of("{}", at), text.size());
        tPiece piece{tPiece::kText, text.substr(at, end - at)};
        at = end;
        return piece;
    }
    // Tested before a placeholder is looked for, so "{{1}}" gives the texts "{", "1" and "}", and
    // not part 1.
    if (at + 1 < text.size() && text[at + 1] == c) {
        at += 2;
        return {tPiece::kText, text.substr(at - 1, 1)};
    }
    if (c == '}') {
        return {tPiece::kLoneClose, text.substr(at++, 1)};
    }
    // Looks for either brace: in "{a{b}" the second '{' comes first, so the one at offset 0 counts
    // as unclosed.
    const std::size_t close = text.find_first_of("{}", at + 1);
    if (close == std::string_view::npos || text[close] == '{') {
        return {tPiece::kUnclosed, text.substr(at++, 1)};
    }
    const std::string_view name = text.substr(at + 1, close - at - 1);
    at = close + 1;
    for (std::size_t i = 0; i < kNamedPlaceholderCount; ++i) {
        if (name == kNames[i]) {
            return {tPiece::kPlaceholder, name, static_cast<tPlaceholder>(i)};
        }
    }
    std::size_t part = 0;
    // At most three digits and no leading zero keep a part within 1 to kMaxPart; "{0}", "{01}" and
    // "{1000}" are unknown. The empty test comes first so that name[0] exists.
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

} // namespace

std::string_view placeholderName(tPlaceholder placeholder) noexcept {
    const auto i = static_cast<std::size_t>(placeholder);
    return i < kNamedPlaceholderCount ? kNames[i] : std::string_view("1");
}

tTemplateProblem checkTemplate(std::string_view text, tPlaceholderSet allowed) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = at;
        const tPiece piece = nextPiece(text, at);
        switch (piece.kind) {
        case tPiece::kText:
            break;
        case tPiece::kPlaceholder:
            // Only the kind of placeholder is checked, not the part's number: "{7}" passes even if
            // a description has two parts, and then expands to nothing.
            if ((allowed & placeholderBit(piece.placeholder)) == 0) {
                return {start,
                        "the placeholder {" + std::string(piece.text) + "} has no value here"};
            }
            break;
        case tPiece::kUnknown:
            return {start, "unknown placeholder {" + std::string(piece.text) + "}"};
        case tPiece::kUnclosed:
            return {start, "a '{' without its '}' (write {{ for a brace)"};
        case tPiece::kLoneClose:
            return {start, "a '}' without its '{' (write }} for a brace)"};
        }
    }
    return {};
}

bool usesParts(std::string_view text) noexcept {
    std::size_t at = 0;
    while (at < text.size()) {
        const tPiece piece = nextPiece(text, at);
        if (piece.kind == tPiece::kPlaceholder && (piece.placeholder == tPlaceholder::kAttribute ||
                                                   piece.placeholder == tPlaceholder::kValue ||
                                                   piece.placeholder == tPlaceholder::kPart)) {
            return true;
        }
    }
    return false;
}

void expandTemplate(std::string_view text, const tTemplateArguments& arguments, std::string& out) {
    std::size_t at = 0;
    while (at < text.size()) {
        const tPiece piece = nextPiece(text, at);
        if (piece.kind == tPiece::kText) {
            out += piece.text;
        } else if (piece.kind == tPiece::kPlaceholder) {
            // kPart's value is 9, one past the end of `named`, so it must be kept out of this
            // lookup.
            if (piece.placeholder != tPlaceholder::kPart) {
                out += arguments.named[static_cast<std::size_t>(piece.placeholder)];
            } else if (piece.part <= arguments.parts.size()) {
                // Parts count from 1 in a template and from 0 in the span; nextPiece never gives
                // part 0, so the subtraction cannot wrap.
                out += arguments.parts[piece.part - 1];
            }
        }
    }
}

} // namespace nBRAXENFORMAT100::nDETAIL
