// What every fuzz target checks after each input besides the sanitizers' own checks: KEEL
// memory (nothing left live, a peak bounded by the input's size) and the findings of the
// stream checks. A failed check aborts, so libFuzzer keeps the input as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "keel/keelTesting.h"

namespace nBRAXENFUZZ {

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char* what) {
    if (!holds) {
        fail(what);
    }
}

// A stream check's finding (null when there is none) fails the input.
inline void expectNoFinding(const char* finding) {
    if (finding != nullptr) {
        fail(finding);
    }
}

// The KEEL memory one input may use. Reading may hold a few times the bytes it read (a wide
// string of n units read from 4 + 2n bytes, a slot of a vector of strings per 4 bytes, a
// vector's spare room while it grows) and reserves up to 32 KiB ahead of a vector's values.
inline constexpr std::size_t kBytesPerInputByte = 32;
inline constexpr std::size_t kFixedBytes = 64 * 1024;

// Notes KEEL's live counters when an input starts; checkPeak() bounds the peak since then by
// the input's size, and the destructor checks that the counters are back where they were.
class tInputBudget {
public:
    explicit tInputBudget(std::size_t inputSize)
        : _allocations(keelLiveAllocations()), _bytes(keelLiveBytes()),
          _limit(kFixedBytes + kBytesPerInputByte * inputSize) {
        keelResetPeakBytes();
    }
    ~tInputBudget() {
        check(keelLiveAllocations() == _allocations && keelLiveBytes() == _bytes,
              "KEEL memory left live after the input");
    }
    tInputBudget(const tInputBudget&) = delete;
    tInputBudget& operator=(const tInputBudget&) = delete;

    void checkPeak() const {
        check(keelPeakBytes() - _bytes <= _limit, "KEEL peak beyond the input's budget");
    }

private:
    std::size_t _allocations;
    std::size_t _bytes;
    std::size_t _limit;
};

} // namespace nBRAXENFUZZ
