// DRAVIK's trace, check operations and version check, through what they record.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "dravik/dravikTesting.h"
#include "dravik/dravikTrace.h"

namespace {

using namespace nDRAVIK100;

// Drives the trace, the check operations and the version check, then reads back what they recorded
// through the testing calls. The records, the answer of evalCheck and the installed version range
// live outside the tests, so the fixture clears the records before each test and restores all
// three after it. A derived fixture runs one version comparison per table row under the same
// reset, which is why its rows can count on the default range.
class tDravikRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { dravikClearRecords(); }
    void TearDown() override {
        dravikClearRecords();
        dravikSetEvalCheckAnswer(true);
        // Newest comes first, then oldest. Without this line the rows of the version table would
        // fail after a test that installs another range.
        dravikSetInstalledVersionRange(tSSVersion(0x0190C000), tSSVersion(0x01604000));
    }
};

// --- trace ----------------------------------------------------------------------------------

TEST_F(tDravikRecordsTest, TraceLineCarriesPrefixAndEveryPart) {
    // putPrefix opens a line, each putf appends its formatted text to it and endl closes it, so
    // these four calls leave one record.
    tTrace::getInstance(nullptr)
        .putPrefix("braxenu", 0, 120, "module.cpp", 105, 0)
        .putf("version check failed with status = %d", -50000)
        .putf(". Component '%s'", "caller")
        .endl();
    const std::vector<tTraceLine> lines = dravikTraceLines();
    // An assertion, not an expectation: lines[0] must not be read from an empty vector.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].component, "braxenu");
    EXPECT_EQ(lines[0].version, 0u);
    EXPECT_EQ(lines[0].line, 120u);
    EXPECT_EQ(lines[0].file, "module.cpp");
    EXPECT_EQ(lines[0].level, 105u);
    EXPECT_EQ(lines[0].traceType, 0u);
    EXPECT_EQ(lines[0].message, "version check failed with status = -50000. Component 'caller'");
}

TEST_F(tDravikRecordsTest, LongMessageIsKeptWhole) {
    // The message comes to 5000 + 1 + 5000 = 10001 characters, so a cut at a smaller fixed length
    // would show.
    const std::string part(5000, 'a');
    tTrace::getInstance(nullptr)
        .putPrefix("c", 1, 2, "f", 105, 0)
        .putf("%s|%s", part.c_str(), part.c_str());
    // The line is closed through a second getInstance call, which shows that an open line outlasts
    // the statement that began it.
    tTrace::getInstance(nullptr).endl();
    const std::vector<tTraceLine> lines = dravikTraceLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, part + "|" + part);
}

TEST_F(tDravikRecordsTest, EndlWithoutALineRecordsNothing) {
    tTrace& trace = tTrace::getInstance(nullptr);
    trace.endl();
    // The first endl of this chain records the opened line and the second finds none open. With
    // the lone endl above that makes one record from three calls.
    trace.putPrefix("c", 0, 1, "f", 105, 0).endl().endl();
    EXPECT_EQ(dravikTraceLines().size(), 1u);
}

TEST_F(tDravikRecordsTest, NullTextsAreRecordedEmpty) {
    // A null component, file or format counts as empty text, and the line is still recorded.
    tTrace::getInstance(nullptr).putPrefix(nullptr, 0, 1, nullptr, 105, 0).putf(nullptr).endl();
    const std::vector<tTraceLine> lines = dravikTraceLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].component, "");
    EXPECT_EQ(lines[0].file, "");
    EXPECT_EQ(lines[0].message, "");
}

// Threads writing at once each get their own lines, never parts of another's.
TEST_F(tDravikRecordsTest, LinesOfConcurrentThreadsDoNotMix) {
    constexpr int kLines = 300;
    auto writer = [](const char* name) {
        for (int i = 0; i < kLines; ++i) {
            // Each line is built in two statements, so the other thread can write between them.
            // The loop index goes in as the line number, which lets the check rebuild the message
            // from the record alone.
            tTrace::getInstance(nullptr).putPrefix(name, 0, i, "f", 105, 0).putf("%s", name);
            tTrace::getInstance(nullptr).putf("-%d", i).endl();
        }
    };
    std::thread first(writer, "first");
    std::thread second(writer, "second");
    first.join();
    second.join();
    const std::vector<tTraceLine> lines = dravikTraceLines();
    // Two threads of 300 lines make 600 records: none may be lost or split.
    ASSERT_EQ(lines.size(), 2u * kLines);
    for (const tTraceLine& line : lines) {
        EXPECT_EQ(line.message, line.component + "-" + std::to_string(line.line));
    }
}

// --- checks ---------------------------------------------------------------------------------

