// The merge rule of every status DRAVIK sets: the first error wins, an error replaces a
// warning, a warning replaces only success.
#pragma once

#include <cstdint>

namespace nDRAVIK100::nInternal {

constexpr void mergeStatus(std::int32_t& status, std::int32_t code) noexcept {
    if (status == 0 || (status > 0 && code < 0)) {
        status = code;
    }
}

} // namespace nDRAVIK100::nInternal
