// The one guard of the library's entry points: the standard containers report a failed
// allocation by throwing, which must not leave an exported function.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "braxen/format/formatCodes.h"

namespace nBRAXENFORMAT100::nDETAIL {

// Thrown inside when one of braxen's own containers could not give its contents (a wide
// string that could not be copied out of a value).
struct tOutOfMemory {};

// Runs `step` (answering a status, or nothing for 0); answers kFormatStatusOutOfMemory instead
// when it runs out of memory, with `out` cut back to the length it had.
template <class Step> std::int32_t guarded(std::string& out, Step&& step) noexcept {
    const std::size_t before = out.size();
    try {
        if constexpr (std::is_void_v<decltype(step())>) {
            step();
            return 0;
        } else {
            return step();
        }
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    } catch (const tOutOfMemory&) {
    }
    out.resize(before);
    return kFormatStatusOutOfMemory;
}

// The same for a step that builds no caller's text.
template <class Step> std::int32_t guarded(Step&& step) noexcept {
    std::string none;
    return guarded(none, static_cast<Step&&>(step));
}

} // namespace nBRAXENFORMAT100::nDETAIL
