// KEEL's allocator over malloc/free, with live counters and failures on demand.
//
// Each block carries a 16-byte header: its requested size, for the byte counter, and its size
// class. The library makes and drops many small blocks, in bursts that overflow glibc's
// per-thread cache (seven blocks per size), and the header pushes a request of 1024 bytes past
// the largest size that cache holds. So small blocks go through a cache of KEEL's own in front
// of malloc: each thread keeps the blocks it releases (wherever they were obtained) in bins by
// size class, header and request rounded up to the class size, hands them out again without a
// lock, and frees them when a bin or the thread's byte budget is full, or when the thread
// ends. Larger requests go straight to malloc/free. The cache buys an allocate / free pair
// at 0.80 to 0.89 times glibc's malloc / free pair for 16, 64 and 1024 bytes
// (docs/performance.md, platformBench); without it the pair took 1.35 to 1.4 times malloc's
// for 16 and 64 bytes and 4.8 times for 1024 in one run on a loaded machine. A BRAXEN_PORTABLE
// build, and one under AddressSanitizer or ThreadSanitizer, sends every block straight to
// malloc/free: the former so that the tests run on that plain form too, the latter so that
// the sanitizers see each use of a released block.
//
// The counters cost an allocation a few plain stores: each thread counts in a block of its
// own that only it writes, and a query sums the blocks. The failure plans and the peak need
// one order of calls and one live total for the whole process; the allocator keeps them only
// while a test has armed a plan or asked for the peak, which the fast path learns from one
// relaxed load. Both count requests, whether the cache or malloc served them.
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "keel/keelMemory.h"
#include "keel/keelStatus.h"
#include "keel/keelTesting.h"

#if defined(__ELF__)
// The library is loaded with the program, so its thread-local block can sit in the static
// TLS area and be reached without a call.
#define KEEL_THREAD_LOCAL [[gnu::tls_model("initial-exec")]] thread_local
#else
#define KEEL_THREAD_LOCAL thread_local
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KEEL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KEEL_SANITIZED 1
#endif
#endif

