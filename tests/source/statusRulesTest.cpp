// The library's status rules: the merge into a plain status, the raise into a tStatus2 with
// the raising point, the assignment between tStatus2 objects, the container check, and the
// names of the codes.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdint>
#include <string>

#include "_statusRules.h"
#include "braxen/stl/string.h"
#include "braxen/stl/vector.h"
#include "braxenTestSupport/dravikTestClasses.h"
#include "keel/keelTesting.h"

namespace {

using namespace nBRAXEN100;
using nDRAVIK100::tStatus2;
using nDRAVIKTEST::testDescriptionOf;
using nDRAVIKTEST::tTestDescription;

// --- merge ----------------------------------------------------------------------------------

struct tMergeCase {
    // The status held, the code that meets it, and the status expected afterwards.
    std::int32_t status;
    std::int32_t code;
    std::int32_t merged;
};

TEST(MergeStatus, FirstErrorWinsAndAWarningReplacesOnlySuccess) {
    for (const tMergeCase c : {
             tMergeCase{5, -50352, -50352}, // an error replaces a warning
             tMergeCase{-3, -50352, -3},    // the first error wins
             tMergeCase{-3, 7, -3},
             tMergeCase{-3, 0, -3},
             tMergeCase{5, 7, 5}, // a later warning never replaces an earlier one
             tMergeCase{5, 0, 5},
             tMergeCase{0, 7, 7},
             tMergeCase{0, -1, -1},
             tMergeCase{0, 0, 0},
         }) {
        SCOPED_TRACE(std::to_string(c.status) + " meets " + std::to_string(c.code));
        std::int32_t status = c.status;
        mergeStatus(status, c.code);
        EXPECT_EQ(status, c.merged);
    }
}

// The raise guard and the merge agree on every pair: a raise takes effect exactly when the
// merge would change the status.
TEST(RaiseTakesEffect, AgreesWithTheMerge) {
    // Paired with themselves and each other, these give 25 combinations. Equal pairs count as no
    // effect: 7 meeting 7 leaves the merge unchanged, so the raise must not replace the location
    // either.
    const std::int32_t values[] = {-89000, -1, 0, 1, 7};
    for (const std::int32_t current : values) {
        for (const std::int32_t code : values) {
            SCOPED_TRACE(std::to_string(current) + " meets " + std::to_string(code));
            std::int32_t merged = current;
            mergeStatus(merged, code);
            EXPECT_EQ(raiseTakesEffect(current, code), merged != current);
        }
    }
}

// --- raise ----------------------------------------------------------------------------------

class tStatusRulesTest : public ::testing::Test {
protected:
    // The statuses and containers of a test are locals of its body and are gone by now, so
    // whatever is still allocated was leaked.
    void TearDown() override {
        keelResetAllocationFailures();
        EXPECT_EQ(leaks.leakedAllocations(), 0);
    }

