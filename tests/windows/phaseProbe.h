// The probe DLL: the library's real DllMain (tmplW32.cpp) and module entry (module.cpp) with
// a phase handler that records each phase it is given in KEEL's event log, so that a test
// sees every notification's phases, and fails one phase on request.
#pragma once

#include <cstdint>

namespace nPHASEPROBE {

// The probe DLL's file name.
inline constexpr const char kDllName[] = "braxenuPhaseProbe.dll";
// Category of the handler's entries in KEEL's event log; the number is the phase.
inline constexpr const char kCategory[] = "phaseProbe";
// When this environment variable holds a phase number, the handler answers kFailure for it.
inline constexpr const char kFailingPhaseVariable[] = "BRAXEN_PROBE_FAILING_PHASE";
inline constexpr std::int32_t kFailure = -7;

} // namespace nPHASEPROBE
