// KEEL's allocator (live counters, failures on demand, the status it sets), the halt service
// and the memory copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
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

// Every size up to past the largest cached one, all live at once: each block is aligned,
// holds all its bytes and overlaps no other (valgrind sees a write past a block).
TEST_F(KeelAllocatorTest, BlocksOfEverySizeAreAlignedAndSeparate) {
    constexpr std::size_t kSizes = 1300;
    std::vector<unsigned char*> blocks;
    for (std::size_t size = 0; size < kSizes; ++size) {
        blocks.push_back(static_cast<unsigned char*>(_memNewUsingCRT(size, 0, nullptr)));
        ASSERT_NE(blocks.back(), nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks.back()) % alignof(std::max_align_t), 0u)
            << size;
        std::memset(blocks.back(), static_cast<int>(size & 0xFF), size);
    }
    for (std::size_t size = 0; size < kSizes; ++size) {
        const auto fill = static_cast<unsigned char>(size & 0xFF);
        EXPECT_TRUE(std::all_of(blocks[size], blocks[size] + size, [fill](unsigned char byte) {
            return byte == fill;
        })) << size;
    }
    // Released and obtained again, in the other order, they are still aligned and whole.
    for (unsigned char* block : blocks) {
        _memDelete(block);
    }
    for (std::size_t size = kSizes; size-- > 0;) {
        blocks[size] = static_cast<unsigned char*>(_memNewUsingCRT(size, 0, nullptr));
        ASSERT_NE(blocks[size], nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[size]) % alignof(std::max_align_t), 0u)
            << size;
        std::memset(blocks[size], 0x5A, size);
    }
    for (unsigned char* block : blocks) {
        _memDelete(block);
    }
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KEEL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KEEL_TEST_SANITIZED 1
#endif
#endif

// Blocks a thread released come back to it, more of them than glibc's own per-thread cache
// keeps of one size. Under the sanitizers every block goes to malloc, whose quarantine hands
// out fresh ones; a BRAXEN_PORTABLE build has no cache.
TEST_F(KeelAllocatorTest, ReleasedBlocksAreHandedOutAgainOnTheirThread) {
#if defined(KEEL_TEST_SANITIZED)
    GTEST_SKIP() << "blocks go straight to malloc under the sanitizers";
#elif defined(BRAXEN_PORTABLE)
    GTEST_SKIP() << "blocks go straight to malloc in the portable build";
#else
    // On a thread of its own, whose put-aside blocks are only the test's, one size per class.
    std::thread([] {
        for (std::size_t size : {0u, 16u, 48u, 100u, 200u, 256u, 500u, 1000u, 1024u}) {
            SCOPED_TRACE(size);
            constexpr std::size_t kBurst = 24;
            std::vector<void*> blocks;
            for (std::size_t i = 0; i < kBurst; ++i) {
                blocks.push_back(_memNewUsingCRT(size, 0, nullptr));
            }
            const std::set<void*> released(blocks.begin(), blocks.end());
            for (void* block : blocks) {
                _memDelete(block);
            }
            std::set<void*> again;
            for (std::size_t i = 0; i < kBurst; ++i) {
                again.insert(_memNewUsingCRT(size, 0, nullptr));
            }
            EXPECT_EQ(again, released);
            for (void* block : again) {
                _memDelete(block);
            }
        }
    }).join();
    // A block released on another thread joins that thread's blocks.
    void* block = _memNewUsingCRT(72, 0, nullptr);
    std::thread([block] {
        _memDelete(block);
        void* again = _memNewUsingCRT(72, 0, nullptr);
        EXPECT_EQ(again, block);
        _memDelete(again);
    }).join();
#endif
}

