/*
 * Guards changes to a tStatus2 with the merge rule and maps codes to their names. raiseStatus and
 * assignStatus both ask raiseTakesEffect first, so a code of 0, or any code after an error, leaves
 * the target and its recorded location alone.
 */
#include "statusRules.h"

namespace nBRAXEN100 {

const char* statusCodeName(std::int32_t code) noexcept {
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

void raiseStatus(nDRAVIK100::tStatus2& status, std::int32_t code, const char* file,
                 std::uint32_t line) noexcept {
    // For example, -3 over 5 takes effect, while 5 or -7 over -3 is dropped.
    if (raiseTakesEffect(status.getCode(), code)) {
        status._allocateImplementationObject(code, kComponentName, file, line, nullptr);
    }
}

void assignStatus(nDRAVIK100::tStatus2& target, const nDRAVIK100::tStatus2& source) noexcept {
    // Assigning a status to itself changes nothing, since no code takes effect over an equal one.
    if (raiseTakesEffect(target.getCode(), source.getCode())) {
        target._assign(source);
    }
}

} // namespace nBRAXEN100
