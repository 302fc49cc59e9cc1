// The codes the formatting library answers. A status is a signed 32-bit word, as everywhere in
// braxen: 0 success, negative an error (nothing usable was made), positive a warning (the text
// was made, with a note saying what was wrong with the input).
#pragma once

#include <cstdint>

namespace nBRAXENFORMAT100 {

// Text could not grow, or a catalogue's tables could not be built. Same code as braxenu's.
inline constexpr std::int32_t kFormatStatusOutOfMemory = -50352;
// A null pointer where an object was needed. Same code as braxenu's.
inline constexpr std::int32_t kFormatStatusNullParameter = -50004;

// Catalogue loading; each comes with one error line "<file>:<line>:<column>: <what>".
// The file cannot be opened or read.
inline constexpr std::int32_t kFormatStatusCatalogUnreadable = -51301;
// The file is not JSON.
inline constexpr std::int32_t kFormatStatusCatalogSyntax = -51302;
// A member has the wrong type, an unknown name, or a key that is not a number.
inline constexpr std::int32_t kFormatStatusCatalogType = -51303;
// A template names a placeholder it cannot have, or a brace is not closed.
inline constexpr std::int32_t kFormatStatusCatalogPlaceholder = -51304;

// Formatting warnings: the text was made, with a note in it.
// Control elements that do not match the values: an element asks for more values than its
// vector holds, names an unknown data type, or values are left that no element took.
inline constexpr std::int32_t kFormatStatusDescriptionMismatch = 51310;
// The description's internal status is an error: its values were not walked.
inline constexpr std::int32_t kFormatStatusDescriptionInvalid = 51311;
// A description of a class the formatter does not know.
inline constexpr std::int32_t kFormatStatusUnknownDescription = 51312;
// A value of a conflicting-attributes pair is null or could not be read.
inline constexpr std::int32_t kFormatStatusValueMissing = 51313;

} // namespace nBRAXENFORMAT100