// The counters count requests, whichever way a block came and went: sizes of every class
// and above, released in another order, on another thread, or left to a thread that ends
// with blocks put aside.
TEST_F(KeelAllocatorTest, CountersFollowRequestsAcrossClassesAndThreads) {
    const std::size_t sizes[] = {0,   1,   15,   16,   17,   100,  240,  241,
                                 496, 497, 1000, 1024, 1136, 1137, 5000, 70000};
    std::size_t sum = 0;
    for (std::size_t size : sizes) {
        sum += size;
    }
    tKeelLeakCheck leaks;
    const std::uint64_t calls = keelAllocationCalls();
    std::vector<void*> blocks;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t size : sizes) {
            blocks.push_back(_memNewUsingCRT(size, 0, nullptr));
            ASSERT_NE(blocks.back(), nullptr);
        }
        EXPECT_EQ(leaks.leakedAllocations(), static_cast<std::ptrdiff_t>(std::size(sizes)));
        EXPECT_EQ(leaks.leakedBytes(), static_cast<std::ptrdiff_t>(sum));
        for (std::size_t i = blocks.size(); i-- > 0;) {
            _memDelete(blocks[i]);
        }
        blocks.clear();
        EXPECT_EQ(leaks.leakedAllocations(), 0);
        EXPECT_EQ(leaks.leakedBytes(), 0);
    }
    EXPECT_EQ(keelAllocationCalls(), calls + 3 * std::size(sizes));

    // Obtained here, released by a thread that then ends with them put aside, and the other
    // way round.
    for (std::size_t size : sizes) {
        blocks.push_back(_memNewUsingCRT(size, 0, nullptr));
    }
    std::thread([&blocks] {
        for (void* block : blocks) {
            _memDelete(block);
        }
    }).join();
    blocks.clear();
    EXPECT_EQ(leaks.leakedAllocations(), 0);
    EXPECT_EQ(leaks.leakedBytes(), 0);
    std::thread([&blocks, &sizes] {
        for (std::size_t size : sizes) {
            _memDelete(_memNewUsingCRT(size, 0, nullptr));
            blocks.push_back(_memNewUsingCRT(size, 0, nullptr));
        }
    }).join();
    EXPECT_EQ(leaks.leakedAllocations(), static_cast<std::ptrdiff_t>(std::size(sizes)));
    EXPECT_EQ(leaks.leakedBytes(), static_cast<std::ptrdiff_t>(sum));
    for (void* block : blocks) {
        _memDelete(block);
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
    EXPECT_EQ(leaks.leakedBytes(), 0);

    // Many more releases of one size than a thread keeps, on several threads at once.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            std::vector<void*> mine;
            for (int i = 0; i < 3000; ++i) {
                mine.push_back(
                    _memNewUsingCRT(static_cast<std::size_t>(t * 300 + i % 7), 0, nullptr));
            }
            for (void* block : mine) {
                _memDelete(block);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
    EXPECT_EQ(leaks.leakedBytes(), 0);
}

// Releases from a thread-exit destructor that runs after the thread's own put-aside blocks
// went back to malloc, and allocations there, still work and count.
TEST_F(KeelAllocatorTest, ReleasesLateInAThreadsEndAreCounted) {
    struct tLateRelease {
        std::vector<void*> blocks;
        ~tLateRelease() {
            for (void* block : blocks) {
                _memDelete(block);
            }
            for (std::size_t size : {24u, 24u, 600u}) {
                _memDelete(_memNewUsingCRT(size, 0, nullptr));
            }
        }
    };
    tKeelLeakCheck leaks;
    void* fromHere = _memNewUsingCRT(40, 0, nullptr);
    std::thread([fromHere] {
        // Registered first, so destroyed after what the allocator registers for the thread.
        static thread_local tLateRelease late;
        late.blocks.push_back(fromHere);
        for (std::size_t size : {24u, 40u, 600u, 2000u}) {
            _memDelete(_memNewUsingCRT(size, 0, nullptr));
            late.blocks.push_back(_memNewUsingCRT(size, 0, nullptr));
        }
    }).join();
    EXPECT_EQ(leaks.leakedAllocations(), 0);
    EXPECT_EQ(leaks.leakedBytes(), 0);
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

// A plan fails the call it names even when a released block of the size is at hand, and
// the calls it lets through may be served by such blocks.
TEST_F(KeelAllocatorTest, PlansFailTheirCallWhenAReleasedBlockIsAtHand) {
    struct tCase {
        const char* name;
        void (*arm)();
        std::vector<bool> expected; // outcome of each of four allocations of 64 bytes
    };
    const tCase cases[] = {
        {"at 2", [] { keelFailAllocationAt(2); }, {true, false, true, true}},
        {"from 3 on", [] { keelFailAllocationsFrom(3); }, {true, true, false, false}},
        {"above 63", [] { keelFailAllocationsAbove(63); }, {false, false, false, false}},
        {"above 64", [] { keelFailAllocationsAbove(64); }, {true, true, true, true}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Put aside more blocks of the size than the case will ask for.
        std::vector<void*> spare;
        for (int i = 0; i < 8; ++i) {
            spare.push_back(_memNewUsingCRT(64, 0, nullptr));
        }
        for (void* block : spare) {
            _memDelete(block);
        }
        tKeelLeakCheck leaks;
        const std::uint64_t calls = keelAllocationCalls();
        const std::uint64_t injected = keelInjectedFailures();
        c.arm();
        std::vector<void*> blocks;
        std::vector<bool> got;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            std::int32_t status = 0;
            blocks.push_back(_memNewUsingCRT(64, 0, &status));
            got.push_back(blocks.back() != nullptr);
            EXPECT_EQ(status, got.back() ? 0 : kKeelStatusOutOfMemory);
        }
        EXPECT_EQ(got, c.expected);
        const auto failures = static_cast<std::uint64_t>(std::count(got.begin(), got.end(), false));
        EXPECT_EQ(keelInjectedFailures() - injected, failures);
        EXPECT_EQ(keelAllocationCalls(), calls + c.expected.size());
        EXPECT_EQ(leaks.leakedAllocations(),
                  static_cast<std::ptrdiff_t>(c.expected.size() - failures));
        EXPECT_EQ(leaks.leakedBytes(),
                  static_cast<std::ptrdiff_t>(64 * (c.expected.size() - failures)));
        keelResetAllocationFailures();
        for (void* block : blocks) {
            _memDelete(block);
        }
        EXPECT_EQ(leaks.leakedAllocations(), 0);
        EXPECT_EQ(leaks.leakedBytes(), 0);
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
    const std::size_t allocations = keelLiveAllocations();
    const std::size_t bytes = keelLiveBytes();
    for (std::size_t size :
         {~std::size_t{0}, ~std::size_t{0} - 1, ~std::size_t{0} - 8, ~std::size_t{0} - 15}) {
        SCOPED_TRACE(size);
        std::int32_t status = 0;
        EXPECT_EQ(_memNewUsingCRT(size, 0, &status), nullptr);
        EXPECT_EQ(status, kKeelStatusOutOfMemory);
        EXPECT_EQ(keelLiveAllocations(), allocations);
        EXPECT_EQ(keelLiveBytes(), bytes);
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
