// The text of a double as "%.16le" writes it, behind convertToWideString (not exported).
#pragma once

#include <cstddef>

namespace nBRAXEN100 {

// Room for the text of formatDouble, NUL included.
inline constexpr std::size_t kDoubleTextCapacity = 32;

// Writes exactly what the runtime's snprintf writes for "%.16le" (an optional "-", one
// digit, ".", sixteen digits, "e", the exponent's sign and digits), and answers its length.
// Finite values in the default rounding mode and with "." as the locale's decimal point take
// a fast exact path; everything else goes to snprintf itself.
std::size_t formatDouble(double value, char (&buffer)[kDoubleTextCapacity]) noexcept;

} // namespace nBRAXEN100
