// Loads braxenu.dll with LoadLibrary and frees it, as a host process does, so the module runs
// under the operating system's own DllMain notifications: KEEL's package event log gets phases
// 0 and 2 at process attach and 3 then 1 at process detach, each with the module's file name,
// this build's tag, "ssMain" and a phase handler that lies in the DLL; thread notifications
// and further loads of the loaded DLL log nothing. moduleLoadTest checks the rest of the
// module's load and unload on every platform.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "dllTesting.h"
#include "keel/keelTesting.h"
#include "version.h"

namespace {

using nWINDOWSTESTING::tLoadedDll;

std::vector<std::int32_t> phases() {
    std::vector<std::int32_t> result;
    for (const tKeelPackageEvent& event : keelPackageEvents()) {
        result.push_back(event.phase);
    }
    return result;
}

class ModuleDllTest : public ::testing::Test {
protected:
    void SetUp() override { keelClearEventLogs(); }
};

TEST_F(ModuleDllTest, PhasesArriveInOrderWithTheModuleNameAndTheBuildTag) {
    tLoadedDll dll("braxenu.dll");
    ASSERT_NE(dll.get(), nullptr) << "LoadLibrary failed with " << dll.loadError();
    EXPECT_EQ(phases(), (std::vector<std::int32_t>{0, 2}));
    // The handler handed to the log is the module's own: its code lies in braxenu.dll.
    const std::vector<tKeelPackageEvent> attach = keelPackageEvents();
    ASSERT_FALSE(attach.empty());
    HMODULE owner = nullptr;
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                       GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   reinterpret_cast<LPCSTR>(attach.front().handler), &owner));
    EXPECT_EQ(owner, dll.get());

    ASSERT_TRUE(dll.free());
    EXPECT_EQ(phases(), (std::vector<std::int32_t>{0, 2, 3, 1}));
    const std::regex tag(
        R"(1\.11\.0f0 \d{4}/\d\d/\d\d \d\d:\d\d:\d\d braxenu/win64/x86_64/[^/ ]+/[^/ ]+)");
    EXPECT_TRUE(std::regex_match(BRAXEN_BUILD_TAG, tag)) << BRAXEN_BUILD_TAG;
    for (const tKeelPackageEvent& event : keelPackageEvents()) {
        SCOPED_TRACE(event.phase);
        EXPECT_EQ(event.moduleFileName, "braxenu.dll");
        EXPECT_EQ(event.buildTag, BRAXEN_BUILD_TAG);
        EXPECT_EQ(event.entryName, "ssMain");
        EXPECT_EQ(event.handler, attach.front().handler);
    }
    EXPECT_TRUE(keelEvents().empty()) << "no phase failed, so nothing is logged";
}

TEST_F(ModuleDllTest, ThreadNotificationsLogNoPhase) {
    tLoadedDll dll("braxenu.dll");
    ASSERT_NE(dll.get(), nullptr);
    nWINDOWSTESTING::runOneThread();
    nWINDOWSTESTING::runOneThread();
    EXPECT_EQ(phases(), (std::vector<std::int32_t>{0, 2}));
    EXPECT_TRUE(keelEvents().empty());
}

// A second LoadLibrary only counts a reference: no notification, no phase.
TEST_F(ModuleDllTest, ASecondLoadRunsNoPhase) {
    tLoadedDll first("braxenu.dll");
    ASSERT_NE(first.get(), nullptr);
    {
        tLoadedDll second("braxenu.dll");
        EXPECT_EQ(second.get(), first.get());
    }
    EXPECT_EQ(phases(), (std::vector<std::int32_t>{0, 2}));
    ASSERT_TRUE(first.free());
    EXPECT_EQ(phases(), (std::vector<std::int32_t>{0, 2, 3, 1}));
}

} // namespace
