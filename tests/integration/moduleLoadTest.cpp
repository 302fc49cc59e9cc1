// Loads the library as a host process does (dlopen, or LoadLibrary on Windows), and checks the
// module's phases in KEEL's package event log and the dependency version checks reported
// through DRAVIK.
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "dravik/dravikTesting.h"
#include "keel/keelDeviceTesting.h"
#include "keel/keelTesting.h"
#include "velkan/velkanObject.h"
#include "velkan/velkanTesting.h"

namespace {

// These ranges make the dependency checks pass. SetUp installs them before a test and TearDown
// puts them back, so a test that needs a mismatch changes only the range it is about.
constexpr tSSVersion kKeelCurrent{0x0240C000};
constexpr tSSVersion kKeelOldest{0x02004009};
constexpr tSSVersion kBrokerCurrent{0x0190C000};
constexpr tSSVersion kBrokerOldest{0x01604000};

// Whether the library's classes were registered, seen from inside each package event.
std::vector<bool> gRegisteredAtEvent;

// Runs inside the event, while the library is still loading or unloading. forName gets a status of
// 0 and leaves it 0 only when the class is found, so one bool is stored per event in event order.
void noteRegistration(const tKeelPackageEvent&) {
    std::int32_t status = 0;
    nVELKAN100::tClass::forName("nBRAXEN100::iVariantData", status);
    gRegisteredAtEvent.push_back(status == 0);
}

class ModuleLoadTest : public ::testing::Test {
protected:
    // Versions, the check answer and the logs live outside the fixture object, so they are set
    // again here. EachMismatchIsReportedAndTheLoadGoesOn also calls this by hand between its
    // rounds, so it has to work more than once on one fixture.
    void SetUp() override {
        keelSetInstalledVersionRange(kKeelCurrent, kKeelOldest);
        nVELKAN100::velkanSetInstalledVersionRange(kBrokerCurrent, kBrokerOldest);
        nDRAVIK100::dravikSetInstalledVersionRange(kBrokerCurrent, kBrokerOldest);
        nDRAVIK100::dravikSetEvalCheckAnswer(true);
        nDRAVIK100::dravikClearRecords();
        keelClearEventLogs();
        gRegisteredAtEvent.clear();
    }
    // The hook goes first, so that an unload done here adds nothing to gRegisteredAtEvent. The
    // library is still loaded here when a test ends without unload, as
    // EveryDependencyIsCheckedWhenAllMismatch does.
    void TearDown() override {
        keelSetPackageEventHook(nullptr);
        if (_library != nullptr) {
            unload();
        }
        keelSetInstalledVersionRange(kKeelCurrent, kKeelOldest);
        nVELKAN100::velkanSetInstalledVersionRange(kBrokerCurrent, kBrokerOldest);
        nDRAVIK100::dravikSetInstalledVersionRange(kBrokerCurrent, kBrokerOldest);
    }
#if defined(_WIN32)
    // The DLL lies beside the test program, where LoadLibrary looks first.
    void load() {
        _library = LoadLibraryA("braxenu.dll");
        ASSERT_NE(_library, nullptr) << "LoadLibrary failed with " << GetLastError();
    }
    void unload() {
        ASSERT_NE(FreeLibrary(static_cast<HMODULE>(_library)), 0);
        // A null handle tells TearDown that there is nothing left to unload, which keeps the
        // module from being released twice.
        _library = nullptr;
    }
#else
    void load() {
        _library = dlopen(BRAXEN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        // A failed ASSERT leaves load only, not the test that called it. _library is then null, so
        // TearDown skips the unload.
        ASSERT_NE(_library, nullptr) << dlerror();
    }
    void unload() {
        ASSERT_EQ(dlclose(_library), 0);
        _library = nullptr;
    }
#endif
    static std::vector<std::int32_t> phases() {
        std::vector<std::int32_t> result;
        for (const tKeelPackageEvent& event : keelPackageEvents()) {
            result.push_back(event.phase);
        }
        return result;
    }
    static std::vector<std::string> traceMessages() {
        std::vector<std::string> result;
        for (const nDRAVIK100::tTraceLine& line : nDRAVIK100::dravikTraceLines()) {
            result.push_back(line.message);
        }
        return result;
    }

    void* _library = nullptr;
};

TEST_F(ModuleLoadTest, PhasesRunInOrderWithModuleNameAndBuildTag) {
    load();
    // Loading gives phases 0 and 2, unloading adds 3 and then 1. The log is not cleared in
    // between, so the second list holds both halves.
    EXPECT_EQ(phases(), (std::vector<std::int32_t>{0, 2}));
    unload();
    EXPECT_EQ(phases(), (std::vector<std::int32_t>{0, 2, 3, 1}));

    // The tag is a version, a date, a time and the module name, followed by four parts split by
    // slashes. Each part must have at least one character and no blank.
    const std::regex tag(
        R"(1\.11\.0f0 \d{4}/\d\d/\d\d \d\d:\d\d:\d\d braxenu/[^/ ]+/[^/ ]+/[^/ ]+/[^/ ]+)");
    const std::vector<tKeelPackageEvent> events = keelPackageEvents();
    for (const tKeelPackageEvent& event : events) {
        EXPECT_EQ(event.moduleFileName, "braxenu.dll");
        EXPECT_TRUE(std::regex_match(event.buildTag, tag)) << event.buildTag;
        EXPECT_EQ(event.entryName, "ssMain");
        EXPECT_NE(event.handler, nullptr);
        // The same handler must be seen in the four events, so each is compared with the first.
        EXPECT_EQ(event.handler, events.front().handler);
    }
    // With matching versions no check text is traced, and DRAVIK is not even asked whether a check
    // should be reported.
    EXPECT_TRUE(nDRAVIK100::dravikTraceLines().empty());
    EXPECT_EQ(nDRAVIK100::dravikEvalCheckCalls(), 0u);
}

TEST_F(ModuleLoadTest, ClassesAreRegisteredBeforeTheEntryAndUntilAfterIt) {
    keelSetPackageEventHook(noteRegistration);
    load();
    unload();
    // Four events, phases 0, 2, 3 and 1, must each see the class. Registration therefore comes
    // before phase 0, and removal comes after phase 1.
    EXPECT_EQ(gRegisteredAtEvent, (std::vector<bool>{true, true, true, true}));
    std::int32_t status = 0;
    nVELKAN100::tClass::forName("nBRAXEN100::iVariantData", status);
    EXPECT_LT(status, 0) << "the records outlived the unloaded library";
}

TEST_F(ModuleLoadTest, CompanionIsLoadedWithTheModuleAndReleasedAtUnload) {
    // The counts are compared with a baseline and not with 0, so the test does not depend on what
    // else in the process holds the companion.
    const std::uint32_t handles = keelCompanionLiveHandles();
    const std::uint32_t interfaces = keelCompanionHeldInterfaces();
    load();
    EXPECT_EQ(keelCompanionLiveHandles(), handles + 1);
    EXPECT_EQ(keelCompanionHeldInterfaces(), interfaces + 1);
    unload();
    EXPECT_EQ(keelCompanionLiveHandles(), handles);
    EXPECT_EQ(keelCompanionHeldInterfaces(), interfaces);
}

TEST_F(ModuleLoadTest, LoadsAgainAfterUnload) {
    load();
    unload();
    load();
    unload();
    EXPECT_EQ(phases(), (std::vector<std::int32_t>{0, 2, 3, 1, 0, 2, 3, 1}));
}

struct tMismatch {
    const char* name;
    // The entries are lambdas without captures, which convert to a plain function pointer.
    void (*install)();
    const char* message;
};

// EveryDependencyIsCheckedWhenAllMismatch picks entries by index: 0, 2 and 3 are one mismatch for
// each dependency, while 1 is KEEL a second time. Keep that order when adding cases. The KEEL
// messages show how versions print: 0x01000000 as 1.0.0d0 and 0x0300C000 as 3.0.0f0.
const tMismatch kMismatches[] = {
    {"KEEL too old",
     [] { keelSetInstalledVersionRange(tSSVersion(0x01000000), tSSVersion(0x01000000)); },
     "version check against dependency 'KEEL' failed with status = -50252. This component desires "
     "the range 2.0.0a9 - 2.4.0f0 however the installed KEEL supports the range 1.0.0d0 - 1.0.0d0"},
    {"KEEL too new",
     [] { keelSetInstalledVersionRange(tSSVersion(0x0300C000), tSSVersion(0x0300C000)); },
     "version check against dependency 'KEEL' failed with status = -50253. This component desires "
     "the range 2.0.0a9 - 2.4.0f0 however the installed KEEL supports the range 3.0.0f0 - 3.0.0f0"},
    {"VELKAN too new",
     [] {
         nVELKAN100::velkanSetInstalledVersionRange(tSSVersion(0x0200C000), tSSVersion(0x0200C000));
     },
     "version check against dependency 'velkan' failed with status = -50253"},
    {"DRAVIK too old",
     [] {
         // The newest version offered, 0x01500000, lies below kBrokerOldest, 0x01604000, so the
         // ranges do not meet and the status is -50252.
         nDRAVIK100::dravikSetInstalledVersionRange(tSSVersion(0x01500000), tSSVersion(0x01000000));
     },
     "version check against dependency 'dravik' failed with status = -50252"},
};

TEST_F(ModuleLoadTest, EachMismatchIsReportedAndTheLoadGoesOn) {
    for (const tMismatch& mismatch : kMismatches) {
        SCOPED_TRACE(mismatch.name);
        // Each round needs empty logs and matching versions, or the single message and single
        // report expected below would be counted together with those of earlier rounds. In the
        // first round this repeats what the framework has done.
        SetUp();
        mismatch.install();
        load();
        // The mismatch is only a warning: the load still reaches phase 2.
        EXPECT_EQ(phases(), (std::vector<std::int32_t>{0, 2}));
        EXPECT_EQ(traceMessages(), std::vector<std::string>{mismatch.message});
        const std::vector<nDRAVIK100::tCheckReport> reports = nDRAVIK100::dravikCheckReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].checkText, "CHECK(keelStatusIsNonfatal(versionCheckStatus))");
        EXPECT_EQ(reports[0].severity, "warning");
        EXPECT_EQ(reports[0].component, "braxenu");
        EXPECT_EQ(reports[0].version, 0u);
        EXPECT_TRUE(reports[0].continued);
        const nDRAVIK100::tTraceLine line = nDRAVIK100::dravikTraceLines().at(0);
        EXPECT_EQ(line.component, "braxenu");
        EXPECT_EQ(line.level, 105u);
        EXPECT_EQ(line.traceType, 0u);
        // The trace line and the check report must name the same file and line, which ties both to
        // one check in the library.
        EXPECT_EQ(line.line, reports[0].line);
        EXPECT_EQ(line.file, reports[0].file);
        // Unloading comes before TearDown, which then finds a null handle. The framework's own
        // TearDown after the test does so too.
        unload();
        TearDown();
    }
}

TEST_F(ModuleLoadTest, EveryDependencyIsCheckedWhenAllMismatch) {
    kMismatches[0].install();
    kMismatches[2].install();
    kMismatches[3].install();
    load();
    // An early mismatch must not stop the later checks. The messages come in the order KEEL,
    // velkan, dravik.
    EXPECT_EQ(traceMessages(),
              (std::vector<std::string>{kMismatches[0].message, kMismatches[2].message,
                                        kMismatches[3].message}));
}

TEST_F(ModuleLoadTest, ACheckThatIsNotToBeReportedWritesNothing) {
    kMismatches[0].install();
    nDRAVIK100::dravikSetEvalCheckAnswer(false);
    load();
    // DRAVIK is asked once, for the one mismatch, and its answer of false suppresses both the
    // report and the trace line. The load itself is not affected.
    EXPECT_EQ(nDRAVIK100::dravikEvalCheckCalls(), 1u);
    EXPECT_TRUE(nDRAVIK100::dravikCheckReports().empty());
    EXPECT_TRUE(nDRAVIK100::dravikTraceLines().empty());
    EXPECT_EQ(phases(), (std::vector<std::int32_t>{0, 2}));
}

} // namespace
