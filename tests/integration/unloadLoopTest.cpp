// A plug-in host that links the platform libraries loads the library, unloads it and loads it
// again, over and over: lookups by name from other threads meanwhile never touch a record that is
// leaving or gone, and a thousand load and unload cycles leave the heap (KEEL's and malloc's) as it
// was.
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <malloc.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dravik/dravikTesting.h"
#include "keel/keelTesting.h"
#include "velkan/velkanObject.h"
#include "velkan/velkanTesting.h"

// Under the sanitizers malloc is theirs, which mallinfo2 does not see, and the address
// sanitizer adds an exit handler of its own, which stays, to every one that a module's static
// object registers, so the heap grows with each load by the sanitizer's doing. There KEEL's
// counters are checked alone; the other builds and valgrind check malloc's too.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define UNLOAD_LOOP_MALLOC_IS_SANITIZERS 1
#endif

namespace {

using nVELKAN100::tClass;

// The library's own names, which come and go with it.
const char* const kOwnNames[] = {
    "nBRAXEN100::iVariantData",
    "nBRAXEN100::tVariantAttributeData<i32>",
    "nBRAXEN100::tVariantAttributeData<u32>",
    "nBRAXEN100::tVariantAttributeData<u64>",
    "nBRAXEN100::tVariantAttributeData<f64>",
    "nBRAXEN100::tVariantAttributeData<_STL::wstring>",
    "nBRAXEN100::tConflictingAttributesStatusDescription",
    "nBRAXEN100::tGenericStatusDescriptionWithF64",
    "nBRAXEN100::tDeviceGUIDStatusDescription",
    "nBRAXEN100::tGenericStatusDescription",
};

// Names no module registers. The first has the length of the conflicting status's name and
// differs from it only in byte 15, which lies between the words the registry hashes (the
// first, the middle and the last eight bytes), so it meets that record's hash and length and
// only a comparison of the bytes tells them apart; a forged stream can name it.
const char* const kForeignNames[] = {
    "nBRAXEN100::tComflictingAttributesStatusDescription",
    "nBRAXEN100::tGenericStatusDescriptionWithF65",
    "test::tUnrelated",
    "x",
    "a name far longer than any class name that a module of this process has registered",
};

bool isKnown(const char* name) {
    std::int32_t status = 0;
    const tClass found = tClass::forName(name, status);
    return !found.isEmpty() && status == 0;
}

class tLibrary {
public:
    bool load() {
#if defined(_WIN32)
        _handle = LoadLibraryA("braxenu.dll");
#else
        _handle = dlopen(BRAXEN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
#endif
        return _handle != nullptr;
    }
    bool unload() {
#if defined(_WIN32)
        const bool done = FreeLibrary(static_cast<HMODULE>(_handle)) != 0;
#else
        const bool done = dlclose(_handle) == 0;
#endif
        _handle = nullptr;
        return done;
    }

private:
    void* _handle = nullptr;
};

// Heap in use by malloc's blocks, where the build can tell.
std::optional<std::size_t> mallocBytesInUse() {
#if defined(__GLIBC__) && !defined(UNLOAD_LOOP_MALLOC_IS_SANITIZERS)
    return mallinfo2().uordblks;
#else
    return std::nullopt;
#endif
}

// Each test starts from empty logs: what the library's load reports to KEEL and DRAVIK.
class UnloadLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        keelClearEventLogs();
        nDRAVIK100::dravikClearRecords();
    }
};

// Three threads look up every name, own and foreign, in turn while the main thread loads and
// unloads the library. A foreign name is never found; an own name is found after every load
// and not after any unload.
TEST_F(UnloadLoopTest, LookupsWhileTheLibraryUnloadsAndLoadsAgain) {
    constexpr int kCycles = 200;
    constexpr int kReaders = 3;
    const std::size_t registered = nVELKAN100::velkanRegisteredClassCount();
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> foreignFound{0};
    std::atomic<std::uint64_t> lookups{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < kReaders; ++t) {
        readers.emplace_back([&] {
            std::uint64_t done = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                for (const char* name : kOwnNames) {
                    isKnown(name);
                }
                for (const char* name : kForeignNames) {
                    if (isKnown(name)) {
                        ++foreignFound;
                    }
                }
                ++done;
            }
            lookups += done;
        });
    }

    tLibrary library;
    int loadedButUnknown = 0;
    int unloadedButKnown = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        ASSERT_TRUE(library.load()) << "cycle " << cycle;
        for (const char* name : kOwnNames) {
            loadedButUnknown += isKnown(name) ? 0 : 1;
        }
        ASSERT_TRUE(library.unload()) << "cycle " << cycle;
        for (const char* name : kOwnNames) {
            unloadedButKnown += isKnown(name) ? 1 : 0;
        }
    }
    stop = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(loadedButUnknown, 0);
    EXPECT_EQ(unloadedButKnown, 0);
    EXPECT_EQ(foreignFound.load(), 0u);
    EXPECT_GT(lookups.load(), 0u);
    EXPECT_EQ(nVELKAN100::velkanRegisteredClassCount(), registered);
}

// After a warm-up that fills KEEL's event logs to their bound, a thousand more cycles leave
// KEEL's live allocations exactly as they were and malloc's heap within a few bytes a cycle
// (the loader's own bookkeeping); a registry table or a log entry kept per cycle would exceed
// it many times over.
TEST_F(UnloadLoopTest, AThousandCyclesLeaveTheHeapFlat) {
    constexpr int kWarmUp = 100;
    constexpr int kCycles = 1000;
    constexpr std::ptrdiff_t kMallocSlack = 16 * 1024;
    tLibrary library;
    const auto cycle = [&library] {
        ASSERT_TRUE(library.load());
        ASSERT_TRUE(isKnown(kOwnNames[0]));
        ASSERT_TRUE(library.unload());
    };
    for (int i = 0; i < kWarmUp; ++i) {
        ASSERT_NO_FATAL_FAILURE(cycle());
    }
    const std::size_t keelAllocations = keelLiveAllocations();
    const std::size_t keelBytes = keelLiveBytes();
    const std::optional<std::size_t> mallocBytes = mallocBytesInUse();
    for (int i = 0; i < kCycles; ++i) {
        ASSERT_NO_FATAL_FAILURE(cycle());
    }
    EXPECT_EQ(keelLiveAllocations(), keelAllocations);
    EXPECT_EQ(keelLiveBytes(), keelBytes);
    if (const std::optional<std::size_t> now = mallocBytesInUse()) {
        const std::ptrdiff_t grown =
            static_cast<std::ptrdiff_t>(*now) - static_cast<std::ptrdiff_t>(*mallocBytes);
        RecordProperty("mallocBytesGrown", std::to_string(grown));
        EXPECT_LE(grown, kMallocSlack)
            << "malloc's heap grew by " << grown << " bytes over " << kCycles << " cycles";
    }
    // Four phases a cycle: the package event log is at its bound and counts what it let go.
    EXPECT_EQ(keelPackageEvents().size(), kKeelEventLogCapacity);
    EXPECT_EQ(keelDroppedPackageEvents(),
              4 * std::uint64_t{kWarmUp + kCycles} - kKeelEventLogCapacity);
}

} // namespace
