// The module template for Windows: DllMain hands each notification to the module entry.
// The C runtime calls it after the library's static initialisation and, at process detach,
// before its static destruction.
#include <windows.h>

#include "_module.h"

// The phase handler that DllMain hands to the module entry. A test builds a probe DLL from this
// file with a handler of its own (BRAXEN_MODULE_PHASE_HANDLER=name, declared here in
// nBRAXEN100) to see phases that the module's handler does nothing in.
#ifdef BRAXEN_MODULE_PHASE_HANDLER
namespace nBRAXEN100 {
std::int32_t BRAXEN_MODULE_PHASE_HANDLER(std::int32_t phase);
}
#else
#define BRAXEN_MODULE_PHASE_HANDLER modulePhaseDispatch
#endif

namespace nBRAXEN100 {

namespace {
HINSTANCE gModuleInstance = nullptr;
}

bool _queryModuleFilePath(char* buffer, std::uint32_t size) {
    if (size == 0) {
        return false;
    }
    // A path longer than the buffer comes back cut short, which is what the log wants.
    const DWORD length = GetModuleFileNameA(gModuleInstance, buffer, size);
    buffer[size - 1] = '\0';
    return length != 0;
}

} // namespace nBRAXEN100

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    using namespace nBRAXEN100;
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        gModuleInstance = instance;
        return moduleEntry(tModuleNotification::kProcessAttach, BRAXEN_MODULE_PHASE_HANDLER,
                           __FILE__, __LINE__)
                   ? TRUE
                   : FALSE;
    case DLL_PROCESS_DETACH:
        return moduleEntry(tModuleNotification::kProcessDetach, BRAXEN_MODULE_PHASE_HANDLER,
                           __FILE__, __LINE__)
                   ? TRUE
                   : FALSE;
    case DLL_THREAD_ATTACH:
        return moduleEntry(tModuleNotification::kThreadAttach, BRAXEN_MODULE_PHASE_HANDLER,
                           __FILE__, __LINE__)
                   ? TRUE
                   : FALSE;
    case DLL_THREAD_DETACH:
        return moduleEntry(tModuleNotification::kThreadDetach, BRAXEN_MODULE_PHASE_HANDLER,
                           __FILE__, __LINE__)
                   ? TRUE
                   : FALSE;
    default:
        return TRUE;
    }
}
