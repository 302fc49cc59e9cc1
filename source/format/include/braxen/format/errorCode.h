// braxen's statuses as std::error_code, for code that speaks the standard library's error
// vocabulary.
//
// statusCategory() is the category of every braxen status code: the value of an error_code
// is the status code itself, unchanged. 0 is success, a negative value an error, and a
// positive value a warning, which as an error_code is true like an error: test
// `code.value() < 0` where a warning counts as success. The category names the codes of
// braxenu (braxen/statusCodes.h), of this library (braxen/format/formatCodes.h) and the two of
// the status library; any other code, a driver's own, reads "error -71010" or
// "warning 71020". Out of memory is equivalent to std::errc::not_enough_memory and a null
// argument to std::errc::invalid_argument.
//
//     std::error_code code = toErrorCode(status);          // a tStatus2 or a plain status
//     if (code == tStatusCode::kOutOfMemory) { ... }
//
// The category is one object for the whole process, in this library.
#pragma once

#include <cstdint>
#include <system_error>
#include <type_traits>

#include "braxen/format/formatExport.h"
#include "braxen/statusCodes.h"
#include "dravik/dravikStatus.h"

namespace nBRAXENFORMAT100 {

// braxenu's status codes, as an enumeration that converts to std::error_code.
enum class tStatusCode : std::int32_t {
    kOutOfMemory = nBRAXEN100::kStatusOutOfMemory,
    kWrongClass = nBRAXEN100::kStatusWrongClass,
    kAbstractClass = nBRAXEN100::kStatusAbstractClass,
    kNullParameter = nBRAXEN100::kStatusNullParameter,
    kDeviceDataMissing = nBRAXEN100::kStatusDeviceDataMissing,
    kComponentNotLoaded = nBRAXEN100::kStatusComponentNotLoaded,
    kVersionRangeInvalid = nBRAXEN100::kStatusVersionRangeInvalid,
    kInstalledVersionTooOld = nBRAXEN100::kStatusInstalledVersionTooOld,
    kInstalledVersionTooNew = nBRAXEN100::kStatusInstalledVersionTooNew,
};

// The category of braxen's status codes, named "braxen". Its message for a code never
// throws: without memory for the text it answers an empty string.
BRAXEN_FORMAT_API const std::error_category& statusCategory() noexcept;

// What the category's message says of a code, without allocating; null for a code it does
// not name.
BRAXEN_FORMAT_API const char* statusCodeMessage(std::int32_t code) noexcept;

// The code as an error_code of statusCategory(). std::error_code's converting constructor
// finds it, so that `std::error_code code = tStatusCode::kOutOfMemory;` works.
inline std::error_code make_error_code(tStatusCode code) noexcept {
    return {static_cast<int>(code), statusCategory()};
}

// A plain status, or the code of a tStatus2, as an error_code of statusCategory(). The
// location and description of a tStatus2 have no place in an error_code and stay behind.
inline std::error_code toErrorCode(std::int32_t status) noexcept {
    return {static_cast<int>(status), statusCategory()};
}
inline std::error_code toErrorCode(const nDRAVIK100::tStatus2& status) noexcept {
    return toErrorCode(status.getCode());
}

} // namespace nBRAXENFORMAT100

template <> struct std::is_error_code_enum<nBRAXENFORMAT100::tStatusCode> : std::true_type {};
