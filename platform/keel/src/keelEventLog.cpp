// KEEL's package event log and event log, recorded for tests.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <utility>

#include "keel/keelEventLog.h"
#include "keel/keelTesting.h"

namespace {

// A log that keeps the last kKeelEventLogCapacity entries and counts those it let go, so that
// a process that loads and unloads modules all day keeps a log of bounded size.
template <class tEvent> class tBoundedLog {
public:
    void add(tEvent event) {
        if (_entries.size() < kKeelEventLogCapacity) {
            _entries.push_back(std::move(event));
            return;
        }
        _entries[_oldest] = std::move(event);
        _oldest = (_oldest + 1) % kKeelEventLogCapacity;
        ++_dropped;
    }
    // Oldest first.
    std::vector<tEvent> entries() const {
        std::vector<tEvent> result(_entries.begin() + static_cast<std::ptrdiff_t>(_oldest),
                                   _entries.end());
        result.insert(result.end(), _entries.begin(),
                      _entries.begin() + static_cast<std::ptrdiff_t>(_oldest));
        return result;
    }
    std::uint64_t dropped() const { return _dropped; }
    void clear() {
        _entries.clear();
        _oldest = 0;
        _dropped = 0;
    }

private:
    std::vector<tEvent> _entries;
    std::size_t _oldest = 0; // where the oldest entry lies once the log is full
    std::uint64_t _dropped = 0;
};

std::mutex gMutex;
// The logs are never destroyed: modules log their last phases while the process is already
// destroying static objects.
tBoundedLog<tKeelPackageEvent>& packageEvents() {
    static auto* events = new tBoundedLog<tKeelPackageEvent>;
    return *events;
}
tBoundedLog<tKeelEvent>& events() {
    static auto* list = new tBoundedLog<tKeelEvent>;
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
        packageEvents().add(event);
        hook = gHook;
    }
    if (hook != nullptr) {
        hook(event);
    }
}

void _keelLogEvent(const char* category, const char* location, std::int32_t number,
                   const char* eventText, const char* format, ...) {
    char message[1024] = "";
    if (format != nullptr) {
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(message, sizeof message, format, arguments);
        va_end(arguments);
    }
    std::lock_guard<std::mutex> lock(gMutex);
    events().add({text(category), text(location), number, text(eventText), message});
}

std::vector<tKeelPackageEvent> keelPackageEvents() {
    std::lock_guard<std::mutex> lock(gMutex);
    return packageEvents().entries();
}
std::vector<tKeelEvent> keelEvents() {
    std::lock_guard<std::mutex> lock(gMutex);
    return events().entries();
}
std::uint64_t keelDroppedPackageEvents() {
    std::lock_guard<std::mutex> lock(gMutex);
    return packageEvents().dropped();
}
std::uint64_t keelDroppedEvents() {
    std::lock_guard<std::mutex> lock(gMutex);
    return events().dropped();
}
void keelClearEventLogs() {
    std::lock_guard<std::mutex> lock(gMutex);
    packageEvents().clear();
    events().clear();
}
void keelSetPackageEventHook(tKeelPackageEventHook hook) {
    std::lock_guard<std::mutex> lock(gMutex);
    gHook = hook;
}
