// Message templates: text with placeholders in braces, "{severity} {code} from {component}",
// "{1}" for the first part of a description, "{{" and "}}" for braces themselves. A template is
// kept as its text: it is checked once, when a catalogue is loaded, and expanded by a scan.
#pragma once

#include <cstddef>
#include <cstdint>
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
// Whether a sound template names {attribute}, {value} or a part.
bool usesParts(std::string_view text) noexcept;

// The values placeholders stand for; a part beyond `parts` is empty.
struct tTemplateArguments {
    std::string_view named[kNamedPlaceholderCount];
    std::span<const std::string_view> parts;
};
// Appends a sound template with its placeholders replaced. Throws only std::bad_alloc and
// std::length_error.
void expandTemplate(std::string_view text, const tTemplateArguments& arguments, std::string& out);

} // namespace nBRAXENFORMAT100::nDETAIL
