#include "_module.h"

#include <cstdio>
#include <cstring>

#include "braxen/versions.h"
#include "version.h"

namespace nBRAXEN100 {

std::int32_t moduleLoaded = 0;
std::int32_t moduleStarted = 0;
char modulePath[kModulePathSize] = "";

namespace {

void logPhase(std::int32_t phase, tModulePhaseHandler handler) {
    pkgModulePackageEventLog(phase, kModuleFileName, BRAXEN_BUILD_TAG, "ssMain", handler);
}

// Fills modulePath and records the failed notification in KEEL's event log.
void logFailure(const char* format, std::int32_t status, const char* templateFile,
                std::uint32_t templateLine) {
    if (!_queryModuleFilePath(modulePath, kModulePathSize)) {
        std::snprintf(modulePath, kModulePathSize, "%s", "Unknown");
    }
    // Guarantees an end for the %s of the log format even if the path query filled the whole
    // buffer.
    modulePath[kModulePathSize - 1] = '\0';
    char location[kModulePathSize + 32];
    std::snprintf(location, sizeof location, "%s:%u - ", templateFile,
                  static_cast<unsigned>(templateLine));
    _keelLogEvent("ssUser", location, 10, "", format, modulePath, static_cast<int>(status));
}

bool processAttach(tModulePhaseHandler handler, const char* templateFile,
                   std::uint32_t templateLine) {
    moduleLoaded = 0;
    moduleStarted = 0;
    logPhase(kModulePhaseLoad, handler);
    // Only a negative status means failure; a positive one lets the attach go on to the start
    // phase.
    std::int32_t status = handler(kModulePhaseLoad);
    if (status >= 0) {
        moduleLoaded = 1;
        logPhase(kModulePhaseStart, handler);
        status = handler(kModulePhaseStart);
        if (status >= 0) {
            moduleStarted = 1;
            return true;
        }
    }
    // Reached from either phase, with that phase's status. If start failed, moduleLoaded stays 1,
    // so a later detach runs unload but skips stop.
    logFailure("DllMain(DLL_PROCESS_ATTACH) of %s failed with status %d\n", status, templateFile,
               templateLine);
    return false;
}

// Undoes the phases in reverse order and ignores the handler's statuses. Each phase is logged
// after its handler here, but before it in processAttach.
void processDetach(tModulePhaseHandler handler) {
    if (moduleStarted == 1) {
        handler(kModulePhaseStop);
        logPhase(kModulePhaseStop, handler);
    }
    if (moduleLoaded == 1) {
        handler(kModulePhaseUnload);
        logPhase(kModulePhaseUnload, handler);
    }
}

} // namespace

std::int32_t modulePhaseDispatch(std::int32_t phase) {
    if (phase == kModulePhaseLoad) {
        checkDependencyVersions();
    }
    return 0;
}

bool moduleEntry(tModuleNotification notification, tModulePhaseHandler handler,
                 const char* templateFile, std::uint32_t templateLine) {
    switch (notification) {
    case tModuleNotification::kProcessAttach:
        return processAttach(handler, templateFile, templateLine);
    case tModuleNotification::kProcessDetach:
        processDetach(handler);
        return true;
    case tModuleNotification::kThreadAttach: {
        const std::int32_t status = handler(kModulePhaseThreadAttach);
        if (status < 0) {
            logFailure("DllMain(DLL_THREAD_ATTACH) of %s failed with status %d\n", status,
                       templateFile, templateLine);
            return false;
        }
        return true;
    }
    case tModuleNotification::kThreadDetach:
        handler(kModulePhaseThreadDetach);
        return true;
    }
    return true;
}

} // namespace nBRAXEN100
