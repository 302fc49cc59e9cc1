// A program's operator new that fails on demand, for the tests of what the standard containers
// allocate: include it in one source file of a test program, whose operator new it replaces.
// (It reaches a shared library's allocations only where the library takes operator new from
// the program, as on ELF platforms; failuresReachTheLibrary says whether it does.)
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// 0: no failure armed; else the number of allocations until the one that fails.
thread_local std::size_t gFailIn = 0;
thread_local bool gFailed = false;
// Whether every allocation after the one that fails fails too.
thread_local bool gFailAfter = false;

} // namespace

#if !defined(_WIN32)
// The compiler cannot see that the forms below belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Never inlined, like the plain delete below, so that a tool that replaces the plain forms
// replaces every call of them.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (gFailIn != 0 && --gFailIn == 0) {
        gFailed = true;
        gFailIn = gFailAfter ? 1 : 0;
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

// Runs `operation` with the n-th allocation from now failing, and with `after` every one after
// it; answers whether one failed.
template <class Operation>
bool failingAt(std::size_t n, Operation&& operation, bool after = false) {
    gFailed = false;
    gFailAfter = after;
    gFailIn = n;
    operation();
    gFailIn = 0;
    gFailAfter = false;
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

} // namespace
