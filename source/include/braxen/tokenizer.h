// Splitting a narrow, NUL-terminated string into tokens, in place and without allocation.
//
// Tokens are separated by white space (space, tab, line feed, vertical tab, form feed,
// carriage return). A token that begins with a double quote runs to the next double quote,
// white space included, or to the end of the string when no quote follows; a closing quote
// ends the token even when no white space follows it. A double quote inside a plain token is
// an ordinary character. There is no escape character.
//
// Use: n = getTokenCount(text); provide an array of n pointers; tokenizeString(n, text,
// array). Both functions follow the same scan, so they agree on every string.
#pragma once

#include <cstdint>

#include "braxen/braxenExport.h"

namespace nBRAXEN100 {

// The number of tokens in text; 0 for a null string. Changes nothing.
BRAXEN_API std::uint32_t getTokenCount(const char* text) noexcept;

// Stores a pointer to each token's first character (after the opening quote of a quoted
// token) into tokens, in order, and writes a NUL over the character that ended each token
// (its closing quote or the first white-space character after it). Opening quotes and the
// other white space stay in place. Stores at most count pointers and stops after the
// count-th token; does nothing when text or tokens is null or count is 0.
BRAXEN_API void tokenizeString(std::uint32_t count, char* text, char** tokens) noexcept;

} // namespace nBRAXEN100