TEST_F(tDravikRecordsTest, EvalCheckCountsCallsAndAnswersAsSet) {
    EXPECT_TRUE(evalCheck("warning", "braxenu", 0, 1, "f"));
    dravikSetEvalCheckAnswer(false);
    EXPECT_FALSE(evalCheck("warning", "braxenu", 0, 2, "f"));
    // Calls are counted whatever they answer: one true and one false make two.
    EXPECT_EQ(dravikEvalCheckCalls(), 2u);
    dravikClearRecords();
    EXPECT_EQ(dravikEvalCheckCalls(), 0u);
}

TEST_F(tDravikRecordsTest, ReportRecordsTheCheckAndItsContinuation) {
    notificationAction("warning", "braxenu", 0, 10, "a.cpp", "CHECK(one)");
    // The continuation repeats the place of the first report and marks that record instead of
    // adding one, so three calls leave two reports.
    continuationAction("warning", "braxenu", 0, 10, "a.cpp");
    notificationAction("warning", "braxenu", 0, 20, "b.cpp", "CHECK(two)");
    const std::vector<tCheckReport> reports = dravikCheckReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].severity, "warning");
    EXPECT_EQ(reports[0].component, "braxenu");
    EXPECT_EQ(reports[0].version, 0u);
    EXPECT_EQ(reports[0].line, 10u);
    EXPECT_EQ(reports[0].file, "a.cpp");
    EXPECT_EQ(reports[0].checkText, "CHECK(one)");
    EXPECT_TRUE(reports[0].continued);
    EXPECT_EQ(reports[1].checkText, "CHECK(two)");
    EXPECT_FALSE(reports[1].continued);
}

// --- version check --------------------------------------------------------------------------

struct tVersionCase {
    const char* name;
    std::uint32_t newest;
    std::uint32_t oldest;
    std::int32_t before;
    std::int32_t after;
    // Test lists name a row by its name, not by its bytes.
    friend void PrintTo(const tVersionCase& row, std::ostream* out) { *out << row.name; }
};

class tDravikCompareVersion : public tDravikRecordsTest,
                              public ::testing::WithParamInterface<tVersionCase> {};

// The rows fix the order of the rule. A negative status on entry is kept; otherwise newest below
// oldest gives -50000, an installed range wholly above the caller's gives -50253 and one wholly
// below gives -50252. Sharing a single version is enough to overlap: 0x01604000 as newest passes,
// while 0x01603FFF, one less, fails.
TEST_P(tDravikCompareVersion, MergesTheRangeRuleIntoTheStatus) {
    const tVersionCase& c = GetParam();
    std::int32_t status = c.before;
    compareVersion(tSSVersion(c.newest), tSSVersion(c.oldest), status, "braxenu");
    EXPECT_EQ(status, c.after);
    // The caller reports a failed check; the check itself writes nothing.
    EXPECT_TRUE(dravikTraceLines().empty());
    EXPECT_EQ(dravikEvalCheckCalls(), 0u);
}

// The installed range is [0x01604000, 0x0190C000].
INSTANTIATE_TEST_SUITE_P(
    Cases, tDravikCompareVersion,
    ::testing::Values(
        tVersionCase{"DesiredRangeOfTheLibrary", 0x0190C000, 0x01604000, 0, 0},
        tVersionCase{"OverlapAtTheOldestEnd", 0x01604000, 0x01000000, 0, 0},
        tVersionCase{"OverlapAtTheNewestEnd", 0x02000000, 0x0190C000, 0, 0},
        tVersionCase{"InvertedRange", 0x0190C000, 0x0190C001, 0, -50000},
        tVersionCase{"InstalledTooNew", 0x01603FFF, 0x01000000, 0, -50253},
        tVersionCase{"InstalledTooOld", 0x02000000, 0x0190C001, 0, -50252},
        tVersionCase{"WarningStaysWhenTheRangesOverlap", 0x0190C000, 0x01604000, 2, 2},
        tVersionCase{"WarningGivesWayToAnError", 0x0190C000, 0x0190C001, 2, -50000},
        tVersionCase{"ErrorStays", 0x0190C000, 0x0190C001, -1, -1},
        tVersionCase{"ErrorStaysWhenTheRangesOverlap", 0x0190C000, 0x01604000, -1, -1}),
    [](const ::testing::TestParamInfo<tVersionCase>& info) { return info.param.name; });

TEST_F(tDravikRecordsTest, CompareVersionUsesTheInstalledRangeSet) {
    // The caller's newest, 0x0190C000, now lies below the installed oldest, 0x01A00000, hence
    // -50253. Raising it to exactly 0x01A00000 makes the ranges meet.
    dravikSetInstalledVersionRange(tSSVersion(0x01B0C000), tSSVersion(0x01A00000));
    std::int32_t status = 0;
    compareVersion(tSSVersion(0x0190C000), tSSVersion(0x01604000), status);
    EXPECT_EQ(status, -50253);
    // Needed before the second call, because a negative status would be kept and hide its result.
    status = 0;
    compareVersion(tSSVersion(0x01A00000), tSSVersion(0x01604000), status);
    EXPECT_EQ(status, 0);
}

} // namespace
