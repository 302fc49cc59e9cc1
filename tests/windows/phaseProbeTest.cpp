// The module entry under real DllMain notifications, seen through the probe DLL (the real
// tmplW32.cpp and module.cpp with a handler that records each phase): the phases of process
// attach, thread attach and detach, and process detach, in order and interleaved with the
// package event log as the module entry's steps say; and what a failing phase does.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "dllTesting.h"
#include "keel/keelTesting.h"
#include "phaseProbe.h"

namespace {

using nWINDOWSTESTING::runOneThread;
using nWINDOWSTESTING::tLoadedDll;

constexpr const char kPackageCategory[] = "package";

// Puts each package event into KEEL's event log too, so that one log holds the phases run and
// the phases logged in the order they happened.
void logPackageEvent(const tKeelPackageEvent& event) {
    _keelLogEvent(kPackageCategory, "", event.phase, "", "%s", event.moduleFileName.c_str());
}

// "run N" for a phase the handler ran, "log N" for a package event, "failed" for the entry of
// a failed notification.
std::vector<std::string> timeline() {
    std::vector<std::string> result;
    for (const tKeelEvent& event : keelEvents()) {
        if (event.category == nPHASEPROBE::kCategory) {
            result.push_back("run " + std::to_string(event.number));
        } else if (event.category == kPackageCategory) {
            result.push_back("log " + std::to_string(event.number));
        } else if (event.category == "ssUser") {
            result.push_back("failed");
        }
    }
    return result;
}

std::vector<tKeelEvent> failureEntries() {
    std::vector<tKeelEvent> result;
    for (const tKeelEvent& event : keelEvents()) {
        if (event.category == "ssUser") {
            result.push_back(event);
        }
    }
    return result;
}

using tTimeline = std::vector<std::string>;
const tTimeline kAttach = {"log 0", "run 0", "log 2", "run 2"};
const tTimeline kOneThread = {"run 4", "run 5"};
const tTimeline kDetach = {"run 3", "log 3", "run 1", "log 1"};

tTimeline join(std::initializer_list<tTimeline> parts) {
    tTimeline result;
    for (const tTimeline& part : parts) {
        result.insert(result.end(), part.begin(), part.end());
    }
    return result;
}

class PhaseProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableA(nPHASEPROBE::kFailingPhaseVariable, nullptr);
        keelClearEventLogs();
        keelSetPackageEventHook(logPackageEvent);
    }
    void TearDown() override {
        keelSetPackageEventHook(nullptr);
        SetEnvironmentVariableA(nPHASEPROBE::kFailingPhaseVariable, nullptr);
    }
};

TEST_F(PhaseProbeTest, EachNotificationRunsItsPhasesInOrder) {
    tLoadedDll dll(nPHASEPROBE::kDllName);
    ASSERT_NE(dll.get(), nullptr) << "LoadLibrary failed with " << dll.loadError();
    EXPECT_EQ(timeline(), kAttach);
    runOneThread();
    EXPECT_EQ(timeline(), join({kAttach, kOneThread}));
    runOneThread();
    runOneThread();
    EXPECT_EQ(timeline(), join({kAttach, kOneThread, kOneThread, kOneThread}));
    ASSERT_TRUE(dll.free());
    EXPECT_EQ(timeline(), join({kAttach, kOneThread, kOneThread, kOneThread, kDetach}));
    for (const tKeelPackageEvent& event : keelPackageEvents()) {
        EXPECT_EQ(event.moduleFileName, "braxenu.dll");
        EXPECT_EQ(event.entryName, "ssMain");
    }
}

TEST_F(PhaseProbeTest, ThreadsRunningTogetherEachGetBothThreadPhases) {
    tLoadedDll dll(nPHASEPROBE::kDllName);
    ASSERT_NE(dll.get(), nullptr);
    keelClearEventLogs();
    {
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([] { Sleep(20); });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    const tTimeline events = timeline();
    EXPECT_EQ(std::count(events.begin(), events.end(), "run 4"), 4);
    EXPECT_EQ(std::count(events.begin(), events.end(), "run 5"), 4);
    EXPECT_EQ(events.size(), 8u);
}

// A phase that fails, and what the module entry then does. Only an attach can fail: the
// detach results are ignored, and a failed thread attach is logged but the thread runs on.
struct tFailureCase {
    const char* name;
    std::int32_t failingPhase;
    bool loads;
    tTimeline timeline;
    const char* failedNotification; // null when nothing is logged as failed
};

const tFailureCase kFailureCases[] = {
    // The load phase failed: nothing was loaded or started, so the detach runs no phase.
    {"load", 0, false, {"log 0", "run 0", "failed"}, "DLL_PROCESS_ATTACH"},
    // The start phase failed: the detach that follows unloads what was loaded.
    {"start",
     2,
     false,
     {"log 0", "run 0", "log 2", "run 2", "failed", "run 1", "log 1"},
     "DLL_PROCESS_ATTACH"},
    {"threadAttach", 4, true, join({kAttach, {"run 4", "failed", "run 5"}, kDetach}),
     "DLL_THREAD_ATTACH"},
    {"threadDetach", 5, true, join({kAttach, kOneThread, kDetach}), nullptr},
    {"stop", 3, true, join({kAttach, kOneThread, kDetach}), nullptr},
    {"unload", 1, true, join({kAttach, kOneThread, kDetach}), nullptr},
};

void PrintTo(const tFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class PhaseFailureTest : public PhaseProbeTest,
                         public ::testing::WithParamInterface<tFailureCase> {};

INSTANTIATE_TEST_SUITE_P(Phases, PhaseFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(PhaseFailureTest, TheModuleEntryGoesOnAsItsStepsSay) {
    const tFailureCase& c = GetParam();
    SetEnvironmentVariableA(nPHASEPROBE::kFailingPhaseVariable,
                            std::to_string(c.failingPhase).c_str());
    {
        tLoadedDll dll(nPHASEPROBE::kDllName);
        if (!c.loads) {
            EXPECT_EQ(dll.get(), nullptr);
            EXPECT_EQ(dll.loadError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
        } else {
            ASSERT_NE(dll.get(), nullptr);
            runOneThread();
        }
    }
    EXPECT_EQ(timeline(), c.timeline);

    const std::vector<tKeelEvent> failures = failureEntries();
    if (c.failedNotification == nullptr) {
        EXPECT_TRUE(failures.empty());
        return;
    }
    ASSERT_EQ(failures.size(), 1u);
    const tKeelEvent& failure = failures[0];
    EXPECT_EQ(failure.number, 10);
    EXPECT_EQ(failure.text, "");
    // The module template's source and line, then " - ".
    EXPECT_TRUE(std::regex_search(failure.location, std::regex(R"(tmplW32\.cpp:\d+ - $)")))
        << failure.location;
    // modulePath holds the path that the loader gave the DLL.
    EXPECT_EQ(failure.message, std::string("DllMain(") + c.failedNotification + ") of " +
                                   nWINDOWSTESTING::pathBesideProgram(nPHASEPROBE::kDllName) +
                                   " failed with status " + std::to_string(nPHASEPROBE::kFailure) +
                                   "\n");
}

} // namespace
