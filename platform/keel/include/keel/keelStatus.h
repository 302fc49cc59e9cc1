// The merge rule by which every platform library sets a status: the first error wins, an
// error replaces a warning, a warning replaces only success.
#pragma once

#include <cstdint>

// Merges `code` into `status` by the rule above.
constexpr void keelMergeStatus(std::int32_t& status, std::int32_t code) noexcept {
    if (status == 0 || (status > 0 && code < 0)) {
        status = code;
    }
}

// The same through a status pointer; a null status takes nothing.
constexpr void keelMergeStatus(std::int32_t* status, std::int32_t code) noexcept {
    if (status != nullptr) {
        keelMergeStatus(*status, code);
    }
}
