// KEEL's library loading. The one library it finds is the kernel companion braxenk, whose
// request interface lives in braxenkCompanion.cpp.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "keel/keelDevice.h"
#include "keel/keelDeviceTesting.h"
#include "keel/keelLib.h"
#include "keel/keelMemory.h"

#include "_keelCompanion.h"

namespace {

constexpr const char* kCompanionUrl = "keelktp://localhost/braxenk";
constexpr const char* kCompanionInterface = "BRAXEN::SOCKET_DISPATCH";

class tLibraryHandle final : public iLib {
public:
    ~tLibraryHandle() override = default;
    void* getInterface(const char* name, std::uint32_t reserved1, std::uint32_t reserved2,
                       std::int32_t* status) override;
    void releaseInterface(void** interfaceVariable, std::int32_t* status) override;

    // Counted per handle, so a handle cannot release an interface that was obtained through
    // another.
    std::uint32_t _held = 0; // interfaces obtained and not yet released, under mutex()
};

// KEEL's state is never destroyed: static destructors of the library and of tests may still
// reach it at exit, after KEEL's own would have run.
std::mutex& mutex() {
    static auto* lock = new std::mutex;
    return *lock;
}
// The handles libLoad() gave out and libUnload() has not yet deleted. Use under mutex().
std::vector<tLibraryHandle*>& liveHandles() {
    static auto* handles = new std::vector<tLibraryHandle*>;
    return *handles;
}
// The sum over all handles. It changes under mutex(), but is atomic so that
// keelCompanionHeldInterfaces() can read it without the lock.
std::atomic<std::uint32_t> gHeldInterfaces{0};
std::atomic<std::int32_t> gLoadOverride{0};

bool isNegative(const std::int32_t* status) {
    return status != nullptr && *status < 0;
}

// The outcome the companion's load is set to have: 0, an error, or a warning.
std::int32_t companionLoadOutcome() {
    // The override wins over the environment: a positive status set here gives a warning even if
    // the variable says "fail".
    if (const std::int32_t override = gLoadOverride.load(); override != 0) {
        return override;
    }
    // Read at each load, so a change takes effect from the next one. A value other than "fail" or
    // "warn" means a normal load.
    const char* setting = std::getenv(kKeelCompanionLoadVariable);
    if (setting != nullptr && std::strcmp(setting, "fail") == 0) {
        return kKeelStatusLibraryLoadFailed;
    }
    if (setting != nullptr && std::strcmp(setting, "warn") == 0) {
        return kKeelStatusLibraryLoadWarning;
    }
    return 0;
}

} // namespace

iLib::~iLib() = default;

void* tLibraryHandle::getInterface(const char* name, std::uint32_t reserved1,
                                   std::uint32_t reserved2, std::int32_t* status) {
    if (isNegative(status)) {
        return nullptr;
    }
    if (reserved1 != 0 || reserved2 != 0) {
        keelMergeStatus(status, kKeelStatusInvalidParameter);
        return nullptr;
    }
    if (name == nullptr || std::strcmp(name, kCompanionInterface) != 0) {
        keelMergeStatus(status, kKeelStatusInterfaceNotFound);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex());
    ++_held;
    ++gHeldInterfaces;
    return nDETAIL::braxenkSocketDispatch();
}

void tLibraryHandle::releaseInterface(void** interfaceVariable, std::int32_t* status) {
    if (isNegative(status)) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex());
    if (interfaceVariable == nullptr || *interfaceVariable == nullptr ||
        *interfaceVariable != nDETAIL::braxenkSocketDispatch() || _held == 0) {
        keelMergeStatus(status, kKeelStatusInvalidHandle);
        return;
    }
    --_held;
    --gHeldInterfaces;
    *interfaceVariable = nullptr;
}

iLib* libLoad(const iLib::tParamLoad& parameters, std::int32_t* status) {
    if (isNegative(status)) {
        return nullptr;
    }
    if (parameters.version != 1 || parameters.flags != 0) {
        keelMergeStatus(status, kKeelStatusInvalidParameter);
        return nullptr;
    }
    if (parameters.url == nullptr || std::strcmp(parameters.url, kCompanionUrl) != 0) {
        keelMergeStatus(status, kKeelStatusLibraryNotFound);
        return nullptr;
    }
    const std::int32_t outcome = companionLoadOutcome();
    // Only an error stops the load. A warning is positive, goes on to create the handle and is
    // merged at the end, so the caller gets both.
    if (outcome < 0) {
        keelMergeStatus(status, outcome);
        return nullptr;
    }
    auto* handle = new (std::nothrow) tLibraryHandle;
    if (handle == nullptr) {
        keelMergeStatus(status, kKeelStatusOutOfMemory);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex());
    try {
        liveHandles().push_back(handle);
    } catch (const std::bad_alloc&) {
        // The handle is not in the list yet, so libUnload() could never free it.
        delete handle;
        keelMergeStatus(status, kKeelStatusOutOfMemory);
        return nullptr;
    }
    keelMergeStatus(status, outcome);
    return handle;
}

// Does not look at the incoming status, so a caller can still unload after an earlier error.
void libUnload(iLib* library, std::int32_t* status) {
    std::lock_guard<std::mutex> lock(mutex());
    auto& handles = liveHandles();
    // Compares addresses only, so a pointer that is not in the list is refused without being
    // dereferenced.
    auto found = std::find(handles.begin(), handles.end(), library);
    if (library == nullptr || found == handles.end()) {
        keelMergeStatus(status, kKeelStatusInvalidHandle);
        return;
    }
    handles.erase(found);
    // Interfaces still held are not subtracted from gHeldInterfaces, so a test can see that they
    // were not released.
    delete static_cast<tLibraryHandle*>(library);
}

// --- test controls ---------------------------------------------------------------------------

void keelSetCompanionLoadStatus(std::int32_t status) {
    gLoadOverride = status;
}

void keelSetCompanionLoadVariable(const char* value) {
#if defined(_WIN32)
    _putenv_s(kKeelCompanionLoadVariable, value != nullptr ? value : "");
#else
    if (value != nullptr) {
        // The last argument makes setenv replace a value that is already there.
        setenv(kKeelCompanionLoadVariable, value, 1);
    } else {
        unsetenv(kKeelCompanionLoadVariable);
    }
#endif
}

std::uint32_t keelCompanionLiveHandles() {
    std::lock_guard<std::mutex> lock(mutex());
    return static_cast<std::uint32_t>(liveHandles().size());
}

std::uint32_t keelCompanionHeldInterfaces() {
    return gHeldInterfaces.load();
}
