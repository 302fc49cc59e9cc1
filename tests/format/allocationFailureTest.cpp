// Running out of memory in the text itself: the message and the catalogue are built in
// std::string and std::vector, whose allocations this program fails on demand through a
// replaced operator new. Every failure must end in kFormatStatusOutOfMemory with the caller's
// text, or the catalogue, as it was, and every attempt that succeeds gives the full result. (A
// replaced operator new reaches the library's allocations only where the shared library takes
// operator new from the program, as on ELF platforms.)
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "braxen/format/formatCodes.h"
#include "braxen/format/formatter.h"
#include "exampleCatalog.h"
#include "formatTestSupport.h"

namespace {

// 0: no failure armed; else the number of allocations until the one that fails.
thread_local std::size_t gFailIn = 0;
thread_local bool gFailed = false;

} // namespace

#if !defined(_WIN32)
// The compiler cannot see that the forms below belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Never inlined, like the plain delete below, so that a tool that replaces the plain forms
// replaces every call of them.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (gFailIn != 0 && --gFailIn == 0) {
        gFailed = true;
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size != 0 ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}
// The forms that a sanitizer's runtime would otherwise pair with its own delete.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
// The other forms call the plain ones, so that a tool that replaces those (as valgrind does)
// pairs every delete with its new.
[[gnu::noinline]] void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    ::operator delete(block);
}
void operator delete(void* block, std::size_t) noexcept {
    ::operator delete(block);
}
#endif

namespace {

using namespace nBRAXENFORMAT100;

// Runs `operation` with the n-th allocation from now failing; answers whether it failed.
template <class Operation> bool failingAt(std::size_t n, Operation&& operation) {
    gFailed = false;
    gFailIn = n;
    operation();
    gFailIn = 0;
    return gFailed;
}

// Whether this program's operator new is the one that runs: not in a DLL, whose operator new
// is its own, nor under valgrind, which puts its own in the place of the program's.
bool failuresReachTheLibrary() {
#if defined(_WIN32)
    return false;
#else
    const char* preload = std::getenv("LD_PRELOAD");
    return preload == nullptr || std::strstr(preload, "vgpreload") == nullptr;
#endif
}

#define BRAXEN_SKIP_UNLESS_FAILURES_REACH                                                          \
    if (!failuresReachTheLibrary())                                                                \
    GTEST_SKIP() << "this program's operator new does not reach the library here"

TEST(AllocationFailure, EveryAllocationOfAMessageCanFail) {
    BRAXEN_SKIP_UNLESS_FAILURES_REACH;
    const tLanguage de = nFORMATTEST::exampleCatalog().language("de");
    for (std::size_t i = 0; i < 4; ++i) {
        const nDRAVIK100::tStatus2 status = nFORMATTEST::driverStatus(i);
        std::string whole;
        ASSERT_EQ(formatStatus(status, de, whole), 0);
        std::size_t failures = 0;
        bool failed = true;
        for (std::size_t n = 1; failed; ++n) {
            std::string out = "before";
            std::int32_t result = 0;
            failed = failingAt(n, [&] { result = formatStatus(status, de, out); });
            if (result == 0) {
                EXPECT_EQ(out, "before" + whole);
                continue;
            }
            ++failures;
            EXPECT_EQ(result, kFormatStatusOutOfMemory) << "status " << i << ", allocation " << n;
            EXPECT_EQ(out, "before");
        }
        EXPECT_GE(failures, 1u);
    }
}

TEST(AllocationFailure, EveryAllocationOfALoadCanFail) {
    BRAXEN_SKIP_UNLESS_FAILURES_REACH;
    std::size_t failures = 0;
    bool failed = true;
    for (std::size_t n = 1; failed; ++n) {
        tCatalog catalog;
        std::string error;
        ASSERT_EQ(catalog.loadText(R"({"languages": {"en": {"usages": {"1": "kept"}}}})",
                                   "first.json", error),
                  0);
        std::int32_t result = 0;
        failed = failingAt(
            n, [&] { result = catalog.loadText(kExampleCatalog, "catalog.json", error); });
        // A failure that the standard library absorbs (a sort's scratch buffer) changes nothing.
        if (result == 0) {
            EXPECT_EQ(catalog.languageCount(), 2u);
            continue;
        }
        ++failures;
        EXPECT_EQ(result, kFormatStatusOutOfMemory) << "allocation " << n;
        EXPECT_EQ(error, "catalog.json: out of memory while loading the catalogue");
        EXPECT_EQ(catalog.languageCount(), 1u);
        EXPECT_EQ(catalog.language("en").usageLabel(1), "kept");
    }
    EXPECT_GE(failures, 10u);
}

} // namespace
