// Test controls of the DRAVIK stand-in: what the trace and the check operations recorded,
// the answer of evalCheck, and the installed version range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dravik/dravikExport.h"
#include "keel/keelVersion.h"

namespace nDRAVIK100 {

struct tTraceLine {
    std::string component;
    std::uint32_t version;
    std::uint32_t line;
    std::string file;
    std::uint32_t level;
    std::uint32_t traceType;
    std::string message; // every putf part of the line, concatenated
};

struct tCheckReport {
    std::string severity;
    std::string component;
    std::uint32_t version;
    std::uint32_t line;
    std::string file;
    std::string checkText; // from notificationAction
    bool continued;        // continuationAction followed
};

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
