// The merge rule of every status VELKAN sets: an error stays, success takes the code, a
// warning gives way to an error only.
#pragma once

#include <cstdint>

namespace nVELKAN100::nInternal {

inline void mergeStatus(std::int32_t& status, std::int32_t code) noexcept {
    if (status < 0 || code == 0) {
        return;
    }
    if (status == 0 || code < 0) {
        status = code;
    }
}

} // namespace nVELKAN100::nInternal
