// KEEL's package event log and event log, recorded for tests.
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "keel/keelEventLog.h"
#include "keel/keelTesting.h"

namespace {

// Guards both logs and gHook.
std::mutex gMutex;
// The logs are never destroyed: modules log their last phases while the process is already
// destroying static objects.
std::vector<tKeelPackageEvent>& packageEvents() {
    static auto* events = new std::vector<tKeelPackageEvent>;
    return *events;
}
std::vector<tKeelEvent>& events() {
    static auto* list = new std::vector<tKeelEvent>;
    return *list;
}
tKeelPackageEventHook gHook = nullptr;

std::string text(const char* s) {
    // Building a std::string from null is undefined, so null becomes an empty text.
    return s != nullptr ? s : "";
}

} // namespace

void pkgModulePackageEventLog(std::int32_t phase, const char* moduleFileName, const char* buildTag,
                              const char* entryName, tModulePhaseHandler handler) {
    tKeelPackageEvent event{phase, text(moduleFileName), text(buildTag), text(entryName), handler};
    tKeelPackageEventHook hook;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        packageEvents().push_back(event);
        hook = gHook;
    }
    // Called on the local copies after the lock is released, so a hook may itself log or read the
    // logs without deadlock.
    if (hook != nullptr) {
        hook(event);
    }
}

void _keelLogEvent(const char* category, const char* location, std::int32_t number,
                   const char* eventText, const char* format, ...) {
    // Holds 1023 characters and the terminator; vsnprintf cuts longer messages there. Without a
    // format the message stays empty.
    char message[1024] = "";
    if (format != nullptr) {
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(message, sizeof message, format, arguments);
        va_end(arguments);
    }
    std::lock_guard<std::mutex> lock(gMutex);
    events().push_back({text(category), text(location), number, text(eventText), message});
}

std::vector<tKeelPackageEvent> keelPackageEvents() {
    std::lock_guard<std::mutex> lock(gMutex);
    return packageEvents();
}
std::vector<tKeelEvent> keelEvents() {
    std::lock_guard<std::mutex> lock(gMutex);
    return events();
}
// The hook stays set.
void keelClearEventLogs() {
    std::lock_guard<std::mutex> lock(gMutex);
    packageEvents().clear();
    events().clear();
}
// Null switches the hook off. A thread that has already copied the old one may still call it after
// this returns.
void keelSetPackageEventHook(tKeelPackageEventHook hook) {
    std::lock_guard<std::mutex> lock(gMutex);
    gHook = hook;
}
