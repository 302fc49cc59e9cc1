// Internal text conversions of the library (not exported): widening narrow strings and
// vectors of them into the wide strings that descriptions store.
//
// A narrow byte becomes the wide character of the same value taken as a signed 8-bit number,
// sign-extended to 16 bits: 0x00 to 0x7F stay U+0000 to U+007F, 0x80 to 0xFF become U+FF80 to
// U+FFFF. No code page is involved, and embedded NULs are copied like any other byte.
#pragma once

#include <cstddef>

#include "braxen/stl/string.h"
#include "braxen/stl/vector.h"
#include "dravik/dravikStatus.h"

namespace nBRAXEN100 {

// Replaces destination with the widened source. Raises kStatusOutOfMemory into status when
// the source records an allocation failure or the destination cannot get room for the
// text; the conversion is carried out all the same, and the destination then holds as much
// of the text as it could get memory for, from its start. Never reads the status first.
void convertNarrowToWideString(const nSTL::string& source, nSTL::wstring& destination,
                               nDRAVIK100::tStatus2& status) noexcept;

// The same for the length bytes at text, which need not end with a NUL (the number
// conversions widen straight from their local buffer).
void convertNarrowToWideString(const char* text, std::size_t length, nSTL::wstring& destination,
                               nDRAVIK100::tStatus2& status) noexcept;

// Replaces destination with one widened string per source string, in order, by
// convertNarrowToWideString. When the destination cannot hold that many strings it raises
// kStatusOutOfMemory and converts none.
void convertNarrowToWideStringVector(const nSTL::vector<nSTL::string>& source,
                                     nSTL::vector<nSTL::wstring>& destination,
                                     nDRAVIK100::tStatus2& status) noexcept;

} // namespace nBRAXEN100
