// DRAVIK's trace, check operations and version check. This stand-in keeps what they receive
// so that tests can read it (dravikTesting.h).
#include "dravik/dravikTrace.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <new>
#include <utility>

#include "dravik/dravikTesting.h"
#include "keel/keelStatus.h"

namespace nDRAVIK100 {

namespace {

// Read by tSSVersion's bit layout, the defaults run from 1.6.0 phase 4 build 0 (0x01604000) up to
// 1.9.0 phase 12 build 0 (0x0190C000).
constexpr tSSVersion kDefaultCurrentVersion{0x0190C000};
constexpr tSSVersion kDefaultOldestCompatibleVersion{0x01604000};

// The mutex guards every other field; code below holds it whenever it reads or changes them.
struct tState {
    std::mutex mutex;
    std::vector<tTraceLine> lines;
    std::vector<tCheckReport> reports;
    std::uint32_t evalCheckCalls = 0;
    bool evalCheckAnswer = true;
    tSSVersion current = kDefaultCurrentVersion;
    tSSVersion oldestCompatible = kDefaultOldestCompatibleVersion;
};

// Built on first use and never destroyed, so that other modules may trace during their own
// static initialisation and destruction, whatever the order.
tState& state() noexcept {
    alignas(tState) static unsigned char storage[sizeof(tState)];
    // The static is only a pointer, so no destructor is registered for the object in storage. The
    // language makes this first initialisation run once even when threads race.
    static tState* const instance = ::new (static_cast<void*>(storage)) tState();
    return *instance;
}

// The line a thread is building, so that lines of different threads never mix.
struct tPendingLine {
    bool open = false;
    tTraceLine line{};
};
thread_local tPendingLine gThreadPendingLine;

std::string text(const char* value) {
    return value != nullptr ? value : "";
}

// Runs a recording step; a record that cannot get memory is dropped, nothing is thrown.
template <class F> void record(F&& step) noexcept {
    try {
        step();
    } catch (...) {
    }
}

// The lock covers the whole copy, so the caller gets a snapshot that later records cannot change.
// A copy that fails gives an empty vector, which looks the same as no records.
template <class T> std::vector<T> copyUnderLock(const std::vector<T>& records) noexcept {
    std::lock_guard<std::mutex> lock(state().mutex);
    try {
        return records;
    } catch (...) {
        return {};
    }
}

} // namespace

// --- trace ----------------------------------------------------------------------------------

tTrace& tTrace::getInstance(void*) {
    static tTrace instance;
    return instance;
}

tTrace& tTrace::putPrefix(const char* component, std::uint32_t version, std::uint32_t line,
                          const char* file, std::uint32_t level, std::uint32_t traceType) {
    record([&] {
        gThreadPendingLine.line =
            tTraceLine{text(component), version, line, text(file), level, traceType, std::string()};
        gThreadPendingLine.open = true;
    });
    return *this;
}

tTrace& tTrace::putf(const char* format, ...) {
    if (format == nullptr) {
        return *this;
    }
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list measure;
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length > 0) {
        record([&] {
            std::string& message = gThreadPendingLine.line.message;
            const std::size_t start = message.size();
            message.resize(start + static_cast<std::size_t>(length) + 1);
            std::vsnprintf(message.data() + start, static_cast<std::size_t>(length) + 1, format,
                           arguments);
            message.resize(start + static_cast<std::size_t>(length));
        });
    }
    va_end(arguments);
    gThreadPendingLine.open = true;
    return *this;
}

tTrace& tTrace::endl() {
    if (gThreadPendingLine.open) {
        tState& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        record([&] { s.lines.push_back(std::move(gThreadPendingLine.line)); });
    }
    gThreadPendingLine = tPendingLine();
    return *this;
}

// --- checks ---------------------------------------------------------------------------------

bool evalCheck(const char*, const char*, std::uint32_t, std::uint32_t, const char*) {
    tState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The arguments play no part: each call is counted and gets the answer last set by
    // dravikSetEvalCheckAnswer.
    ++s.evalCheckCalls;
    return s.evalCheckAnswer;
}

void notificationAction(const char* severity, const char* component, std::uint32_t version,
                        std::uint32_t line, const char* file, const char* checkText) {
    tState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    record([&] {
        s.reports.push_back(tCheckReport{text(severity), text(component), version, line, text(file),
                                         text(checkText), false});
    });
}

void continuationAction(const char*, const char*, std::uint32_t, std::uint32_t, const char*) {
    tState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.reports.empty()) {
        // Marks the newest report without comparing arguments, so it must follow the
        // notificationAction it belongs to. With no reports, such as after dravikClearRecords, it
        // does nothing.
        s.reports.back().continued = true;
    }
}

// --- version --------------------------------------------------------------------------------

void compareVersion(const tSSVersion& newest, const tSSVersion& oldest, std::int32_t& status,
                    const char*) {
    // An earlier error skips the comparison; a warning does not, since an error found here may
    // still replace it.
    if (status < 0) {
        return;
    }
    tSSVersion current;
    tSSVersion oldestCompatible;
    {
        // Both bounds are copied under one lock so they form a pair set together; the comparison
        // then runs without the lock.
        tState& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        current = s.current;
        oldestCompatible = s.oldestCompatible;
    }
    // With the default range, a newest of 0x01500000 lies below 0x01604000 and gives
    // kKeelStatusInstalledVersionTooNew.
    const std::int32_t code = keelCompareVersionRange(newest, oldest, current, oldestCompatible);
    keelMergeStatus(status, code);
}

// --- test controls --------------------------------------------------------------------------

std::vector<tTraceLine> dravikTraceLines() {
    return copyUnderLock(state().lines);
}

std::vector<tCheckReport> dravikCheckReports() {
    return copyUnderLock(state().reports);
}

std::uint32_t dravikEvalCheckCalls() {
    tState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.evalCheckCalls;
}

// Resets only what was recorded; the evalCheck answer, the version range and lines still being
// built stay as they are.
void dravikClearRecords() {
    tState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.lines.clear();
    s.reports.clear();
    s.evalCheckCalls = 0;
}

void dravikSetEvalCheckAnswer(bool report) {
    tState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.evalCheckAnswer = report;
}

void dravikSetInstalledVersionRange(tSSVersion current, tSSVersion oldestCompatible) {
    tState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.current = current;
    s.oldestCompatible = oldestCompatible;
}

} // namespace nDRAVIK100