    // Created with the fixture, before the test body runs, so its count covers the whole test.
    tKeelLeakCheck leaks;
};

// A status raised by someone other than the library, with a location of its own.
void raiseElsewhere(tStatus2& status, std::int32_t code) {
    // The description ends with this function, yet tests read its value 12 through the status
    // later, so the status must keep a copy and not the pointer.
    tTestDescription description(12);
    status._allocateImplementationObject(code, "caller", "caller.cpp", 500, &description);
}

TEST_F(tStatusRulesTest, RaiseRecordsTheLibraryAndTheRaisingPoint) {
    tStatus2 status;
    // The raise has to stay on the line directly below, because the expected number is computed
    // from this one. Anything inserted between the two breaks the check; the same holds for the
    // other tests that use __LINE__ + 1.
    const std::uint32_t line = __LINE__ + 1;
    BRAXEN_RAISE(status, kStatusWrongClass);
    EXPECT_EQ(status.getCode(), kStatusWrongClass);
    EXPECT_STREQ(status.getComponent(), "braxenu");
    EXPECT_STREQ(status.getFile(), __FILE__);
    EXPECT_EQ(status.getLine(), line);
    EXPECT_EQ(status.getDescription(), nullptr);
}

TEST_F(tStatusRulesTest, RaiseOfZeroChangesNothing) {
    tStatus2 fresh;
    BRAXEN_RAISE(fresh, 0);
    EXPECT_EQ(fresh.getCode(), 0);
    EXPECT_FALSE(fresh.hasImplementationObject());

    tStatus2 warning;
    // The foreign component makes it visible that a raise of zero keeps the location as well as
    // the code.
    raiseElsewhere(warning, 4);
    BRAXEN_RAISE(warning, 0);
    EXPECT_EQ(warning.getCode(), 4);
    EXPECT_STREQ(warning.getComponent(), "caller");
}

TEST_F(tStatusRulesTest, WarningTakesAnErrorWithTheNewLocation) {
    tStatus2 status;
    raiseElsewhere(status, 4);
    const std::uint32_t line = __LINE__ + 1;
    BRAXEN_RAISE(status, kStatusOutOfMemory);
    EXPECT_EQ(status.getCode(), kStatusOutOfMemory);
    EXPECT_STREQ(status.getComponent(), "braxenu");
    EXPECT_EQ(status.getLine(), line);
    // The caller's description is gone too: the error replaces everything the warning carried and
    // does not just change its code.
    EXPECT_EQ(status.getDescription(), nullptr);
}

TEST_F(tStatusRulesTest, WarningKeepsItsLocationAgainstALaterWarning) {
    tStatus2 status;
    raiseElsewhere(status, 4);
    BRAXEN_RAISE(status, 9);
    EXPECT_EQ(status.getCode(), 4);
    EXPECT_STREQ(status.getComponent(), "caller");
    EXPECT_EQ(status.getLine(), 500u);
}

TEST_F(tStatusRulesTest, ErrorIgnoresLaterRaisesAndKeepsItsFirstLocation) {
    tStatus2 status;
    const std::uint32_t line = __LINE__ + 1;
    BRAXEN_RAISE(status, kStatusNullParameter);
    // Neither a second error nor a warning may move the location, which has to lead to where the
    // trouble began.
    BRAXEN_RAISE(status, kStatusOutOfMemory);
    BRAXEN_RAISE(status, 3);
    EXPECT_EQ(status.getCode(), kStatusNullParameter);
    EXPECT_EQ(status.getLine(), line);
}

// --- assign ---------------------------------------------------------------------------------

struct tAssignCase {
    const char* name;
    std::int32_t target;
    std::int32_t source;
    // Whether the source replaces the target. It follows the raise guard, so an error takes over
    // success or a warning, and a warning takes over success only.
    bool taken;
};

// GoogleTest prints a case by its name, not by its bytes (which include padding).
void PrintTo(const tAssignCase& c, std::ostream* out) {
    *out << c.name;
}

// Inherits the leak check as well, so a source or target that fails to release its copied
// description fails the case.
class tAssignStatus : public tStatusRulesTest, public ::testing::WithParamInterface<tAssignCase> {};

TEST_P(tAssignStatus, CarriesTheWholeSourceUnderTheRaiseGuard) {
    const tAssignCase& c = GetParam();
    tStatus2 target;
    // The target is raised by the library and the source by "caller". Component, line and
    // description therefore tell whose content the target holds afterwards. A zero leaves either
    // status without an implementation object.
    if (c.target != 0) {
        BRAXEN_RAISE(target, c.target);
    }
    tStatus2 source;
    if (c.source != 0) {
        raiseElsewhere(source, c.source);
    }
    const std::uint32_t targetLine = target.getLine();
    assignStatus(target, source);
    if (c.taken) {
        EXPECT_EQ(target.getCode(), c.source);
        EXPECT_STREQ(target.getComponent(), "caller");
        EXPECT_STREQ(target.getFile(), "caller.cpp");
        EXPECT_EQ(target.getLine(), 500u);
        // Fatal, because the next line reads through the pointer.
        ASSERT_NE(testDescriptionOf(target), nullptr);
        EXPECT_EQ(testDescriptionOf(target)->value, 12u);
        // Equal content at a different address: the target has its own copy, so the two statuses
        // can be released independently.
        EXPECT_NE(target.getDescription(), source.getDescription());
    } else {
        EXPECT_EQ(target.getCode(), c.target);
        EXPECT_EQ(target.getLine(), targetLine);
        EXPECT_EQ(target.getDescription(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, tAssignStatus,
                         ::testing::Values(tAssignCase{"ErrorIntoSuccess", 0, -7, true},
                                           tAssignCase{"WarningIntoSuccess", 0, 6, true},
                                           tAssignCase{"ErrorIntoWarning", 6, -7, true},
                                           tAssignCase{"WarningIntoWarning", 6, 8, false},
                                           tAssignCase{"ErrorIntoError", -1, -7, false},
                                           tAssignCase{"WarningIntoError", -1, 6, false},
                                           tAssignCase{"SuccessIntoWarning", 6, 0, false},
                                           tAssignCase{"SuccessIntoSuccess", 0, 0, false}),
                         [](const ::testing::TestParamInfo<tAssignCase>& info) {
                             // GoogleTest appends this to the test's name and accepts letters,
                             // digits and underscores there, so the case names must be unique and
                             // free of spaces.
                             return info.param.name;
                         });

// --- container check ------------------------------------------------------------------------

TEST_F(tStatusRulesTest, FailedContainerRaisesOutOfMemoryAtEveryCheck) {
    nSTL::vector<std::int32_t> values;
    keelFailAllocationAt(1);
    ASSERT_FALSE(values.push_back(1));
    // The failure is remembered by the container and not just returned, so code may do several
    // operations and check once afterwards.
    ASSERT_TRUE(values.failed());

    tStatus2 status;
    // Repeated to show that a check does not reset the container's failure: each pass raises
    // again, with the line of the check.
    for (int check = 0; check < 3; ++check) {
        SCOPED_TRACE(check);
        const std::uint32_t line = __LINE__ + 1;
        BRAXEN_CHECK_CONTAINER(status, values);
        EXPECT_EQ(status.getCode(), kStatusOutOfMemory);
        EXPECT_STREQ(status.getComponent(), "braxenu");
        EXPECT_EQ(status.getLine(), line);
        // Without this the second raise would be ignored, as an error is already held.
        status.clear();
    }
}

TEST_F(tStatusRulesTest, ContainerCheckKeepsAnEarlierError) {
    nSTL::string text;
    keelFailAllocationAt(1);
    // A hundred characters, so that the assignment needs memory and runs into the armed failure.
    ASSERT_FALSE(text.assign(std::string(100, 'x').c_str(), 100));
    tStatus2 status;
    BRAXEN_RAISE(status, kStatusWrongClass);
    // The container has failed, but the check follows the raise guard and so must leave both this
    // line and the code as they are.
    const std::uint32_t line = status.getLine();
    BRAXEN_CHECK_CONTAINER(status, text);
    EXPECT_EQ(status.getCode(), kStatusWrongClass);
    EXPECT_EQ(status.getLine(), line);
}

TEST_F(tStatusRulesTest, ClearContainerRaisesNothing) {
    nSTL::vector<std::int32_t> values;
    ASSERT_TRUE(values.push_back(1));
    tStatus2 status;
    BRAXEN_CHECK_CONTAINER(status, values);
    EXPECT_EQ(status.getCode(), 0);
    // Checking a container that has not failed must not even create an implementation object.
    EXPECT_FALSE(status.hasImplementationObject());
}

// --- code names -----------------------------------------------------------------------------

TEST(StatusCodeName, NamesEveryCodeOfTheLibraryAndNoOther) {
    // The codes are written as numbers and not through the constants, so changing a constant's
    // value makes this test fail.
    const struct {
        std::int32_t code;
        const char* name;
    } cases[] = {
        {-50352, "kStatusOutOfMemory"},
        {-89000, "kStatusWrongClass"},
        {-88306, "kStatusAbstractClass"},
        {-50004, "kStatusNullParameter"},
        {-50104, "kStatusDeviceDataMissing"},
        {-50261, "kStatusComponentNotLoaded"},
        {-50000, "kStatusVersionRangeInvalid"},
        {-50252, "kStatusInstalledVersionTooOld"},
        {-50253, "kStatusInstalledVersionTooNew"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(statusCodeName(c.code), c.name) << c.code;
    }
    // Includes success and -50353, the direct neighbour of an existing code. A code without a name
    // gives null, so a caller must be ready for that before printing it.
    for (const std::int32_t other : {0, 1, -1, -50353, -62001}) {
        EXPECT_EQ(statusCodeName(other), nullptr) << other;
    }
}

} // namespace
