// Integer-to-text formatting into a caller's buffer: itoa (plain digits), paditoa (exactly a
// given number of digits) and xitoa (digits behind a prefix naming the radix).
//
// No allocation, locale or status. Digits above 9 are the upper-case letters A to Z, so the
// radix runs from 2 to 36; for any other radix a function writes the empty text and returns
// the buffer's start. Each function writes a NUL-terminated text at the start of the buffer
// and returns the position of that NUL, so further text can be appended right behind it.
//
// Buffer sizes for radix 2 (the longest texts), NUL included: itoa 33 (unsigned 32-bit),
// 65 (unsigned 64-bit), 66 (signed 64-bit); xitoa 35, 67, 68; paditoa width + 1.
#pragma once

#include <cstdint>

#include "braxen/braxenExport.h"

namespace nBRAXEN100 {

// The digits of value, most significant first, without leading zeros ("0" for zero).
BRAXEN_API char* itoa(char* buffer, std::uint32_t value, std::uint32_t radix) noexcept;
BRAXEN_API char* itoa(char* buffer, std::uint64_t value, std::uint32_t radix) noexcept;
// "-" for a negative value, then the digits of its magnitude (the most negative value too).
BRAXEN_API char* itoa(char* buffer, std::int64_t value, std::uint32_t radix) noexcept;

// Exactly width digits: a shorter value is padded with leading zeros, a longer one keeps
// only its width least significant digits. Width 0 writes the empty text.
BRAXEN_API char* paditoa(char* buffer, std::uint32_t value, std::uint32_t width,
                         std::uint32_t radix) noexcept;

// The radix prefix ("0x" for 16, none for 10, otherwise the radix in decimal and "#", as in
// 2#101), then the digits as itoa writes them.
BRAXEN_API char* xitoa(char* buffer, std::uint32_t value, std::uint32_t radix) noexcept;
BRAXEN_API char* xitoa(char* buffer, std::uint64_t value, std::uint32_t radix) noexcept;
// "-" for a negative value, then the prefix and the digits of the magnitude.
BRAXEN_API char* xitoa(char* buffer, std::int64_t value, std::uint32_t radix) noexcept;

} // namespace nBRAXEN100
