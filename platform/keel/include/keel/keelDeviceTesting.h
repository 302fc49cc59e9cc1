// Test controls of KEEL's device tree, library loading and the kernel companion braxenk:
// build the device tree, make attribute operations and the companion fail on demand, and
// read what the companion received and stored. Tests, tools and examples use them; the
// library never does.
//
// The controls' own bookkeeping does not draw from _memNewUsingCRT, so it never shows in the
// allocator's live counters or consumes an injected allocation failure.
#pragma once

#include <cstdint>
#include <vector>

#include "keel/keelDevice.h"
#include "keel/keelExport.h"
#include "keel/keelGUID.h"

// --- device tree -----------------------------------------------------------------------------

// Adds a device without attributes and answers its node, or null when the ID is taken.
KEEL_API iDevice* keelAddDevice(std::uint32_t id);
// Removes a device; nodes handed out for it must not be used afterwards. False when unknown.
KEEL_API bool keelRemoveDevice(std::uint32_t id);
// Removes every device and ends every injected device failure.
KEEL_API void keelResetDevices();

// Stores a GUID attribute on a device as setAttribute would. False when the device is unknown.
KEEL_API bool keelSetDeviceGUID(std::uint32_t id, std::uint32_t attributeID, const _GUID& guid,
                                std::uint32_t leadingWord = 0);
// Reads a GUID attribute and its leading word. False when the device or attribute is missing.
KEEL_API bool keelGetDeviceGUID(std::uint32_t id, std::uint32_t attributeID, _GUID* guid,
                                std::uint32_t* leadingWord = nullptr);
// Reads the serial numbers the companion stored for a device. False when the device is
// unknown or has none.
KEEL_API bool keelGetDeviceSerials(std::uint32_t id, std::uint32_t* first, std::uint32_t* second);

// From now on the device's getAttribute merges `status` into its caller's status. With
// `withRecord` it still answers the record of an attribute it carries; without, it answers
// null. Status 0 ends the injection.
KEEL_API void keelInjectGetAttributeStatus(std::uint32_t id, std::int32_t status, bool withRecord);
// From now on the device's setAttribute merges `status` into its caller's status; a warning
// still stores the value, an error stores nothing. Status 0 ends the injection.
KEEL_API void keelInjectSetAttributeStatus(std::uint32_t id, std::int32_t status);

// --- loading the companion -------------------------------------------------------------------

// The environment variable libLoad reads at each load of the companion: "fail" makes the load
// answer null with kKeelStatusLibraryLoadFailed, "warn" makes it answer the handle together
// with the warning kKeelStatusLibraryLoadWarning. Set in the process's environment from its
// start (e.g. a CTest ENVIRONMENT property), it also reaches a load made during static
// initialisation, before any test code runs.
inline constexpr const char* kKeelCompanionLoadVariable = "BRAXEN_TEST_COMPANION_LOAD";
inline constexpr std::int32_t kKeelStatusLibraryLoadWarning = 50275;

// Sets the variable in this process (null removes it), for a test that loads the companion
// itself; a process whose static initialisation loads it needs the variable from its start.
KEEL_API void keelSetCompanionLoadVariable(const char* value);

// Overrides the variable: a negative status makes libLoad of the companion fail with it, a
// positive one makes it succeed with that warning; 0 returns to the variable.
KEEL_API void keelSetCompanionLoadStatus(std::int32_t status);

// Companion handles from libLoad not yet ended by libUnload, and its interfaces obtained and
// not yet released.
KEEL_API std::uint32_t keelCompanionLiveHandles();
KEEL_API std::uint32_t keelCompanionHeldInterfaces();

// --- companion requests ----------------------------------------------------------------------

// One call of the companion's dispatch, as the companion found it on entry.
struct tKeelCompanionRequest {
    std::uint32_t code;                        // the request code
    std::uint32_t requestSize;                 // the request block's size in bytes
    std::uint32_t responseSize;                // the response block's size in bytes
    std::uint32_t reserved;                    // the reserved word
    bool countGiven;                           // whether a count pointer was given
    std::int32_t statusOnEntry;                // the caller's status on entry
    std::vector<std::uint8_t> request;         // the request block's bytes
    std::vector<std::uint8_t> responseOnEntry; // the response block's bytes before the answer
};

// Blocks larger than this are recorded by their sizes only.
inline constexpr std::uint32_t kKeelMaxRecordedBlock = 256;

// Every dispatch call since the last keelClearCompanionRequests(), in order.
KEEL_API std::vector<tKeelCompanionRequest> keelCompanionRequests();
KEEL_API void keelClearCompanionRequests();

// From now on the companion answers readable requests with this companion status instead of
// its own, after doing the request's work; 0 ends it.
KEEL_API void keelInjectCompanionStatus(std::int32_t companionStatus);
// From now on dispatch merges this status into its caller's status after answering, as a
// failing transport would; 0 ends it.
KEEL_API void keelInjectDispatchStatus(std::int32_t status);

// Clears the request record and ends the companion's injected statuses and the load
// override. Live handles are left alone.
KEEL_API void keelResetCompanion();
