#include "braxen/stringUtilities.h"

#include <cstddef>

#include "_utilities.h"
#include "braxen/integerFormatting.h"
#include "text/_doubleText.h"

namespace nBRAXEN100 {

namespace {

// Every overload renders into a local buffer and widens from there into the result.
nSTL::wstring widenRendered(const char* text, std::size_t length, nDRAVIK100::tStatus2& status) {
    nSTL::wstring result;
    convertNarrowToWideString(text, length, result, status);
    return result;
}

template <class T> nSTL::wstring convertInteger(T value, nDRAVIK100::tStatus2& status) {
    // The longest text: "-" and the 19 digits of the largest signed 64-bit magnitude, or the
    // 20 digits of the largest unsigned 64-bit value, and the NUL.
    char buffer[21];
    const char* end = itoa(buffer, value, 10);
    return widenRendered(buffer, static_cast<std::size_t>(end - buffer), status);
}

} // namespace

nSTL::wstring convertToWideString(std::int32_t value, nDRAVIK100::tStatus2& status) noexcept {
    return convertInteger(static_cast<std::int64_t>(value), status);
}

nSTL::wstring convertToWideString(std::uint32_t value, nDRAVIK100::tStatus2& status) noexcept {
    return convertInteger(value, status);
}

nSTL::wstring convertToWideString(std::uint64_t value, nDRAVIK100::tStatus2& status) noexcept {
    return convertInteger(value, status);
}

nSTL::wstring convertToWideString(double value, nDRAVIK100::tStatus2& status) noexcept {
    char buffer[kDoubleTextCapacity];
    const std::size_t length = formatDouble(value, buffer);
    return widenRendered(buffer, length, status);
}

} // namespace nBRAXEN100
