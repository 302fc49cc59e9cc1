// The module: its phase protocol with KEEL and the portable entry that the platform's module
// template (DllMain on Windows, an ELF constructor and destructor on Linux) calls after the
// static initialisation and before the static destruction of the library.
#pragma once

#include <cstdint>

#include "keel/keelEventLog.h"

namespace nBRAXEN100 {

enum tModulePhase : std::int32_t {
    kModulePhaseLoad = 0,
    kModulePhaseUnload = 1,
    kModulePhaseStart = 2,
    kModulePhaseStop = 3,
    kModulePhaseThreadAttach = 4,
    kModulePhaseThreadDetach = 5,
};

enum class tModuleNotification { kProcessAttach, kProcessDetach, kThreadAttach, kThreadDetach };

inline constexpr const char kModuleFileName[] = "braxenu.dll";
inline constexpr std::uint32_t kModulePathSize = 260;

// 1 once the load phase, respectively the start phase, succeeded; never reset.
extern std::int32_t moduleLoaded;
extern std::int32_t moduleStarted;
// The module's file path, filled when an attach fails; always NUL-terminated.
extern char modulePath[kModulePathSize];

// Checks KEEL, VELKAN and DRAVIK against the ranges this library desires, reporting each
// mismatch; never stops the load. A warning from one check is passed into the next.
void checkDependencyVersions() noexcept;

// The module's phase handler: the load phase checks the platform libraries' versions; no
// phase fails.
std::int32_t modulePhaseDispatch(std::int32_t phase);

// Runs the steps of one notification with `handler` as the phase handler, and answers what to
// report to the operating system (true for success). `templateFile` and `templateLine` name
// the module template's call, for the failure log.
bool moduleEntry(tModuleNotification notification, tModulePhaseHandler handler,
                 const char* templateFile, std::uint32_t templateLine);

// The module's file path into buffer (NUL-terminated, truncated to size); false when the
// operating system cannot tell. Supplied by the module template of each platform.
bool _queryModuleFilePath(char* buffer, std::uint32_t size);

} // namespace nBRAXEN100
