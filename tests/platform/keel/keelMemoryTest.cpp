// KEEL's allocator (live counters, failures on demand, the status it sets), the halt service
// and the memory copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "keel/keelMemory.h"
#include "keel/keelTesting.h"

namespace {

class KeelAllocatorTest : public ::testing::Test {
protected:
    void TearDown() override { keelResetAllocationFailures(); }

    // Makes `count` allocations of `size` bytes; answers which of them succeeded, releasing
    // them all.
    static std::vector<bool> outcomes(std::size_t count, std::size_t size = 8) {
        std::vector<void*> blocks;
        std::vector<bool> succeeded;
        for (std::size_t i = 0; i < count; ++i) {
            blocks.push_back(_memNewUsingCRT(size, 0, nullptr));
            succeeded.push_back(blocks.back() != nullptr);
        }
        for (void* block : blocks) {
            _memDelete(block);
        }
        return succeeded;
    }
};

TEST_F(KeelAllocatorTest, CountsLiveAllocationsBytesAndCalls) {
    const std::size_t allocations = keelLiveAllocations();
    const std::size_t bytes = keelLiveBytes();
    const std::uint64_t calls = keelAllocationCalls();
    void* a = _memNewUsingCRT(100, 0, nullptr);
    void* b = _memNewUsingCRT(0, 0, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(keelLiveAllocations(), allocations + 2);
    EXPECT_EQ(keelLiveBytes(), bytes + 100);
    EXPECT_EQ(keelAllocationCalls(), calls + 2);
    _memDelete(a);
    EXPECT_EQ(keelLiveAllocations(), allocations + 1);
    EXPECT_EQ(keelLiveBytes(), bytes);
    _memDelete(b);
    _memDelete(nullptr);
    EXPECT_EQ(keelLiveAllocations(), allocations);
    EXPECT_EQ(keelLiveBytes(), bytes);
    EXPECT_EQ(keelAllocationCalls(), calls + 2);
}

TEST_F(KeelAllocatorTest, FailedCallsCountAsCallsButNotAsLiveAllocations) {
    const std::size_t allocations = keelLiveAllocations();
    const std::uint64_t calls = keelAllocationCalls();
    keelFailAllocationAt(1);
    EXPECT_EQ(_memNewUsingCRT(16, 0, nullptr), nullptr);
    EXPECT_EQ(keelAllocationCalls(), calls + 1);
    EXPECT_EQ(keelLiveAllocations(), allocations);
}

// Every thread counts: a block obtained on one thread and released on another, threads that
// have ended, and many threads at once; a plan armed on one thread fails another's call.
TEST_F(KeelAllocatorTest, CountsAndPlansHoldAcrossThreads) {
    const std::size_t allocations = keelLiveAllocations();
    const std::size_t bytes = keelLiveBytes();
    const std::uint64_t calls = keelAllocationCalls();
    void* block = nullptr;
    std::thread([&] { block = _memNewUsingCRT(48, 0, nullptr); }).join();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(keelLiveAllocations(), allocations + 1);
    EXPECT_EQ(keelLiveBytes(), bytes + 48);
    std::thread([&] { _memDelete(block); }).join();
    EXPECT_EQ(keelLiveAllocations(), allocations);
    EXPECT_EQ(keelLiveBytes(), bytes);
    EXPECT_EQ(keelAllocationCalls(), calls + 1);

    constexpr int kThreads = 4;
    constexpr int kPairs = 1000;
    std::vector<void*> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&kept, t] {
            for (int i = 0; i < kPairs; ++i) {
                _memDelete(_memNewUsingCRT(16, 0, nullptr));
            }
            kept[static_cast<std::size_t>(t)] = _memNewUsingCRT(10, 0, nullptr);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(keelLiveAllocations(), allocations + kThreads);
    EXPECT_EQ(keelLiveBytes(), bytes + 10 * kThreads);
    EXPECT_EQ(keelAllocationCalls(), calls + 1 + kThreads * (kPairs + 1));
    for (void* k : kept) {
        _memDelete(k);
    }
    EXPECT_EQ(keelLiveAllocations(), allocations);

    keelFailAllocationAt(1);
    std::thread([&] { block = _memNewUsingCRT(8, 0, nullptr); }).join();
    EXPECT_EQ(block, nullptr);
}

TEST_F(KeelAllocatorTest, BlocksAreAlignedForAnyScalarAndHoldTheirBytes) {
    for (std::size_t size : {1u, 7u, 16u, 33u, 4096u}) {
        auto* block = static_cast<unsigned char*>(_memNewUsingCRT(size, 0, nullptr));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
        std::memset(block, 0xA5, size);
        EXPECT_EQ(block[size - 1], 0xA5);
        _memDelete(block);
    }
}

TEST_F(KeelAllocatorTest, PeakFollowsTheLargestLiveTotalUntilReset) {
    keelResetPeakBytes();
    const std::size_t base = keelLiveBytes();
    EXPECT_EQ(keelPeakBytes(), base);
    void* a = _memNewUsingCRT(1000, 0, nullptr);
    void* b = _memNewUsingCRT(500, 0, nullptr);
    _memDelete(a);
    EXPECT_EQ(keelPeakBytes(), base + 1500);
    keelResetPeakBytes();
    EXPECT_EQ(keelPeakBytes(), base + 500);
    _memDelete(b);
    EXPECT_EQ(keelPeakBytes(), base + 500);
}

TEST_F(KeelAllocatorTest, FailureModes) {
    struct tCase {
        const char* name;
        void (*arm)();
        std::vector<bool> expected; // outcome of each of five allocations of 8 bytes
    };
    const tCase cases[] = {
        {"none", [] {}, {true, true, true, true, true}},
        {"at 1", [] { keelFailAllocationAt(1); }, {false, true, true, true, true}},
        {"at 3, once", [] { keelFailAllocationAt(3); }, {true, true, false, true, true}},
        {"at 0 arms nothing", [] { keelFailAllocationAt(0); }, {true, true, true, true, true}},
        {"a later plan replaces the earlier",
         [] {
             keelFailAllocationAt(2);
             keelFailAllocationAt(4);
         },
         {true, true, true, false, true}},
        {"from 2 on", [] { keelFailAllocationsFrom(2); }, {true, false, false, false, false}},
        {"from 1 on", [] { keelFailAllocationsFrom(1); }, {false, false, false, false, false}},
        {"at and from together",
         [] {
             keelFailAllocationAt(1);
             keelFailAllocationsFrom(4);
         },
         {false, true, true, false, false}},
        {"above the size requested",
         [] { keelFailAllocationsAbove(8); },
         {true, true, true, true, true}},
        {"above a smaller size",
         [] { keelFailAllocationsAbove(7); },
         {false, false, false, false, false}},
        {"at 2 together with a size threshold",
         [] {
             keelFailAllocationsAbove(8);
             keelFailAllocationAt(2);
         },
         {true, false, true, true, true}},
        {"reset ends every plan",
         [] {
             keelFailAllocationAt(1);
             keelFailAllocationsFrom(2);
             keelFailAllocationsAbove(0);
             keelResetAllocationFailures();
         },
         {true, true, true, true, true}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        keelResetAllocationFailures();
        const std::uint64_t injected = keelInjectedFailures();
        c.arm();
        const std::vector<bool> got = outcomes(5);
        EXPECT_EQ(got, c.expected);
        const auto failures = static_cast<std::uint64_t>(std::count(got.begin(), got.end(), false));
        EXPECT_EQ(keelInjectedFailures() - injected, failures);
    }
}

TEST_F(KeelAllocatorTest, FailureAboveASizeLetsSmallerRequestsThrough) {
    keelFailAllocationsAbove(64);
    void* small = _memNewUsingCRT(64, 0, nullptr);
    EXPECT_NE(small, nullptr);
    EXPECT_EQ(_memNewUsingCRT(65, 0, nullptr), nullptr);
    _memDelete(small);
}

// Whenever it returns null, the allocator merges the out-of-memory error into the status:
// success and warnings become the error, an earlier error stays. Success leaves the status.
TEST_F(KeelAllocatorTest, StatusOnFailureAndOnSuccess) {
    struct tCase {
        std::int32_t before;
        bool fail;
        std::int32_t after;
    };
    const tCase cases[] = {
        {0, true, kKeelStatusOutOfMemory},
        {5, true, kKeelStatusOutOfMemory},
        {-3, true, -3},
        {0, false, 0},
        {5, false, 5},
        {-3, false, -3},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "status " << c.before << (c.fail ? ", failing" : ""));
        std::int32_t status = c.before;
        if (c.fail) {
            keelFailAllocationAt(1);
        }
        void* block = _memNewUsingCRT(10, 0, &status);
        // A negative status does not stop the allocation.
        EXPECT_EQ(block == nullptr, c.fail);
        EXPECT_EQ(status, c.after);
        _memDelete(block);
    }
}

TEST_F(KeelAllocatorTest, RequestsTooLargeForTheHeaderFailCleanly) {
    for (std::size_t size : {~std::size_t{0}, ~std::size_t{0} - 1}) {
        std::int32_t status = 0;
        EXPECT_EQ(_memNewUsingCRT(size, 0, &status), nullptr);
        EXPECT_EQ(status, kKeelStatusOutOfMemory);
    }
}

TEST_F(KeelAllocatorTest, LeakCheckReportsWhatIsLiveAndEndsFailuresWhenDestroyed) {
    void* kept = nullptr;
    {
        tKeelLeakCheck leaks;
        kept = _memNewUsingCRT(40, 0, nullptr);
        EXPECT_EQ(leaks.leakedAllocations(), 1);
        EXPECT_EQ(leaks.leakedBytes(), 40);
        _memDelete(kept);
        EXPECT_EQ(leaks.leakedAllocations(), 0);
        kept = _memNewUsingCRT(40, 0, nullptr);
        keelFailAllocationsFrom(1);
    }
    _memDelete(kept);
    EXPECT_EQ(outcomes(2), (std::vector<bool>{true, true}));
}

// The sweep visits each allocation point of an operation once and stops at the first attempt
// whose failure does not fire.
TEST_F(KeelAllocatorTest, SweepVisitsEveryAllocationPoint) {
    std::vector<std::uint64_t> failedAt;
    const std::uint64_t points = keelSweepAllocationFailures([&](std::uint64_t n) {
        const std::vector<bool> got = keelRunFailingAt(n, [] { return outcomes(3); });
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (!got[i]) {
                failedAt.push_back(i + 1);
            }
        }
    });
    EXPECT_EQ(points, 3u);
    EXPECT_EQ(failedAt, (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(outcomes(1), std::vector<bool>{true});
}

TEST(KeelHaltTest, RecordsTextsInOrderAndReturns) {
    keelClearHaltTexts();
    ssHalt("basic_string");
    ssHalt(nullptr);
    ssHalt("second");
    EXPECT_EQ(keelHaltTexts(), (std::vector<std::string>{"basic_string", "", "second"}));
    keelClearHaltTexts();
    EXPECT_TRUE(keelHaltTexts().empty());
}

TEST(KeelCopyMemoryTest, CopiesTheBytes) {
    struct tCase {
        const char* name;
        std::size_t from;
        std::size_t to;
        std::size_t count;
        const char* expected;
    };
    const tCase cases[] = {
        {"sixteen bytes apart", 0, 16, 16, "0123456789abcdef0123456789abcdef"},
        {"overlapping forwards", 0, 2, 8, "0101234567abcdefghijklmnopqrstuv"},
        {"overlapping backwards", 2, 0, 8, "2345678989abcdefghijklmnopqrstuv"},
        {"nothing", 0, 16, 0, "0123456789abcdefghijklmnopqrstuv"},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[] = "0123456789abcdefghijklmnopqrstuv";
        EXPECT_EQ(pimmCopyMemory(buffer + c.from, buffer + c.to, c.count, 0, 0), 0);
        EXPECT_STREQ(buffer, c.expected);
    }
    EXPECT_EQ(pimmCopyMemory(nullptr, nullptr, 0, 0, 0), 0);
}

} // namespace
