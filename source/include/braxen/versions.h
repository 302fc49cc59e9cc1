// The library's version functions, and the check of the installed platform libraries'
// versions that runs when the module loads.
#pragma once

#include <cstdint>

#include "braxen/braxenExport.h"
#include "braxen/versionRecord.h"
#include "keel/keelVersion.h"

namespace nBRAXEN100 {

inline constexpr std::uint32_t kCurrentVersion = BRAXEN_VERSION;      // the CMake project's
inline constexpr std::uint32_t kOldestCompatibleVersion = 0x01004C00; // 1.0.0, phase 4, 3072

// Answer the library's versions; the status is ignored and left unchanged.
BRAXEN_API tSSVersion getCurrentVersion(std::int32_t& status);
BRAXEN_API tSSVersion getOldestCompatibleVersion(std::int32_t& status);

// Checks that a caller desiring versions from `oldest` to `newest` can use this library:
// accepted exactly when [oldest, newest] overlaps [oldest compatible, current]. Otherwise the
// status receives kStatusVersionRangeInvalid, kStatusInstalledVersionTooNew or
// kStatusInstalledVersionTooOld by the merge rule, and the failed check is reported through
// DRAVIK with `component` (or without, when null) and the four version texts. Does nothing on
// a negative status.
BRAXEN_API void compareVersion(const tSSVersion& newest, const tSSVersion& oldest,
                               std::int32_t& status, const char* component = nullptr);

} // namespace nBRAXEN100
