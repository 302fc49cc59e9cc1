// The kernel companion braxenk: its request interface answers "find device by GUID" from
// KEEL's device tree and keeps the serial numbers of "set serials for GUID". Every call is
// recorded as the companion found it, for tests.
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "keel/keelDevice.h"
#include "keel/keelDeviceTesting.h"
#include "keel/keelLib.h"

#include "_keelCompanion.h"

namespace {

constexpr std::uint32_t kRequestFindDeviceByGuid = 4096;
// A 4-byte little-endian attribute ID at offset 0, then the 16 GUID bytes.
constexpr std::uint32_t kFindRequestSize = 20;
// The device ID at offset 0 and the companion status at offset 4.
constexpr std::uint32_t kFindResponseSize = 8;
constexpr std::uint32_t kRequestSetSerialsForGuid = 4097;
// The 16 GUID bytes first, then the two serials as little-endian words at offsets 16 and 20.
constexpr std::uint32_t kSerialsRequestSize = 24;
constexpr std::uint32_t kSerialsResponseSize = 4;
// Stands in the response where no device matched. The companion status is then still 0 unless one
// is injected, so a caller has to look at the ID to learn that nothing was found.
constexpr std::uint32_t kNoDevice = 0xFFFFFFFF;

// KEEL's state is never destroyed: static destructors of the library and of tests may still
// reach it at exit, after KEEL's own would have run.
std::mutex& mutex() {
    static auto* lock = new std::mutex;
    return *lock;
}
// Takes no lock itself: hold mutex() for as long as the reference is used.
std::vector<tKeelCompanionRequest>& requests() {
    static auto* list = new std::vector<tKeelCompanionRequest>;
    return *list;
}
std::int32_t gInjectedCompanionStatus = 0; // under mutex()
std::int32_t gInjectedDispatchStatus = 0;  // under mutex()

// An empty result can mean a null block or one above the limit. The entry still keeps the size as
// the caller passed it, so its size and the length of its bytes may differ.
std::vector<std::uint8_t> recordedBlock(const void* block, std::uint32_t size) {
    if (block == nullptr || size > kKeelMaxRecordedBlock) {
        return {};
    }
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

// The companion status that answers a readable request: the injected one, if any.
std::int32_t answeredStatus(std::int32_t own) {
    std::lock_guard<std::mutex> lock(mutex());
    // An injected status replaces the request's own even when that is not 0, such as
    // kBraxenkStatusGuidNotUnique.
    return gInjectedCompanionStatus != 0 ? gInjectedCompanionStatus : own;
}

// Request 4096: the response's device ID and companion status.
void findDeviceByGuid(const std::uint8_t* request, std::uint8_t* response) {
    const std::uint32_t selector = keelLoadU32LE(request);
    std::uint32_t id = kNoDevice;
    const std::uint32_t matches = nDETAIL::findDevicesWithGUID(request + 4, &selector, &id);
    keelStoreU32LE(response, matches != 0 ? id : kNoDevice);
    keelStoreU32LE(response + 4, static_cast<std::uint32_t>(answeredStatus(
                                     matches > 1 ? kBraxenkStatusGUIDNotUnique : 0)));
}

// Request 4097: the response's companion status.
void setSerialsForGuid(const std::uint8_t* request, std::uint8_t* response) {
    std::uint32_t id = kNoDevice;
    const std::uint32_t matches = nDETAIL::findDevicesWithGUID(request, nullptr, &id);
    std::int32_t own = kBraxenkStatusNoDeviceWithGUID;
    if (matches != 0) {
        nDETAIL::storeSerials(id, keelLoadU32LE(request + 16), keelLoadU32LE(request + 20));
        own = matches > 1 ? kBraxenkStatusGUIDNotUnique : 0;
    }
    keelStoreU32LE(response, static_cast<std::uint32_t>(answeredStatus(own)));
}

// Holds no data of its own, so one object can serve every handle and thread; what calls share is
// in the globals above, under mutex().
class tBraxenkDispatch final : public iSocketDispatch {
public:
    ~tBraxenkDispatch() override = default;
    void dispatch(const void* request, std::uint32_t requestSize, void* response,
                  std::uint32_t responseSize, std::uint32_t* count, std::uint32_t code,
                  std::uint32_t reserved, std::int32_t* status) override;
};

// Reads the response block too, so a non-null block must be readable for its stated size, up to
// kKeelMaxRecordedBlock, even before anything has been written to it.
void record(const void* request, std::uint32_t requestSize, const void* response,
            std::uint32_t responseSize, const std::uint32_t* count, std::uint32_t code,
            std::uint32_t reserved, const std::int32_t* status) {
    try {
        // The copies are made before the lock is taken, so other threads do not wait for them. A
        // null status is recorded as 0.
        tKeelCompanionRequest entry{code,
                                    requestSize,
                                    responseSize,
                                    reserved,
                                    count != nullptr,
                                    status != nullptr ? *status : 0,
                                    recordedBlock(request, requestSize),
                                    recordedBlock(response, responseSize)};
        std::lock_guard<std::mutex> lock(mutex());
        requests().push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        // The call goes unrecorded; the request itself is still served.
    }
}

// The companion's code for a request it cannot read, or 0.
std::int32_t checkRequest(const void* request, std::uint32_t requestSize, const void* response,
                          std::uint32_t responseSize, std::uint32_t code, std::uint32_t reserved) {
    // The first failing check decides the code: request 4096 with 24 request bytes and a null
    // response gives kBraxenkStatusBadRequestSize, not kBraxenkStatusBadParameter.
    std::uint32_t expectedRequest = 0;
    std::uint32_t expectedResponse = 0;
    switch (code) {
    case kRequestFindDeviceByGuid:
        expectedRequest = kFindRequestSize;
        expectedResponse = kFindResponseSize;
        break;
    case kRequestSetSerialsForGuid:
        expectedRequest = kSerialsRequestSize;
        expectedResponse = kSerialsResponseSize;
        break;
    default:
        return kBraxenkStatusUnknownRequest;
    }
    // Sizes must match exactly. The handlers get no size and read at fixed offsets: the second
    // serial ends at 20 + 4 = 24, the last byte of request 4097.
    if (requestSize != expectedRequest) {
        return kBraxenkStatusBadRequestSize;
    }
    if (responseSize != expectedResponse) {
        return kBraxenkStatusBadResponseSize;
    }
    if (request == nullptr || response == nullptr || reserved != 0) {
        return kBraxenkStatusBadParameter;
    }
    return 0;
}

void tBraxenkDispatch::dispatch(const void* request, std::uint32_t requestSize, void* response,
                                std::uint32_t responseSize, std::uint32_t* count,
                                std::uint32_t code, std::uint32_t reserved, std::int32_t* status) {
    // Has to come first: the lines below change *count, *status and the response. It also means
    // that refused calls are recorded.
    record(request, requestSize, response, responseSize, count, code, reserved, status);
    if (count != nullptr) {
        *count = 0;
    }
    // An error already in the status stops the request, with the count left at 0 and the response
    // untouched.
    if (status != nullptr && *status < 0) {
        return;
    }
    if (const std::int32_t unreadable =
            checkRequest(request, requestSize, response, responseSize, code, reserved);
        unreadable != 0) {
        keelMergeStatus(status, unreadable);
        return;
    }
    const auto* in = static_cast<const std::uint8_t*>(request);
    auto* out = static_cast<std::uint8_t*>(response);
    if (code == kRequestFindDeviceByGuid) {
        findDeviceByGuid(in, out);
    } else {
        // checkRequest() has refused all other codes, so this can only be request 4097.
        setSerialsForGuid(in, out);
    }
    if (count != nullptr) {
        *count = responseSize;
    }
    std::lock_guard<std::mutex> lock(mutex());
    // Merged last, so an injected dispatch error arrives together with a filled response and a
    // full count. Refused requests return earlier and do not get it.
    keelMergeStatus(status, gInjectedDispatchStatus);
}

} // namespace

namespace nDETAIL {
iSocketDispatch* braxenkSocketDispatch() {
    static auto* dispatch = new tBraxenkDispatch;
    return dispatch;
}
} // namespace nDETAIL

// The destructor of tBraxenkDispatch calls this one, so it needs a definition even though it does
// nothing.
iSocketDispatch::~iSocketDispatch() = default;

// --- test controls ---------------------------------------------------------------------------

std::vector<tKeelCompanionRequest> keelCompanionRequests() {
    // The list is copied under the lock, so later calls do not alter what the test holds.
    std::lock_guard<std::mutex> lock(mutex());
    return requests();
}

// Injected statuses stay in force; keelResetCompanion() clears those as well.
void keelClearCompanionRequests() {
    std::lock_guard<std::mutex> lock(mutex());
    requests().clear();
}

// Stays in force for each readable request until it is set to 0.
void keelInjectCompanionStatus(std::int32_t companionStatus) {
    std::lock_guard<std::mutex> lock(mutex());
    gInjectedCompanionStatus = companionStatus;
}

void keelInjectDispatchStatus(std::int32_t status) {
    std::lock_guard<std::mutex> lock(mutex());
    gInjectedDispatchStatus = status;
}

void keelResetCompanion() {
    {
        std::lock_guard<std::mutex> lock(mutex());
        requests().clear();
        gInjectedCompanionStatus = 0;
        gInjectedDispatchStatus = 0;
    }
    // Zero removes the load override, so the environment variable decides again. That setting
    // belongs to keelLib.cpp and is not under this file's mutex, hence the call after the block.
    keelSetCompanionLoadStatus(0);
}
