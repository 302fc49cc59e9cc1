// Sweeps of KEEL's allocation failures, with each attempt checked for leaks: what the tests of
// every allocating operation share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "keel/keelTesting.h"

namespace nBRAXEN100::nTESTSUPPORT {

// Runs operation() with the n-th allocation from now failing (KEEL's keelRunFailingAt) and
// answers whether the operation reached that allocation.
template <class Operation> bool failsAt(std::uint64_t n, Operation&& operation) {
    const std::uint64_t before = keelInjectedFailures();
    keelRunFailingAt(n, std::forward<Operation>(operation));
    return keelInjectedFailures() != before;
}

// KEEL's sweep over every allocation point, with each attempt checked for leaks: attempt(n)
// builds its objects, runs the operation through failsAt(n, ...) and checks the outcome.
// Answers the number of attempts in which the failure fired.
template <class Attempt> std::uint64_t sweepWithoutLeaks(Attempt&& attempt) {
    return keelSweepAllocationFailures([&](std::uint64_t n) {
        const tKeelLeakCheck leaks;
        attempt(n);
        EXPECT_EQ(leaks.leakedAllocations(), 0) << "with allocation " << n << " failing";
    });
}

} // namespace nBRAXEN100::nTESTSUPPORT
