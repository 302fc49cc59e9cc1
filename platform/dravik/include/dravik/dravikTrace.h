// DRAVIK's trace and check operations, and its version check.
#pragma once

#include <cstdint>

#include "dravik/dravikExport.h"
#include "keel/keelVersion.h"

namespace nDRAVIK100 {

// The process's trace. A line is a prefix, any number of formatted parts, and endl, which
// records it; each thread builds its own line, so lines of threads never mix.
class DRAVIK_API tTrace {
public:
    // The one trace of the process; `reserved` is null.
    static tTrace& getInstance(void* reserved);
    // Begins the calling thread's line: who traces, from where, at which level and type.
    tTrace& putPrefix(const char* component, std::uint32_t version, std::uint32_t line,
                      const char* file, std::uint32_t level, std::uint32_t traceType);
    // Appends a printf-style part to the calling thread's line.
    tTrace& putf(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // Records the calling thread's line and begins none.
    tTrace& endl();

private:
    tTrace() = default;
};

// Answers whether a failed check of that severity at that place is to be reported.
DRAVIK_API bool evalCheck(const char* severity, const char* component, std::uint32_t version,
                          std::uint32_t line, const char* file);
// Reports a failed check with its text.
DRAVIK_API void notificationAction(const char* severity, const char* component,
                                   std::uint32_t version, std::uint32_t line, const char* file,
                                   const char* checkText);
// Decides how the process goes on after a reported check; this stand-in records and returns.
DRAVIK_API void continuationAction(const char* severity, const char* component,
                                   std::uint32_t version, std::uint32_t line, const char* file);

// DRAVIK's version check against its installed range (see dravikTesting.h). Does nothing on a
// negative status; otherwise merges the outcome into status (0 when [oldest, newest] overlaps
// the installed range, else KEEL's range code): success takes it, a warning only an error.
DRAVIK_API void compareVersion(const tSSVersion& newest, const tSSVersion& oldest,
                               std::int32_t& status, const char* component = nullptr);

} // namespace nDRAVIK100
