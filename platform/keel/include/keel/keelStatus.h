// The merge rule by which every platform library sets a status: the first error wins, an
// error replaces a warning, a warning replaces only success.
#pragma once

#include <cstdint>

// Whether merging `code` into a status holding `current` changes it: the rule above, written
// once for every layer (a code of 0 never changes a status).
constexpr bool keelMergeTakesEffect(std::int32_t current, std::int32_t code) noexcept {
    return code != 0 && (current == 0 || (current > 0 && code < 0));
}

// Merges `code` into `status` by the rule above.
constexpr void keelMergeStatus(std::int32_t& status, std::int32_t code) noexcept {
    if (keelMergeTakesEffect(status, code)) {
        status = code;
    }
}

// The same through a status pointer; a null status takes nothing.
constexpr void keelMergeStatus(std::int32_t* status, std::int32_t code) noexcept {
    if (status != nullptr) {
        keelMergeStatus(*status, code);
    }
}
