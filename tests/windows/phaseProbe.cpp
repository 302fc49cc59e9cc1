// The probe DLL's phase handler, which tmplW32.cpp hands to the module entry in place of
// modulePhaseDispatch (BRAXEN_MODULE_PHASE_HANDLER).
#include "phaseProbe.h"

#include <windows.h>

#include <cstdlib>

#include "keel/keelEventLog.h"

namespace nBRAXEN100 {

std::int32_t probePhaseHandler(std::int32_t phase) {
    _keelLogEvent(nPHASEPROBE::kCategory, "", phase, "", "phase %d", static_cast<int>(phase));
    char failing[16];
    const DWORD length =
        GetEnvironmentVariableA(nPHASEPROBE::kFailingPhaseVariable, failing, sizeof failing);
    if (length > 0 && length < sizeof failing && std::atoi(failing) == phase) {
        return nPHASEPROBE::kFailure;
    }
    return 0;
}

} // namespace nBRAXEN100
