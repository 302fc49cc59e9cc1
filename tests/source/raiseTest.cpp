// The public raise helper: it records the caller's own file and line, the component and a
// clone of the description, keeps the status rules (the first error wins, a warning replaces
// only success), and out of memory loses a part, never the code.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "braxen/descriptionCast.h"
#include "braxen/raise.h"
#include "braxen/tDeviceGUIDStatusDescription.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxenTestSupport/allocationSweep.h"
#include "keel/keelTesting.h"

namespace {

using namespace nBRAXEN100;
using nDRAVIK100::tStatus2;

class tRaiseTest : public ::testing::Test {
protected:
    void TearDown() override {
        keelResetAllocationFailures();
        EXPECT_EQ(leaks.leakedAllocations(), 0);
    }

    tKeelLeakCheck leaks;
};

// The value a description carries, to tell the descriptions of two raises apart.
std::uint32_t valueOf(const tStatus2& status) {
    const auto* generic = descriptionCast<tGenericStatusDescription>(status.getDescription());
    return generic != nullptr && generic->getU32Vector().size() == 1 ? generic->getU32Vector()[0]
                                                                     : 0;
}

TEST_F(tRaiseTest, RecordsTheCallersLineAndFile) {
    tStatus2 withoutDescription;
    const std::uint32_t firstLine = __LINE__ + 1;
    EXPECT_EQ(raise(withoutDescription, -71010, "mydriver"), 0);
    EXPECT_EQ(withoutDescription.getCode(), -71010);
    EXPECT_STREQ(withoutDescription.getComponent(), "mydriver");
    EXPECT_STREQ(withoutDescription.getFile(), __FILE__);
    EXPECT_EQ(withoutDescription.getLine(), firstLine);
    EXPECT_EQ(withoutDescription.getDescription(), nullptr);

    tGenericStatusDescription description;
    description.set(static_cast<tUsageType>(1002), std::uint32_t{1000});
    tStatus2 described;
    const std::uint32_t secondLine = __LINE__ + 1;
    EXPECT_EQ(raise(described, 71020, "mydriver", &description), 0);
    EXPECT_EQ(described.getCode(), 71020);
    EXPECT_STREQ(described.getFile(), __FILE__);
    EXPECT_EQ(described.getLine(), secondLine);
    // The status keeps a clone: the caller's description may change or go away.
    const auto* kept = descriptionCast<tGenericStatusDescription>(described.getDescription());
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, &description);
    EXPECT_EQ(*kept == description, 1u);
    description.clear();
    EXPECT_EQ(valueOf(described), 1000u);
}

TEST_F(tRaiseTest, TakesAPointTheCallerNames) {
    tStatus2 status;
    raise(status, -71010, "mydriver", nullptr, tRaisePoint("driver/macro.cpp", 77));
    EXPECT_STREQ(status.getFile(), "driver/macro.cpp");
    EXPECT_EQ(status.getLine(), 77u);
}

// Each case raises `first` (unless 0) with one location and description, then `second` with
// others; the status then holds the code of the merge rule, and the location and description
// of the raise that set it.
struct tRuleCase {
    std::int32_t first;
    std::int32_t second;
    std::int32_t kept;
};

TEST_F(tRaiseTest, KeepsTheStatusRules) {
    for (const tRuleCase c : {
             tRuleCase{0, -50352, -50352},
             tRuleCase{0, 7, 7},
             tRuleCase{0, 0, 0},
             tRuleCase{5, -50352, -50352}, // an error replaces a warning
             tRuleCase{5, 7, 5},           // a later warning never replaces an earlier one
             tRuleCase{5, 0, 5},
             tRuleCase{-3, -50352, -3}, // the first error wins
             tRuleCase{-3, 7, -3},      // a warning never replaces an error
             tRuleCase{-3, 0, -3},
         }) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        tGenericStatusDescription firstDescription;
        firstDescription.set(static_cast<tUsageType>(1002), std::uint32_t{1});
        tGenericStatusDescription secondDescription;
        secondDescription.set(static_cast<tUsageType>(1002), std::uint32_t{2});
        tStatus2 status;
        if (c.first != 0) {
            raise(status, c.first, "first", &firstDescription, tRaisePoint("first.cpp", 1));
        }
        const std::uint64_t callsBefore = keelAllocationCalls();
        EXPECT_EQ(
            raise(status, c.second, "second", &secondDescription, tRaisePoint("second.cpp", 2)), 0);
        EXPECT_EQ(status.getCode(), c.kept);
        if (c.kept == 0) {
            EXPECT_FALSE(status.hasImplementationObject());
        } else if (c.kept == c.second && c.first != c.second) {
            EXPECT_STREQ(status.getComponent(), "second");
            EXPECT_STREQ(status.getFile(), "second.cpp");
            EXPECT_EQ(status.getLine(), 2u);
            EXPECT_EQ(valueOf(status), 2u);
        } else {
            // Turned away: the earlier raise stays whole, and nothing was allocated for it.
            EXPECT_STREQ(status.getComponent(), "first");
            EXPECT_STREQ(status.getFile(), "first.cpp");
            EXPECT_EQ(status.getLine(), 1u);
            EXPECT_EQ(valueOf(status), 1u);
            EXPECT_EQ(keelAllocationCalls(), callsBefore);
        }
    }
}

// Every allocation of a raise with a description failing in turn: the code is set in any
// case, the answer says that a part was lost, and nothing leaks.
TEST_F(tRaiseTest, OutOfMemoryLosesAPartNeverTheCode) {
    const tDeviceGUIDStatusDescription description(nVELKAN100::tGUID(_GUID{7, 8, 9, {1}}));
    const std::uint64_t points = nTESTSUPPORT::sweepWithoutLeaks([&](std::uint64_t n) {
        tStatus2 status;
        std::int32_t answer = 0;
        const bool failed = nTESTSUPPORT::failsAt(
            n, [&] { answer = raise(status, -71040, "mydriver", &description); });
        EXPECT_EQ(status.getCode(), -71040);
        if (failed) {
            EXPECT_LT(answer, 0);
        } else {
            EXPECT_EQ(answer, 0);
            EXPECT_STREQ(status.getComponent(), "mydriver");
            EXPECT_NE(descriptionCast<tDeviceGUIDStatusDescription>(status.getDescription()),
                      nullptr);
        }
    });
    EXPECT_GT(points, 0u);
}

} // namespace
