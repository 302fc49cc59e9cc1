// The module template for Windows: DllMain hands each notification to the module entry.
// The C runtime calls it after the library's static initialisation and, at process detach,
// before its static destruction.
#include <windows.h>

#include "module.h"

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
        return moduleEntry(tModuleNotification::kProcessAttach, modulePhaseDispatch, __FILE__,
                           __LINE__)
                   ? TRUE
                   : FALSE;
    case DLL_PROCESS_DETACH:
        return moduleEntry(tModuleNotification::kProcessDetach, modulePhaseDispatch, __FILE__,
                           __LINE__)
                   ? TRUE
                   : FALSE;
    case DLL_THREAD_ATTACH:
        return moduleEntry(tModuleNotification::kThreadAttach, modulePhaseDispatch, __FILE__,
                           __LINE__)
                   ? TRUE
                   : FALSE;
    case DLL_THREAD_DETACH:
        return moduleEntry(tModuleNotification::kThreadDetach, modulePhaseDispatch, __FILE__,
                           __LINE__)
                   ? TRUE
                   : FALSE;
    default:
        return TRUE;
    }
}
