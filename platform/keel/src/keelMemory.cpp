// KEEL's allocator over malloc/free, with live counters and failures on demand.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "keel/keelMemory.h"
#include "keel/keelStatus.h"
#include "keel/keelTesting.h"

namespace {

// Each block carries its size in front, so that release can keep the byte counter.
constexpr std::size_t kHeader = alignof(std::max_align_t) > sizeof(std::size_t)
                                    ? alignof(std::max_align_t)
                                    : sizeof(std::size_t);

std::atomic<std::size_t> gLiveAllocations{0};
std::atomic<std::size_t> gLiveBytes{0};
std::atomic<std::size_t> gPeakBytes{0};
std::atomic<std::uint64_t> gCalls{0};
std::atomic<std::uint64_t> gInjected{0};

// Failure plan, in terms of the call counter: the call numbered gFailAt fails once; every
// call numbered gFailFrom or later fails; every request above gFailAbove bytes fails.
constexpr std::uint64_t kNever = ~std::uint64_t{0};
std::atomic<std::uint64_t> gFailAt{kNever};
std::atomic<std::uint64_t> gFailFrom{kNever};
std::atomic<std::size_t> gFailAbove{~std::size_t{0}};

std::mutex gHaltMutex;
std::vector<std::string>& haltTexts() {
    // Never destroyed, so a halt during static destruction is still recorded.
    static auto* texts = new std::vector<std::string>;
    return *texts;
}

bool injectedFailure(std::uint64_t call, std::size_t size) {
    // Plain loads first: the exchange that claims a one-off failure is made only for its call.
    std::uint64_t at = call;
    if ((gFailAt.load(std::memory_order_relaxed) == call &&
         gFailAt.compare_exchange_strong(at, kNever)) ||
        call >= gFailFrom.load() || size > gFailAbove.load()) {
        ++gInjected;
        return true;
    }
    return false;
}

void noteGrowth(std::size_t size) {
    const std::size_t live = gLiveBytes.fetch_add(size) + size;
    std::size_t peak = gPeakBytes.load();
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {
    }
}

} // namespace

void* _memNewUsingCRT(std::size_t size, std::uint32_t, std::int32_t* status) {
    const std::uint64_t call = ++gCalls;
    void* block = nullptr;
    if (!injectedFailure(call, size) && size <= ~std::size_t{0} - kHeader) {
        block = std::malloc(size + kHeader);
    }
    if (block == nullptr) {
        keelMergeStatus(status, kKeelStatusOutOfMemory);
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    ++gLiveAllocations;
    noteGrowth(size);
    return static_cast<char*>(block) + kHeader;
}

void _memDelete(void* memory) {
    if (memory == nullptr) {
        return;
    }
    char* block = static_cast<char*>(memory) - kHeader;
    std::size_t size;
    std::memcpy(&size, block, sizeof size);
    --gLiveAllocations;
    gLiveBytes -= size;
    std::free(block);
}

void ssHalt(const char* text) {
    std::lock_guard<std::mutex> lock(gHaltMutex);
    haltTexts().emplace_back(text != nullptr ? text : "");
}

std::int32_t pimmCopyMemory(const void* source, void* target, std::size_t count, std::uint32_t,
                            std::uint32_t) {
    // memmove wants valid pointers even for no bytes; a caller with nothing to copy may
    // pass null.
    if (count != 0) {
        std::memmove(target, source, count);
    }
    return 0;
}

std::size_t keelLiveAllocations() {
    return gLiveAllocations.load();
}
std::size_t keelLiveBytes() {
    return gLiveBytes.load();
}
std::uint64_t keelAllocationCalls() {
    return gCalls.load();
}
std::size_t keelPeakBytes() {
    return gPeakBytes.load();
}
void keelResetPeakBytes() {
    gPeakBytes = gLiveBytes.load();
}

void keelFailAllocationAt(std::uint64_t n) {
    gFailAt = gCalls.load() + n;
}
void keelFailAllocationsFrom(std::uint64_t n) {
    gFailFrom = gCalls.load() + n;
}
void keelFailAllocationsAbove(std::size_t size) {
    gFailAbove = size;
}
void keelResetAllocationFailures() {
    gFailAt = kNever;
    gFailFrom = kNever;
    gFailAbove = ~std::size_t{0};
}
std::uint64_t keelInjectedFailures() {
    return gInjected.load();
}

tKeelLeakCheck::tKeelLeakCheck() : _allocations(keelLiveAllocations()), _bytes(keelLiveBytes()) {}
tKeelLeakCheck::~tKeelLeakCheck() {
    keelResetAllocationFailures();
}
std::ptrdiff_t tKeelLeakCheck::leakedAllocations() const {
    return static_cast<std::ptrdiff_t>(keelLiveAllocations()) -
           static_cast<std::ptrdiff_t>(_allocations);
}
std::ptrdiff_t tKeelLeakCheck::leakedBytes() const {
    return static_cast<std::ptrdiff_t>(keelLiveBytes()) - static_cast<std::ptrdiff_t>(_bytes);
}

std::vector<std::string> keelHaltTexts() {
    std::lock_guard<std::mutex> lock(gHaltMutex);
    return haltTexts();
}
void keelClearHaltTexts() {
    std::lock_guard<std::mutex> lock(gHaltMutex);
    haltTexts().clear();
}
