/*
 * Checks message templates and fills them in: checkTemplate walks a text piece by piece and
 * returns the first problem, while expandTemplate appends the text with its values and reports no
 * problem itself.
 */
#include "_messageTemplate.h"

namespace nBRAXENFORMAT100::nDETAIL {

std::string_view placeholderName(tPlaceholder placeholder) noexcept {
    const auto i = static_cast<std::size_t>(placeholder);
    // An index past the named placeholders stands for the numbered parts, which share the one name
    // "1".
    return i < kNamedPlaceholderCount ? kPlaceholderNames[i] : std::string_view("1");
}

tTemplateProblem checkTemplate(std::string_view text, tPlaceholderSet allowed) {
    std::size_t at = 0;
    while (at < text.size()) {
        // Kept because nextPiece moves `at`; a problem is reported where its piece begins.
        const std::size_t start = at;
        const tPiece piece = nextPiece(text, at);
        switch (piece.kind) {
        case tPiece::kText:
            break;
        case tPiece::kPlaceholder:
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

// Appends without clearing `out`; if growing it throws, the pieces already added stay.
void expandTemplate(std::string_view text, const tTemplateArguments& arguments, std::string& out) {
    expandTemplate(
        text, [&](std::string_view literal) { out += literal; },
        [&](tPlaceholder placeholder) {
            out += arguments.named[static_cast<std::size_t>(placeholder)];
        },
        [&](std::size_t part) {
            // Parts count from 1: given two, part 2 reads parts[1] and part 3 adds nothing.
            if (part <= arguments.parts.size()) {
                out += arguments.parts[part - 1];
            }
        });
}

} // namespace nBRAXENFORMAT100::nDETAIL
