// The library's version functions and compareVersion with its reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "_statusRules.h"
#include "braxen/versions.h"
#include "dravik/dravikTesting.h"

namespace nBRAXEN100 {
namespace nVERSIONSTEST {

// Pins the two version numbers the library reports and how compareVersion judges a caller's range
// against them. getCurrentVersion and getOldestCompatibleVersion give the two ends of the
// installed range, and answer the same for a zero, positive or negative status. The table test
// puts requested ranges on and just beyond those ends, and the later tests look at the trace line
// and check report that an error leaves behind. Those records outlive a single call, so the tests
// that count them clear them first.
TEST(VersionsTest, VersionsIgnoreTheStatus) {
    for (std::int32_t status : {0, 3, -1}) {
        std::int32_t before = status;
        EXPECT_EQ(getCurrentVersion(status).getValue(), 0x01B0C000u);
        EXPECT_EQ(getOldestCompatibleVersion(status).getValue(), 0x01004C00u);
        EXPECT_EQ(status, before);
    }
}

// reported stands for both records at once: one trace line and one check report, or neither.
struct tCompareCase {
    const char* name;
    std::uint32_t newest;
    std::uint32_t oldest;
    std::int32_t statusBefore;
    std::int32_t statusAfter;
    bool reported;
};

// The ends count as inside: newest 0x01004C00 passes and 0x01004BFF is too new, oldest 0x01B0C000
// passes and 0x01B0C001 is too old. An inverted range wins over both, so newest 0x01B0C000 with
// oldest 0x01B0C001 gives kStatusVersionRangeInvalid. A warning of 2 survives an accepted range
// but gives way to an error, while -1 on entry stays.
const tCompareCase kCompareCases[] = {
    {"equal range", 0x01B0C000, 0x01004C00, 0, 0, false},
    {"overlap", 0x0200C000, 0x01504000, 0, 0, false},
    {"overlap keeps a warning", 0x0200C000, 0x01504000, 2, 2, false},
    {"inverted, not too old", 0x01B0C000, 0x01B0C001, 0, kStatusVersionRangeInvalid, true},
    {"too new, whatever the oldest", 0x01004BFF, 0x01000000, 0, kStatusInstalledVersionTooNew,
     true},
    {"too new, lowest oldest", 0x01004BFF, 0x00000000, 0, kStatusInstalledVersionTooNew, true},
    {"too old", 0x02000000, 0x01B0C001, 0, kStatusInstalledVersionTooOld, true},
    {"edge newest = oldest compatible", 0x01004C00, 0x00000001, 0, 0, false},
    {"edge oldest = current", 0x0FFFFFFF, 0x01B0C000, 0, 0, false},
    {"one version, inside the installed range", 0x01500000, 0x01500000, 0, 0, false},
    {"warning becomes the error", 0x01000000, 0x02000000, 2, kStatusVersionRangeInvalid, true},
    {"error stays, nothing traced", 0x01000000, 0x02000000, -1, -1, false},
};

TEST(VersionsTest, CompareVersionCases) {
    for (const tCompareCase& c : kCompareCases) {
        SCOPED_TRACE(c.name);
        nDRAVIK100::dravikClearRecords();
        std::int32_t status = c.statusBefore;
        compareVersion(tSSVersion(c.newest), tSSVersion(c.oldest), status, "caller");
        EXPECT_EQ(status, c.statusAfter);
        EXPECT_EQ(nDRAVIK100::dravikTraceLines().size(), c.reported ? 1u : 0u);
        EXPECT_EQ(nDRAVIK100::dravikCheckReports().size(), c.reported ? 1u : 0u);
    }
}

TEST(VersionsTest, ReportsNameTheComponentAndTheFourVersions) {
    struct tCase {
        const char* component;
        const char* message;
    };
    const tCase cases[] = {
        {"driverX", "version check failed with status = -50252. Component 'driverX' desires the "
                    "range 2.1.0f5 - 3.0.0b1 however the installed range is 1.0.0a3072 - 1.11.0f0"},
        {nullptr, "version check failed with status = -50252. The calling component desires the "
                  "range 2.1.0f5 - 3.0.0b1 however the installed range is 1.0.0a3072 - 1.11.0f0"},
    };
    for (const tCase& c : cases) {
        nDRAVIK100::dravikClearRecords();
        std::int32_t status = 0;
        // The newest version is passed first, but the message prints the oldest first. 0x0210C005
        // reads as 2.1.0f5: 02, then the digits 1 and 0, C for f, and 005.
        compareVersion(tSSVersion(0x03008001), tSSVersion(0x0210C005), status, c.component);
        EXPECT_EQ(status, kStatusInstalledVersionTooOld);
        const std::vector<nDRAVIK100::tTraceLine> lines = nDRAVIK100::dravikTraceLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].message, c.message);
        EXPECT_EQ(lines[0].component, "braxenu");
        EXPECT_EQ(lines[0].level, 105u);
        const std::vector<nDRAVIK100::tCheckReport> reports = nDRAVIK100::dravikCheckReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].checkText, "CHECK(keelStatusIsNonfatal(status))");
        EXPECT_EQ(reports[0].severity, "warning");
        EXPECT_EQ(reports[0].line, lines[0].line);
        EXPECT_NE(std::string(reports[0].file).find("versions.cpp"), std::string::npos);
    }
}

TEST(VersionsTest, ACheckNotToBeReportedLeavesOnlyTheStatus) {
    nDRAVIK100::dravikClearRecords();
    nDRAVIK100::dravikSetEvalCheckAnswer(false);
    std::int32_t status = 0;
    compareVersion(tSSVersion(1), tSSVersion(2), status, nullptr);
    // The answer outlives this test, so it is put back for whatever runs later in the process.
    nDRAVIK100::dravikSetEvalCheckAnswer(true);
    EXPECT_EQ(status, kStatusVersionRangeInvalid);
    EXPECT_TRUE(nDRAVIK100::dravikTraceLines().empty());
    EXPECT_TRUE(nDRAVIK100::dravikCheckReports().empty());
}

} // namespace nVERSIONSTEST
} // namespace nBRAXEN100
