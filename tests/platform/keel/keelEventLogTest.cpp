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

// Each log keeps its last kKeelEventLogCapacity entries, oldest first, and counts the ones it
// let go, so that a process loading and unloading modules all day keeps a bounded log.
struct tBoundCase {
    const char* name;
    void (*record)(std::int32_t number);
    std::vector<std::int32_t> (*numbers)();
    std::uint64_t (*dropped)();
};

const tBoundCase kBoundCases[] = {
    {"package events",
     [](std::int32_t number) { pkgModulePackageEventLog(number, "m", "t", "ssMain", nullptr); },
     [] {
         std::vector<std::int32_t> numbers;
         for (const tKeelPackageEvent& event : keelPackageEvents()) {
             numbers.push_back(event.phase);
         }
         return numbers;
     },
     keelDroppedPackageEvents},
    {"events", [](std::int32_t number) { _keelLogEvent("ssUser", "", number, "", "%d", number); },
     [] {
         std::vector<std::int32_t> numbers;
         for (const tKeelEvent& event : keelEvents()) {
             numbers.push_back(event.number);
             EXPECT_EQ(event.message, std::to_string(event.number));
         }
         return numbers;
     },
     keelDroppedEvents},
};

TEST_F(KeelEventLogTest, EachLogKeepsItsLastEntriesAndCountsTheOthers) {
    const auto capacity = static_cast<std::int32_t>(kKeelEventLogCapacity);
    const auto range = [](std::int32_t first, std::int32_t end) {
        std::vector<std::int32_t> numbers;
        for (std::int32_t n = first; n < end; ++n) {
            numbers.push_back(n);
        }
        return numbers;
    };
    for (const tBoundCase& c : kBoundCases) {
        SCOPED_TRACE(c.name);
        keelClearEventLogs();
        for (std::int32_t n = 0; n < capacity; ++n) {
            c.record(n);
        }
        EXPECT_EQ(c.numbers(), range(0, capacity));
        EXPECT_EQ(c.dropped(), 0u);

        // Past the bound, each new entry lets the oldest go, and the order stays.
        for (std::int32_t n = capacity; n < 3 * capacity + 5; ++n) {
            c.record(n);
        }
        EXPECT_EQ(c.numbers(), range(2 * capacity + 5, 3 * capacity + 5));
        EXPECT_EQ(c.dropped(), static_cast<std::uint64_t>(2 * capacity + 5));

        keelClearEventLogs();
        EXPECT_TRUE(c.numbers().empty());
        EXPECT_EQ(c.dropped(), 0u);
        c.record(7);
        EXPECT_EQ(c.numbers(), std::vector<std::int32_t>{7});
    }
    EXPECT_EQ(keelDroppedPackageEvents() + keelDroppedEvents(), 0u);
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
