#include "_statusRules.h"

namespace nBRAXEN100 {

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