namespace {

#if defined(KEEL_SANITIZED) || defined(BRAXEN_PORTABLE)
constexpr bool kCacheBlocks = false;
#else
constexpr bool kCacheBlocks = true;
#endif

// --- blocks and size classes -----------------------------------------------------------------

// The size class of a cached block: its bin and the bytes malloc gave it.
struct tSizeClass {
    std::uint32_t bin;
    std::uint32_t bytes;
};
constexpr std::uint32_t kUncached = ~std::uint32_t{0};

// In front of each block, so that release can keep the byte counter and find the bin.
struct tHeader {
    std::size_t size;
    tSizeClass sizeClass;
};
constexpr std::size_t kHeader = 16;
static_assert(sizeof(tHeader) == kHeader && kHeader % alignof(std::max_align_t) == 0);

// Class sizes, header included: 16-byte steps to 256, then 64-byte steps to 512 and 128-byte
// steps to 1152, which holds a request of 1024 bytes and its header.
constexpr std::size_t kGranule = 16;
constexpr std::size_t kLargestClass = 1152;
constexpr std::size_t kLargestCachedRequest = kLargestClass - kHeader;
constexpr std::uint32_t kBins = 16 + 4 + 5;

constexpr std::size_t classBytes(std::uint32_t bin) {
    return bin < 16 ? (bin + 1) * 16 : bin < 20 ? 256 + (bin - 15) * 64 : 512 + (bin - 19) * 128;
}
static_assert(classBytes(kBins - 1) == kLargestClass);

// The class of each block size in granules (rounded up).
using tSizeClassTable = std::array<tSizeClass, kLargestClass / kGranule + 1>;
constexpr tSizeClassTable makeClassTable() {
    tSizeClassTable table{};
    std::uint32_t bin = 0;
    for (std::size_t granules = 0; granules < table.size(); ++granules) {
        while (classBytes(bin) < granules * kGranule) {
            ++bin;
        }
        table[granules] = {bin, static_cast<std::uint32_t>(classBytes(bin))};
    }
    return table;
}
constexpr tSizeClassTable kSizeClassOf = makeClassTable();

// --- counters --------------------------------------------------------------------------------

// One thread's share of the counters. Only its thread writes them (a load and a store, no
// locked instruction); queries read them from any thread. The live allocations are the calls
// less those that ended (failed, or whose block was released), so that each allocation and
// each release updates two counters. A thread's live bytes go negative when it releases
// blocks that another thread obtained.
struct tThreadCounters {
    std::atomic<std::uint64_t> calls{0};
    std::atomic<std::uint64_t> ended{0};
    std::atomic<std::int64_t> bytes{0};
    tThreadCounters* next = nullptr;
    tThreadCounters* previous = nullptr;
};

// The threads' blocks, and what threads that ended left behind. Never destroyed: blocks are
// still released during static destruction.
struct tCounterRegistry {
    std::mutex mutex;
    tThreadCounters* threads = nullptr;
    tThreadCounters retired; // written under the mutex only
};
tCounterRegistry& registry() {
    static auto* counters = new tCounterRegistry;
    return *counters;
}

struct tTotals {
    std::uint64_t calls;
    std::uint64_t ended;
    std::int64_t bytes;
};

tTotals totals() {
    tCounterRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    tTotals sum{r.retired.calls.load(std::memory_order_relaxed),
                r.retired.ended.load(std::memory_order_relaxed),
                r.retired.bytes.load(std::memory_order_relaxed)};
    for (const tThreadCounters* t = r.threads; t != nullptr; t = t->next) {
        sum.calls += t->calls.load(std::memory_order_relaxed);
        sum.ended += t->ended.load(std::memory_order_relaxed);
        sum.bytes += t->bytes.load(std::memory_order_relaxed);
    }
    return sum;
}

template <class T> [[gnu::always_inline]] inline void addOwn(std::atomic<T>& counter, T amount) {
    counter.store(counter.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
}
// Call and end amounts of zero, known where this is inlined, cost nothing.
[[gnu::always_inline]] inline void addTo(tThreadCounters& counters, std::uint64_t calls,
                                         std::uint64_t ended, std::int64_t bytes) {
    if (calls != 0) {
        addOwn(counters.calls, calls);
    }
    if (ended != 0) {
        addOwn(counters.ended, ended);
    }
    addOwn(counters.bytes, bytes);
}

KEEL_THREAD_LOCAL tThreadCounters* gThreadCounters = nullptr;
KEEL_THREAD_LOCAL bool gThreadEnded = false;

// Folds the thread's counts into the retired ones when the thread ends.
struct tThreadEnd {
    tThreadCounters* counters = nullptr;
    ~tThreadEnd() {
        tCounterRegistry& r = registry();
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            addTo(r.retired, counters->calls.load(std::memory_order_relaxed),
                  counters->ended.load(std::memory_order_relaxed),
                  counters->bytes.load(std::memory_order_relaxed));
            (counters->previous != nullptr ? counters->previous->next : r.threads) = counters->next;
            if (counters->next != nullptr) {
                counters->next->previous = counters->previous;
            }
        }
        delete counters;
        gThreadCounters = nullptr;
        gThreadEnded = true;
    }
};

// The thread's first count registers its block.
[[gnu::noinline]] void countFirst(std::uint64_t calls, std::uint64_t ended, std::int64_t bytes) {
    tCounterRegistry& r = registry();
    tThreadCounters* counters = gThreadEnded ? nullptr : new (std::nothrow) tThreadCounters;
#if !defined(_WIN32)
    // On Windows a DLL's thread_local destructors run as the thread ends under the loader's
    // lock, and one that takes a lock of ours there hangs the thread's end (seen under wine):
    // there the block stays on the list when its thread ends, still counted, a few words per
    // thread that ever allocated.
    if (counters != nullptr) {
        static thread_local tThreadEnd end;
        end.counters = counters;
    }
#endif
    std::lock_guard<std::mutex> lock(r.mutex);
    if (counters == nullptr) {
        // A release after the thread's end (in a later thread-exit or static destructor), or
        // no memory for a block: the count goes straight to the retired ones.
        addTo(r.retired, calls, ended, bytes);
        return;
    }
    counters->next = r.threads;
    if (r.threads != nullptr) {
        r.threads->previous = counters;
    }
    r.threads = counters;
    gThreadCounters = counters;
    addTo(*counters, calls, ended, bytes);
}

[[gnu::always_inline]] inline void count(std::uint64_t calls, std::uint64_t ended,
                                         std::int64_t bytes) {
    tThreadCounters* counters = gThreadCounters;
    if (counters == nullptr) [[unlikely]] {
        countFirst(calls, ended, bytes);
        return;
    }
    addTo(*counters, calls, ended, bytes);
}

// --- the per-thread cache --------------------------------------------------------------------

// A thread's released blocks, linked through their first word. Zero until the thread's
// first release: then its end is registered and `room` gets the budget. The end frees every
// block and sets `room` back to zero, so that a release after it (in a later thread-exit or
// static destructor) finds no room and frees the block; the bins stay empty from then on.
constexpr std::uint16_t kBinCapacity = 64;
constexpr std::size_t kThreadBudget = 256 * 1024;
enum class tCacheState : std::uint8_t { kUnused, kOpen, kClosed };
struct tThreadCache {
    void* heads[kBins];
    std::uint16_t counts[kBins];
    std::size_t room;
    tCacheState state;
};
KEEL_THREAD_LOCAL tThreadCache gThreadCache;

[[gnu::always_inline]] inline void* nextOf(void* block) {
    void* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

void closeCache(tThreadCache& cache) {
    cache.room = 0;
    cache.state = tCacheState::kClosed;
    for (std::uint32_t bin = 0; bin < kBins; ++bin) {
        for (void* block = cache.heads[bin]; block != nullptr;) {
            void* next = nextOf(block);
            std::free(block);
            block = next;
        }
        cache.heads[bin] = nullptr;
        cache.counts[bin] = 0;
    }
}

// Only free(), so that it is safe on Windows under the loader's lock (see countFirst).
struct tCacheEnd {
    ~tCacheEnd() { closeCache(gThreadCache); }
};

[[gnu::always_inline]] inline void push(tThreadCache& cache, void* block, tSizeClass sizeClass) {
    std::memcpy(block, &cache.heads[sizeClass.bin], sizeof(void*));
    cache.heads[sizeClass.bin] = block;
    ++cache.counts[sizeClass.bin];
    cache.room -= sizeClass.bytes;
}

// A release that the bin could not take: the thread's first, or a full bin or budget.
[[gnu::noinline]] void releaseWithoutRoom(tThreadCache& cache, void* block, tSizeClass sizeClass) {
    if (cache.state == tCacheState::kUnused) {
        static thread_local tCacheEnd end;
        (void)end;
        cache.state = tCacheState::kOpen;
        cache.room = kThreadBudget;
        push(cache, block, sizeClass);
        return;
    }
    std::free(block);
}

// A block with its header written, from the thread's bin or from malloc.
[[gnu::always_inline]] inline void* obtain(std::size_t size) {
    void* block;
    tSizeClass sizeClass{kUncached, 0};
    if (kCacheBlocks && size <= kLargestCachedRequest) [[likely]] {
        sizeClass = kSizeClassOf[(size + kHeader + kGranule - 1) / kGranule];
        tThreadCache& cache = gThreadCache;
        block = cache.heads[sizeClass.bin];
        if (block != nullptr) {
            cache.heads[sizeClass.bin] = nextOf(block);
            --cache.counts[sizeClass.bin];
            cache.room += sizeClass.bytes;
        } else {
            block = std::malloc(sizeClass.bytes);
        }
    } else {
        block = size <= ~std::size_t{0} - kHeader ? std::malloc(size + kHeader) : nullptr;
    }
    if (block != nullptr) [[likely]] {
        const tHeader header{size, sizeClass};
        std::memcpy(block, &header, sizeof header);
    }
    return block;
}

[[gnu::always_inline]] inline void release(void* block, tSizeClass sizeClass) {
    if (kCacheBlocks && sizeClass.bin != kUncached) [[likely]] {
        tThreadCache& cache = gThreadCache;
        if (cache.counts[sizeClass.bin] < kBinCapacity && sizeClass.bytes <= cache.room)
            [[likely]] {
            push(cache, block, sizeClass);
        } else {
            releaseWithoutRoom(cache, block, sizeClass);
        }
        return;
    }
    std::free(block);
}

// --- what tests switch on --------------------------------------------------------------------

// Which of the slow paths are on. Plans are on from the first plan to the next reset; the
// peak, once asked for, stays on.
constexpr unsigned kPlans = 1;
constexpr unsigned kPeak = 2;
std::atomic<unsigned> gWatching{0};

// Failure plan, in terms of the calls made while a plan is armed: the call numbered gFailAt
// fails once; every call numbered gFailFrom or later fails; every request above gFailAbove
// bytes fails.
constexpr std::uint64_t kNever = ~std::uint64_t{0};
std::atomic<std::uint64_t> gPlanCalls{0};
std::atomic<std::uint64_t> gFailAt{kNever};
std::atomic<std::uint64_t> gFailFrom{kNever};
std::atomic<std::size_t> gFailAbove{~std::size_t{0}};
std::atomic<std::uint64_t> gInjected{0};

// The live total and its peak, kept while the peak is on.
std::atomic<std::int64_t> gPeakLive{0};
std::atomic<std::int64_t> gPeak{0};

bool injectedFailure(std::size_t size) {
    const std::uint64_t call = ++gPlanCalls;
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

void notePeak(std::int64_t change) {
    const std::int64_t live = gPeakLive.fetch_add(change) + change;
    std::int64_t peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
}

void arm(unsigned path) {
    gWatching.fetch_or(path);
}

void startPeak() {
    if ((gWatching.load() & kPeak) == 0) {
        // Tests ask for the peak while no other thread allocates, so the live total taken
        // here and the changes counted from now on add up.
        gPeakLive = totals().bytes;
        gPeak = gPeakLive.load();
        arm(kPeak);
    }
}

// The allocation with what tests switched on.
[[gnu::noinline]] void* watchedNew(std::size_t size, unsigned watching) {
    if ((watching & kPlans) != 0 && injectedFailure(size)) {
        return nullptr;
    }
    void* block = obtain(size);
    if (block != nullptr && (watching & kPeak) != 0) {
        notePeak(static_cast<std::int64_t>(size));
    }
    return block;
}

std::mutex gHaltMutex;
std::vector<std::string>& haltTexts() {
    // Never destroyed, so a halt during static destruction is still recorded.
    static auto* texts = new std::vector<std::string>;
    return *texts;
}

} // namespace

void* _memNewUsingCRT(std::size_t size, std::uint32_t, std::int32_t* status) {
    // Counted as obtained first, so that less is kept across the call; a failure takes it back.
    count(1, 0, static_cast<std::int64_t>(size));
    void* block;
    if (const unsigned watching = gWatching.load(std::memory_order_relaxed); watching == 0)
        [[likely]] {
        block = obtain(size);
    } else {
        block = watchedNew(size, watching);
    }
    if (block == nullptr) [[unlikely]] {
        count(0, 1, -static_cast<std::int64_t>(size));
        keelMergeStatus(status, kKeelStatusOutOfMemory);
        return nullptr;
    }
    return static_cast<char*>(block) + kHeader;
}

void _memDelete(void* memory) {
    if (memory == nullptr) {
        return;
    }
    char* block = static_cast<char*>(memory) - kHeader;
    tHeader header;
    std::memcpy(&header, block, sizeof header);
    count(0, 1, -static_cast<std::int64_t>(header.size));
    if ((gWatching.load(std::memory_order_relaxed) & kPeak) != 0) [[unlikely]] {
        notePeak(-static_cast<std::int64_t>(header.size));
    }
    release(block, header.sizeClass);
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
    const tTotals sum = totals();
    return static_cast<std::size_t>(sum.calls - sum.ended);
}
std::size_t keelLiveBytes() {
    return static_cast<std::size_t>(totals().bytes);
}
std::uint64_t keelAllocationCalls() {
    return totals().calls;
}
std::size_t keelPeakBytes() {
    startPeak();
    return static_cast<std::size_t>(gPeak.load());
}
void keelResetPeakBytes() {
    startPeak();
    gPeak = gPeakLive.load();
}

void keelFailAllocationAt(std::uint64_t n) {
    gFailAt = n != 0 ? gPlanCalls.load() + n : kNever;
    arm(kPlans);
}
void keelFailAllocationsFrom(std::uint64_t n) {
    gFailFrom = gPlanCalls.load() + n;
    arm(kPlans);
}
void keelFailAllocationsAbove(std::size_t size) {
    gFailAbove = size;
    arm(kPlans);
}
void keelResetAllocationFailures() {
    gWatching.fetch_and(~kPlans);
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
