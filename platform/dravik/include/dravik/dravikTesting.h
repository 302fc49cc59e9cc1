// Test controls of the DRAVIK stand-in: what the trace and the check operations recorded,
// the answer of evalCheck, and the installed version range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dravik/dravikExport.h"
#include "keel/keelVersion.h"

namespace nDRAVIK100 {

// One line of the trace, as tTrace::putPrefix and the putf parts gave it.
struct tTraceLine {
    std::string component;   // the component that traced
    std::uint32_t version;   // its version word
    std::uint32_t line;      // the source line that traced
    std::string file;        // the source file that traced
    std::uint32_t level;     // the trace level
    std::uint32_t traceType; // the trace type
    std::string message;     // every putf part of the line, concatenated
};

// One report of a failed check, as notificationAction received it.
struct tCheckReport {
    std::string severity;  // the check's severity text
    std::string component; // the component whose check failed
    std::uint32_t version; // its version word
    std::uint32_t line;    // the source line of the check
    std::string file;      // the source file of the check
    std::string checkText; // from notificationAction
    bool continued;        // continuationAction followed
};

// The trace lines and the check reports recorded so far, oldest first.
DRAVIK_API std::vector<tTraceLine> dravikTraceLines();
DRAVIK_API std::vector<tCheckReport> dravikCheckReports();
// Number of evalCheck calls so far.
DRAVIK_API std::uint32_t dravikEvalCheckCalls();
// Forgets the trace lines and check reports and sets the evalCheck count to 0.
DRAVIK_API void dravikClearRecords();
// What evalCheck answers (default true).
DRAVIK_API void dravikSetEvalCheckAnswer(bool report);

// Sets the installed DRAVIK's version range (default: current 0x0190C000, oldest 0x01604000).
DRAVIK_API void dravikSetInstalledVersionRange(tSSVersion current, tSSVersion oldestCompatible);

} // namespace nDRAVIK100
