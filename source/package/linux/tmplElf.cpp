// The module template for ELF systems. Its constructor and destructor drive the module
// entry; this object is linked last, so the constructor runs after the library's static
// initialisation and the destructor before its static destruction.
#include <dlfcn.h>

#include <cstdio>

#include "_module.h"

namespace nBRAXEN100 {

bool _queryModuleFilePath(char* buffer, std::uint32_t size) {
    Dl_info info;
    if (size == 0 || dladdr(reinterpret_cast<void*>(&_queryModuleFilePath), &info) == 0 ||
        info.dli_fname == nullptr) {
        return false;
    }
    std::snprintf(buffer, size, "%s", info.dli_fname);
    return true;
}

namespace {

__attribute__((constructor)) void moduleAttach() {
    if (!moduleEntry(tModuleNotification::kProcessAttach, modulePhaseDispatch, __FILE__,
                     __LINE__)) {
        // A failed attach cannot refuse the load here: undo the phases that succeeded.
        moduleEntry(tModuleNotification::kProcessDetach, modulePhaseDispatch, __FILE__, __LINE__);
    }
}

__attribute__((destructor)) void moduleDetach() {
    moduleEntry(tModuleNotification::kProcessDetach, modulePhaseDispatch, __FILE__, __LINE__);
}

} // namespace
} // namespace nBRAXEN100
