// The module entry's steps, driven with phase handlers that fail where a test wants.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "_module.h"
#include "dravik/dravikTesting.h"
#include "keel/keelTesting.h"

namespace nBRAXEN100 {
namespace nMODULETEST {

// KEEL's installed range as the stand-in starts.
constexpr tSSVersion kKeelCurrent{0x0240C000};
constexpr tSSVersion kKeelOldest{0x02004009};

std::vector<std::int32_t> gHandled;
// No phase has the number -1, so with this value the handler lets every phase succeed.
std::int32_t gFailingPhase = -1;

std::int32_t recordingHandler(std::int32_t phase) {
    gHandled.push_back(phase);
    // The -77 is an arbitrary failure that reappears in the expected event messages.
    return phase == gFailingPhase ? -77 : 0;
}

class ModuleEntryTest : public ::testing::Test {
protected:
    // Also called by hand between the cases of a table. It does not reset moduleLoaded and
    // moduleStarted, so what a test reads there must have been set by the entry itself.
    void SetUp() override {
        keelClearEventLogs();
        gHandled.clear();
        gFailingPhase = -1;
        // Filled to the last byte without a terminator. A later length below kModulePathSize
        // therefore proves that the entry wrote a terminated path.
        std::memset(modulePath, 'x', kModulePathSize);
    }
    // Collects the phases in logged order and checks along the way that the module name, entry
    // name and handler are the same in each event.
    static std::vector<std::int32_t> loggedPhases() {
        std::vector<std::int32_t> phases;
        for (const tKeelPackageEvent& event : keelPackageEvents()) {
            phases.push_back(event.phase);
            EXPECT_EQ(event.moduleFileName, "braxenu.dll");
            EXPECT_EQ(event.entryName, "ssMain");
            EXPECT_EQ(event.handler, &recordingHandler);
        }
        return phases;
    }
    static bool run(tModuleNotification notification) {
        // The file name and line are handed in as literals so that they can be found again in the
        // event's location, "tmplTest.cpp:42 - ".
        return moduleEntry(notification, recordingHandler, "tmplTest.cpp", 42);
    }
};

TEST_F(ModuleEntryTest, AttachAndDetachRunThePhasesInOrder) {
    EXPECT_TRUE(run(tModuleNotification::kProcessAttach));
    EXPECT_EQ(moduleLoaded, 1);
    EXPECT_EQ(moduleStarted, 1);
    EXPECT_TRUE(run(tModuleNotification::kProcessDetach));
    // Attach runs 0 and 2, detach runs 3 and 1, so the start phase is undone before the load
    // phase.
    EXPECT_EQ(gHandled, (std::vector<std::int32_t>{0, 2, 3, 1}));
    EXPECT_EQ(loggedPhases(), (std::vector<std::int32_t>{0, 2, 3, 1}));
    // The flags are not reset by the detach.
    EXPECT_EQ(moduleLoaded, 1);
    EXPECT_EQ(moduleStarted, 1);
    EXPECT_TRUE(keelEvents().empty());
}

TEST_F(ModuleEntryTest, FailedPhaseIsLoggedAndOnlySucceededPhasesAreUndone) {
    struct tCase {
        std::int32_t failingPhase;
        std::int32_t loaded;
        std::int32_t started;
        std::vector<std::int32_t> handled; // attach, then detach
        std::vector<std::int32_t> logged;
    };
    // If phase 0 fails, neither flag is set and the detach runs nothing. If phase 2 fails, loaded
    // is 1 and started is 0, so the detach skips 3 and runs 1. The failed phase itself is handled
    // and logged in both cases.
    const tCase cases[] = {
        {0, 0, 0, {0}, {0}},
        {2, 1, 0, {0, 2, 1}, {0, 2, 1}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.failingPhase);
        // GoogleTest calls this once per test and not per case, so the records and the path are
        // reset here.
        SetUp();
        gFailingPhase = c.failingPhase;
        EXPECT_FALSE(run(tModuleNotification::kProcessAttach));
        EXPECT_EQ(moduleLoaded, c.loaded);
        EXPECT_EQ(moduleStarted, c.started);
        EXPECT_TRUE(run(tModuleNotification::kProcessDetach));
        EXPECT_EQ(gHandled, c.handled);
        EXPECT_EQ(loggedPhases(), c.logged);

        const std::vector<tKeelEvent> events = keelEvents();
        // The detach succeeded, so the one event is the attach's.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].category, "ssUser");
        EXPECT_EQ(events[0].location, "tmplTest.cpp:42 - ");
        EXPECT_EQ(events[0].number, 10);
        EXPECT_EQ(events[0].text, "");
        EXPECT_EQ(events[0].message, "DllMain(DLL_PROCESS_ATTACH) of " + std::string(modulePath) +
                                         " failed with status -77\n");
        EXPECT_LT(std::strlen(modulePath), kModulePathSize);
        EXPECT_NE(std::string(modulePath).find("moduleTest"), std::string::npos) << modulePath;
    }
}

TEST_F(ModuleEntryTest, ThreadNotificationsRunTheirPhases) {
    EXPECT_TRUE(run(tModuleNotification::kThreadAttach));
    EXPECT_TRUE(run(tModuleNotification::kThreadDetach));
    EXPECT_EQ(gHandled, (std::vector<std::int32_t>{4, 5}));
    // Thread phases leave no package event, even though the handler ran. A failing one is still
    // reported as an ordinary event, as the next step shows.
    EXPECT_TRUE(keelPackageEvents().empty());

    gFailingPhase = 4;
    EXPECT_FALSE(run(tModuleNotification::kThreadAttach));
    const std::vector<tKeelEvent> events = keelEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, "DllMain(DLL_THREAD_ATTACH) of " + std::string(modulePath) +
                                     " failed with status -77\n");
}

// With KEEL older than the library desires, only the load phase checks (and reports), so the
// checks have run before the start phase.
TEST_F(ModuleEntryTest, ThePhaseHandlerNeverFailsAndChecksTheDependenciesAtLoad) {
    keelSetInstalledVersionRange(tSSVersion(0x01000000), tSSVersion(0x01000000));
    for (std::int32_t phase = 0; phase <= 5; ++phase) {
        // Cleared for each phase, so the count below belongs to that phase alone.
        nDRAVIK100::dravikClearRecords();
        EXPECT_EQ(modulePhaseDispatch(phase), 0) << phase;
        EXPECT_EQ(nDRAVIK100::dravikCheckReports().size(), phase == kModulePhaseLoad ? 1u : 0u)
            << phase;
    }
    // The version range outlives the test and has to be put back for those that follow.
    keelSetInstalledVersionRange(kKeelCurrent, kKeelOldest);
    nDRAVIK100::dravikClearRecords();
}

TEST_F(ModuleEntryTest, ModulePathIsTruncatedAndTerminated) {
    // Too short for a real path: 7 characters and the terminator fit, and the query still reports
    // success.
    char small[8];
    ASSERT_TRUE(_queryModuleFilePath(small, sizeof small));
    EXPECT_EQ(std::strlen(small), sizeof small - 1);
}

} // namespace nMODULETEST
} // namespace nBRAXEN100
