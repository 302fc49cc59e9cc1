// Test controls of the KEEL stand-in: allocation failure on demand, live allocation
// counters, the installed version range, and what the event logs and halt service recorded.
// Tests, tools and examples use them; the library never does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "keel/keelEventLog.h"
#include "keel/keelExport.h"
#include "keel/keelVersion.h"

// --- allocator -------------------------------------------------------------------------------

// Live allocations and bytes obtained from _memNewUsingCRT and not yet released.
KEEL_API std::size_t keelLiveAllocations();
KEEL_API std::size_t keelLiveBytes();
// Number of _memNewUsingCRT calls so far (successful or not).
KEEL_API std::uint64_t keelAllocationCalls();
// Largest keelLiveBytes() seen since the last keelResetPeakBytes(). The allocator keeps the
// peak from the first call of either on (ask it while no other thread allocates); until
// then allocations pay nothing for it.
KEEL_API std::size_t keelPeakBytes();
KEEL_API void keelResetPeakBytes();

// Failure plans. Allocations count towards them, across all threads, only while one is armed:
// from the first plan to keelResetAllocationFailures().
//
// The n-th allocation from now (1 = the next one) fails, once; 0 arms nothing. A later call
// replaces the earlier plan. It combines with the two plans below, e.g. with a size threshold
// for a refusal that a smaller request right after would not meet.
KEEL_API void keelFailAllocationAt(std::uint64_t n);
// The n-th allocation from now and every one after it fail.
KEEL_API void keelFailAllocationsFrom(std::uint64_t n);
// Every request larger than `size` bytes fails.
KEEL_API void keelFailAllocationsAbove(std::size_t size);
// Ends every injected failure.
KEEL_API void keelResetAllocationFailures();
// Number of allocations that failed because of an injected failure.
KEEL_API std::uint64_t keelInjectedFailures();

// RAII helper for tests: notes the live counters at construction, so that a test can ask
// what leaked since then, and ends every injected failure when it is destroyed.
class KEEL_API tKeelLeakCheck {
public:
    tKeelLeakCheck();
    ~tKeelLeakCheck();
    tKeelLeakCheck(const tKeelLeakCheck&) = delete;
    tKeelLeakCheck& operator=(const tKeelLeakCheck&) = delete;
    // Allocations and bytes live now that were not live at construction (may be negative).
    std::ptrdiff_t leakedAllocations() const;
    std::ptrdiff_t leakedBytes() const;

private:
    std::size_t _allocations;
    std::size_t _bytes;
};

// Runs operation() with the n-th allocation from now failing, then ends the injected failure
// so that the checks that follow allocate freely. Answers what operation() answers.
template <class Operation> auto keelRunFailingAt(std::uint64_t n, Operation&& operation) {
    keelFailAllocationAt(n);
    if constexpr (std::is_void_v<decltype(operation())>) {
        operation();
        keelResetAllocationFailures();
    } else {
        auto result = operation();
        keelResetAllocationFailures();
        return result;
    }
}

// Drives every allocation point of an operation. Calls attempt(n) for n = 1, 2, ...; each
// attempt builds its objects, runs the operation under test through keelRunFailingAt(n, ...)
// and checks the outcome. The sweep ends after the first attempt in which the injected
// failure did not fire (the operation needed fewer than n allocations) and answers the
// number of attempts in which it fired. `limit` bounds the sweep for an operation that keeps
// allocating.
template <class Attempt>
std::uint64_t keelSweepAllocationFailures(Attempt&& attempt, std::uint64_t limit = 100000) {
    std::uint64_t fired = 0;
    for (std::uint64_t n = 1; n <= limit; ++n) {
        const std::uint64_t before = keelInjectedFailures();
        attempt(n);
        keelResetAllocationFailures();
        if (keelInjectedFailures() == before) {
            break;
        }
        ++fired;
    }
    return fired;
}

// --- halt service ----------------------------------------------------------------------------

// Texts passed to ssHalt, in call order.
KEEL_API std::vector<std::string> keelHaltTexts();
KEEL_API void keelClearHaltTexts();

// --- versions --------------------------------------------------------------------------------

// Sets the installed KEEL's version range (default: current 0x0240C000, oldest 0x02004009).
KEEL_API void keelSetInstalledVersionRange(tSSVersion current, tSSVersion oldestCompatible);

// --- event logs ------------------------------------------------------------------------------

// One entry of the package event log: a module entering a phase.
struct tKeelPackageEvent {
    std::int32_t phase;          // the phase entered
    std::string moduleFileName;  // the module's file name
    std::string buildTag;        // the module's build tag
    std::string entryName;       // the module entry's name
    tModulePhaseHandler handler; // the phase handler the module gave
};

// One entry of the event log, as _keelLogEvent recorded it.
struct tKeelEvent {
    std::string category; // the event's category
    std::string location; // where it happened, as text
    std::int32_t number;  // its number, often a status code
    std::string text;     // its text
    std::string message;  // the formatted message
};

// Each log keeps its last kKeelEventLogCapacity entries, oldest first, and counts the older
// ones it let go; clearing empties it and resets the count.
inline constexpr std::size_t kKeelEventLogCapacity = 256;
KEEL_API std::vector<tKeelPackageEvent> keelPackageEvents();
KEEL_API std::vector<tKeelEvent> keelEvents();
KEEL_API std::uint64_t keelDroppedPackageEvents();
KEEL_API std::uint64_t keelDroppedEvents();
KEEL_API void keelClearEventLogs();

// Called (when set) from pkgModulePackageEventLog after the entry is recorded, so a test can
// observe the process state at each phase. Null removes it.
using tKeelPackageEventHook = void (*)(const tKeelPackageEvent& event);
KEEL_API void keelSetPackageEventHook(tKeelPackageEventHook hook);
