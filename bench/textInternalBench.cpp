// Internal steps of the text utilities, through the library's objects: the double formatter
// alone against snprintf with "%.16le", and widening a narrow string against a plain loop.
// What a user calls is timed by textBench.cpp.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "_utilities.h"
#include "benchSupport.h"
#include "text/_doubleText.h"

namespace {

using namespace nBRAXEN100;

constexpr std::size_t kValueCount = nBENCHSUPPORT::kDoubleCount;

using nBENCHSUPPORT::everydayDoubles;
using nBENCHSUPPORT::randomBitDoubles;

void formatDoubleBraxen(benchmark::State& state, std::vector<double> (*make)()) {
    const std::vector<double> values = make();
    std::size_t i = 0;
    for (auto _ : state) {
        char buffer[kDoubleTextCapacity];
        benchmark::DoNotOptimize(formatDouble(values[i++ % kValueCount], buffer));
        benchmark::ClobberMemory();
    }
}

void formatDoubleSnprintf(benchmark::State& state, std::vector<double> (*make)()) {
    const std::vector<double> values = make();
    std::size_t i = 0;
    for (auto _ : state) {
        char buffer[32];
        benchmark::DoNotOptimize(
            std::snprintf(buffer, sizeof buffer, "%.16le", values[i++ % kValueCount]));
        benchmark::ClobberMemory();
    }
}

// 4 KiB of narrow text with bytes above 0x7F among them.
std::string narrowText() {
    std::mt19937 random(14);
    std::string text(4096, ' ');
    for (char& c : text) {
        c = static_cast<char>(random() % 8 == 0 ? 0x80 + random() % 128 : 0x20 + random() % 95);
    }
    return text;
}

// The destination keeps its storage from one call to the next, as the peer's buffer does.
void widenBraxen(benchmark::State& state) {
    const std::string text = narrowText();
    const nSTL::string source(text.data(), text.size());
    nSTL::wstring destination;
    nDRAVIK100::tStatus2 status;
    for (auto _ : state) {
        convertNarrowToWideString(source, destination, status);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
}

void widenPlainLoop(benchmark::State& state) {
    const std::string text = narrowText();
    std::vector<char16_t> destination(text.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            destination[i] = static_cast<char16_t>(static_cast<signed char>(text[i]));
        }
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
}

void registerAll() {
    using benchmark::RegisterBenchmark;
    const std::pair<const char*, std::vector<double> (*)()> doubles[] = {
        {"everyday", everydayDoubles}, {"random_bits", randomBitDoubles}};
    for (const auto& [name, make] : doubles) {
        const std::string n = name;
        RegisterBenchmark(("formatDouble_" + n + "/braxen").c_str(), formatDoubleBraxen, make);
        RegisterBenchmark(("formatDouble_" + n + "/snprintf").c_str(), formatDoubleSnprintf, make);
    }
    RegisterBenchmark("convertNarrowToWideString_4KiB/braxen", widenBraxen);
    RegisterBenchmark("convertNarrowToWideString_4KiB/plain_loop", widenPlainLoop);
}

} // namespace

int main(int argc, char** argv) {
    registerAll();
    return nBENCHSUPPORT::runRegisteredBenchmarks(argc, argv);
}
