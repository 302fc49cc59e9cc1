// How every operation of the library reads, raises and merges statuses (the codes it raises
// are public, in braxen/statusCodes.h).
//
// A plain status is a signed 32-bit word (0 success, negative error, positive warning). A
// tStatus2 also records where its code was raised. Every rule keeps the first error: an error
// replaces a warning, a warning replaces only success.
#pragma once

#include <cstdint>

#include "braxen/statusCodes.h"
#include "dravik/dravikStatus.h"
#include "keel/keelStatus.h"

namespace nBRAXEN100 {

// The component name recorded with every status the library raises.
inline constexpr const char* kComponentName = "braxenu";

// The name of one of the library's codes ("kStatusOutOfMemory", ...), or null for any other
// code. Inline, so that the inspector, which names the codes it shows, needs no internal
// function of the shared library.
constexpr const char* statusCodeName(std::int32_t code) noexcept {
    switch (code) {
    case kStatusOutOfMemory:
        return "kStatusOutOfMemory";
    case kStatusWrongClass:
        return "kStatusWrongClass";
    case kStatusAbstractClass:
        return "kStatusAbstractClass";
    case kStatusNullParameter:
        return "kStatusNullParameter";
    case kStatusDeviceDataMissing:
        return "kStatusDeviceDataMissing";
    case kStatusComponentNotLoaded:
        return "kStatusComponentNotLoaded";
    case kStatusVersionRangeInvalid:
        return "kStatusVersionRangeInvalid";
    case kStatusInstalledVersionTooOld:
        return "kStatusInstalledVersionTooOld";
    case kStatusInstalledVersionTooNew:
        return "kStatusInstalledVersionTooNew";
    default:
        return nullptr;
    }
}

// Merges a new code into a plain status: the first error wins, an error replaces a warning,
// a warning replaces only success.
constexpr void mergeStatus(std::int32_t& status, std::int32_t code) noexcept {
    keelMergeStatus(status, code);
}

// Whether raising `code` into a status holding `current` changes it (the merge rule above;
// a code of 0 never does).
constexpr bool raiseTakesEffect(std::int32_t current, std::int32_t code) noexcept {
    return keelMergeTakesEffect(current, code);
}

// Raises `code` into a tStatus2 with "braxenu", the raising point's file and line and no
// description, when the merge rule lets it take effect; otherwise nothing happens and the
// earlier location stays.
void raiseStatus(nDRAVIK100::tStatus2& status, std::int32_t code, const char* file,
                 std::uint32_t line) noexcept;

#define BRAXEN_RAISE(status, code) ::nBRAXEN100::raiseStatus((status), (code), __FILE__, __LINE__)

// Carries a source status into a target (code, location and description) when the merge
// rule lets the source's code take effect.
void assignStatus(nDRAVIK100::tStatus2& target, const nDRAVIK100::tStatus2& source) noexcept;

// Raises kStatusOutOfMemory when a container's failure record is set.
#define BRAXEN_CHECK_CONTAINER(status, container)                                                  \
    do {                                                                                           \
        if ((container).failed()) {                                                                \
            BRAXEN_RAISE((status), ::nBRAXEN100::kStatusOutOfMemory);                              \
        }                                                                                          \
    } while (false)

} // namespace nBRAXEN100
