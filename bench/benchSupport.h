// What every bench shares: the run of the registered benchmarks, and the doubles the text
// benches convert.
#pragma once

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace nBENCHSUPPORT {

// Runs the benchmarks registered so far with the command line's options; 1 for an option
// the library does not know.
inline int runRegisteredBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

inline constexpr std::size_t kDoubleCount = 1024; // a power of two, cycled through by index

// Doubles of everyday magnitudes (1e-10 to 1e10), the same in every run.
inline std::vector<double> everydayDoubles() {
    std::mt19937_64 random(12);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::vector<double> values(kDoubleCount);
    for (double& value : values) {
        const int exponent = static_cast<int>(random() % 21) - 10;
        value = (random() & 1 ? -1.0 : 1.0) * mantissa(random) * std::pow(10.0, exponent);
    }
    return values;
}

// Finite doubles from random bit patterns, the same in every run.
inline std::vector<double> randomBitDoubles() {
    std::mt19937_64 random(13);
    std::vector<double> values(kDoubleCount);
    for (double& value : values) {
        do {
            value = std::bit_cast<double>(random());
        } while (!std::isfinite(value));
    }
    return values;
}

} // namespace nBENCHSUPPORT
