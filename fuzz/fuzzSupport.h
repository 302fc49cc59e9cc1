// What every fuzz target checks after each input besides the sanitizers' own checks: KEEL
// memory (nothing left live, a peak bounded by the input's size) and the findings of the
// stream checks. A failed check aborts, so libFuzzer keeps the input as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "keel/keelTesting.h"
#include "velkan/velkanStream.h"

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

// The largest peaks seen, printed when the run ends: the largest of all, and the one that
// came closest to its input's budget.
struct tPeakFigures {
    std::size_t largestPeak = 0;
    std::size_t largestPeakInput = 0;
    double largestShare = 0;
    std::size_t largestShareInput = 0;
    std::uint64_t inputs = 0;

    void note(std::size_t peak, std::size_t inputSize, std::size_t limit) {
        ++inputs;
        if (peak > largestPeak) {
            largestPeak = peak;
            largestPeakInput = inputSize;
        }
        const double share = static_cast<double>(peak) / static_cast<double>(limit);
        if (share > largestShare) {
            largestShare = share;
            largestShareInput = inputSize;
        }
    }
    ~tPeakFigures() {
        if (inputs != 0) {
            std::fprintf(stderr,
                         "KEEL peak: largest %zu bytes (input of %zu bytes); closest to the "
                         "budget %.0f%% (input of %zu bytes)\n",
                         largestPeak, largestPeakInput, 100 * largestShare, largestShareInput);
        }
    }
};

inline tPeakFigures gPeakFigures;

// Notes KEEL's live counters when an input starts; checkPeak() holds the peak since then to
// the documented bound of reading the input (nVELKAN100::readPeakBound), and the destructor
// checks that the counters are back where they were. A target that makes the objects a read
// starts from calls startRead() once they are made, so that the peak counts the read alone.
// Targets that read no stream hold their input to the same bound.
class tInputBudget {
public:
    explicit tInputBudget(std::size_t inputSize)
        : _allocations(keelLiveAllocations()), _bytes(keelLiveBytes()), _inputSize(inputSize),
          _limit(nVELKAN100::readPeakBound(inputSize)) {
        keelResetPeakBytes();
    }
    ~tInputBudget() {
        check(keelLiveAllocations() == _allocations && keelLiveBytes() == _bytes,
              "KEEL memory left live after the input");
    }
    tInputBudget(const tInputBudget&) = delete;
    tInputBudget& operator=(const tInputBudget&) = delete;

    void startRead() {
        _readFrom = keelLiveBytes();
        keelResetPeakBytes();
    }

    void checkPeak() const {
        const std::size_t peak = keelPeakBytes() - _readFrom;
        gPeakFigures.note(peak, _inputSize, _limit);
        check(peak <= _limit, "KEEL peak beyond the input's budget");
    }

private:
    std::size_t _allocations;
    std::size_t _bytes;
    std::size_t _readFrom = _bytes;
    std::size_t _inputSize;
    std::size_t _limit;
};

} // namespace nBRAXENFUZZ
