// Raising a status from a driver component in one call: the code, the component's name, the
// caller's own source file and line, and a clone of a description when there is one.
//
// raise keeps the rule every braxen operation follows: the first error wins, an error
// replaces a warning, and a warning replaces only success. A raise the rule turns away leaves
// the status as it was, with its earlier location and description.
//
//     raise(status, kStatusValueOutOfRange, "mydriver", &description);
//
// Defined here, inline: it adds nothing to what the library exports.
#pragma once

#include <cstdint>
#include <version>

#include "braxen/braxenExport.h"
#include "dravik/dravikStatus.h"
#include "keel/keelStatus.h"

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace nBRAXEN100 {

// Where a status is raised. Given as a default argument, it is made at the call that takes
// the default, so it holds the caller's file and line.
class tRaisePoint {
public:
#if defined(__cpp_lib_source_location)
    // The point of the call that takes this as a default argument.
    constexpr tRaisePoint(std::source_location where = std::source_location::current()) noexcept
        : _file(where.file_name()), _line(where.line()) {}
    // A point the caller names itself, e.g. one its own macro passes on.
    constexpr explicit tRaisePoint(const char* file, std::uint32_t line) noexcept
        : _file(file), _line(line) {}
#else
    // The same two ways, for a standard library without std::source_location (clang 14 over
    // libstdc++ 12): through the compiler built-ins it is made of.
    constexpr explicit tRaisePoint(const char* file = __builtin_FILE(),
                                   std::uint32_t line = __builtin_LINE()) noexcept
        : _file(file), _line(line) {}
#endif

    // The source file, as the compiler names it (relative to the source root in a build that
    // maps its paths, as braxen's own does).
    constexpr const char* file() const noexcept {
        return _file;
    }
    // The line, from 1.
    constexpr std::uint32_t line() const noexcept {
        return _line;
    }

private:
    const char* _file;
    std::uint32_t _line;
};

// Raises `code` into `status` with the component's name, the caller's file and line and a
// clone of `description` (null: none), when the rule lets the code take effect; a code of 0
// never does. Answers 0, also when the rule turned the code away, or the negative status of a
// part the status could not keep (out of memory for the location or the clone; the code is
// set in any case).
inline std::int32_t raise(nDRAVIK100::tStatus2& status, std::int32_t code, const char* component,
                          const nDRAVIK100::iStatus2Description* description,
                          tRaisePoint where = tRaisePoint()) noexcept {
    if (!keelMergeTakesEffect(status.getCode(), code)) {
        return 0;
    }
    return status._allocateImplementationObject(code, component, where.file(), where.line(),
                                                description);
}

// The same without a description.
inline std::int32_t raise(nDRAVIK100::tStatus2& status, std::int32_t code, const char* component,
                          tRaisePoint where = tRaisePoint()) noexcept {
    return raise(status, code, component, nullptr, where);
}

} // namespace nBRAXEN100
