// Numbers as wide strings, for the text values of status descriptions.
//
// Integers are written in decimal: "-" for a negative value, then the digits without leading
// zeros, grouping or plus sign. A double is written exactly as the runtime's "%.16le"
// writes it: one digit, ".", sixteen digits, then "e", the exponent's sign and digits (the
// runtime's minimum exponent width and its texts for infinities and NaNs).
//
// No function throws or reads the status before working: each conversion is always carried
// out, and an allocation failure raises kStatusOutOfMemory (-50352) into the status by the
// library's raise rule (first error wins). The text is then shorter than it should be, or
// empty.
#pragma once

#include <cstdint>

#include "braxen/braxenExport.h"
#include "braxen/stl/string.h"
#include "dravik/dravikStatus.h"

namespace nBRAXEN100 {

// `value` as wide text: an integer in decimal, a double as "%.16le" writes it. Out of memory
// raises kStatusOutOfMemory into `status`, and the text is then shorter, or empty.
BRAXEN_API nSTL::wstring convertToWideString(std::int32_t value,
                                             nDRAVIK100::tStatus2& status) noexcept;
BRAXEN_API nSTL::wstring convertToWideString(std::uint32_t value,
                                             nDRAVIK100::tStatus2& status) noexcept;
BRAXEN_API nSTL::wstring convertToWideString(std::uint64_t value,
                                             nDRAVIK100::tStatus2& status) noexcept;
BRAXEN_API nSTL::wstring convertToWideString(double value, nDRAVIK100::tStatus2& status) noexcept;

} // namespace nBRAXEN100
