// The one guard of the library's entry points: the standard containers report a failed
// allocation by throwing, which must not leave an exported function. It is caught here and
// nowhere else; the library's own steps answer their errors as statuses.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "braxen/format/formatCodes.h"

namespace nBRAXENFORMAT100::nDETAIL {

// Runs `step` (answering a status, or nothing for 0). Out of memory, whether a standard
// container threw or the step answered kFormatStatusOutOfMemory, it answers
// kFormatStatusOutOfMemory with `out` cut back to the length it had.
template <class Step> std::int32_t guarded(std::string& out, Step&& step) noexcept {
    const std::size_t before = out.size();
    std::int32_t status = kFormatStatusOutOfMemory;
    try {
        if constexpr (std::is_void_v<decltype(step())>) {
            step();
            status = 0;
        } else {
            status = step();
        }
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    if (status == kFormatStatusOutOfMemory) {
        out.resize(before);
    }
    return status;
}

// The same for a step that builds no caller's text.
template <class Step> std::int32_t guarded(Step&& step) noexcept {
    std::string none;
    return guarded(none, static_cast<Step&&>(step));
}

} // namespace nBRAXENFORMAT100::nDETAIL
