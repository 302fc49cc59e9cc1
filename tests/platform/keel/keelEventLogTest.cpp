// KEEL's package event log and event log: what they record, the package event hook, and
// clearing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "keel/keelEventLog.h"
#include "keel/keelTesting.h"

namespace {

// Feeds the package event log and the event log, then reads each back as a vector and checks the
// stored fields. Both logs and the package event hook are shared state that outlasts a single
// test, so the fixture clears the logs before and after each one and removes the hook at the end.
// The two recording tests also check that writing to one log leaves the other empty.
std::int32_t phaseHandler(std::int32_t) {
    return 0;
}

class KeelEventLogTest : public ::testing::Test {
protected:
    void SetUp() override { keelClearEventLogs(); }
    // Runs even when an ASSERT ends a test early, so a hook set there can't be called during later
    // tests.
    void TearDown() override {
        keelSetPackageEventHook(nullptr);
        keelClearEventLogs();
    }
};

TEST_F(KeelEventLogTest, RecordsPackageEventsInOrder) {
    pkgModulePackageEventLog(0, "braxenu.dll", "1.11.0f0 tag", "ssMain", phaseHandler);
    // Null texts are accepted and read back as empty strings, while a null handler stays null.
    pkgModulePackageEventLog(2, nullptr, nullptr, nullptr, nullptr);
    const std::vector<tKeelPackageEvent> events = keelPackageEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].phase, 0);
    EXPECT_EQ(events[0].moduleFileName, "braxenu.dll");
    EXPECT_EQ(events[0].buildTag, "1.11.0f0 tag");
    EXPECT_EQ(events[0].entryName, "ssMain");
    EXPECT_EQ(events[0].handler, &phaseHandler);
    EXPECT_EQ(events[1].phase, 2);
    EXPECT_EQ(events[1].moduleFileName, "");
    EXPECT_EQ(events[1].entryName, "");
    EXPECT_EQ(events[1].handler, nullptr);
    EXPECT_TRUE(keelEvents().empty());
}

// The hook runs after the entry is recorded, so it sees its own event in the log.
std::vector<std::size_t> gSeenCounts;
void countingHook(const tKeelPackageEvent& event) {
    EXPECT_EQ(keelPackageEvents().back().phase, event.phase);
    gSeenCounts.push_back(keelPackageEvents().size());
}

TEST_F(KeelEventLogTest, HookSeesEachRecordedEventUntilRemoved) {
    // The counts live outside the fixture, so a repeated run in the same process would otherwise
    // start with old ones.
    gSeenCounts.clear();
    keelSetPackageEventHook(countingHook);
    pkgModulePackageEventLog(0, "m", "t", "ssMain", phaseHandler);
    pkgModulePackageEventLog(2, "m", "t", "ssMain", phaseHandler);
    keelSetPackageEventHook(nullptr);
    pkgModulePackageEventLog(3, "m", "t", "ssMain", phaseHandler);
    // The hook saw sizes 1 and 2; the third event came after its removal, so it lengthens the log
    // to 3 but adds no count.
    EXPECT_EQ(gSeenCounts, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(keelPackageEvents().size(), 3u);
}

TEST_F(KeelEventLogTest, RecordsEventsWithTheFormattedMessage) {
    _keelLogEvent("ssUser", "tmplW32.cpp:42 - ", 10, "",
                  "DllMain(DLL_PROCESS_ATTACH) of %s failed with status %d\n", "braxenu.dll",
                  -50352);
    // A null format is allowed too and gives an empty message.
    _keelLogEvent(nullptr, nullptr, -1, nullptr, nullptr);
    const std::vector<tKeelEvent> events = keelEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].category, "ssUser");
    EXPECT_EQ(events[0].location, "tmplW32.cpp:42 - ");
    EXPECT_EQ(events[0].number, 10);
    EXPECT_EQ(events[0].text, "");
    EXPECT_EQ(events[0].message,
              "DllMain(DLL_PROCESS_ATTACH) of braxenu.dll failed with status -50352\n");
    EXPECT_EQ(events[1].category, "");
    EXPECT_EQ(events[1].number, -1);
    EXPECT_EQ(events[1].message, "");
    EXPECT_TRUE(keelPackageEvents().empty());
}

TEST_F(KeelEventLogTest, ALongMessageIsCutNotOverrun) {
    const std::string path(2000, 'p');
    _keelLogEvent("ssUser", "", 10, "", "of %s failed", path.c_str());
    const std::vector<tKeelEvent> events = keelEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message.substr(0, 5), "of pp");
    // Uncut, the message would be 2010 characters: 3 for "of ", 2000 for the path and 7 for "
    // failed".
    EXPECT_LT(events[0].message.size(), 2000u);
}

TEST_F(KeelEventLogTest, ClearEmptiesBothLogs) {
    pkgModulePackageEventLog(1, "m", "t", "ssMain", phaseHandler);
    _keelLogEvent("ssUser", "", 10, "", "x");
    // Each log holds one entry here, so the emptiness checked below comes from this call.
    keelClearEventLogs();
    EXPECT_TRUE(keelPackageEvents().empty());
    EXPECT_TRUE(keelEvents().empty());
}

} // namespace
