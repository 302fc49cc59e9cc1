// The text utilities as a user calls them, through libbraxenu.so, beside their peers in one
// run: integer formatting against std::to_chars, the double conversion against snprintf
// with "%.16le" and widening, and the tokenizer against strtok_r. Each pair is named
// <case>/braxen and <case>/<peer>; bench/medianRatios.py turns rounds into median ratios.
// Before timing anything the bench checks that the double conversion writes the runtime's
// text for every value it times, and fails otherwise. The library's internal steps (the
// double formatter alone, widening) are timed by textInternalBench.cpp.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "benchSupport.h"
#include "braxen/integerFormatting.h"
#include "braxen/stringUtilities.h"
#include "braxen/tokenizer.h"

namespace {

using namespace nBRAXEN100;

constexpr std::size_t kValueCount = nBENCHSUPPORT::kDoubleCount;

// Values whose bit length is uniform over the type's width, so every digit count occurs.
template <class T> std::vector<T> spreadValues() {
    std::mt19937_64 random(11);
    std::vector<T> values(kValueCount);
    for (T& value : values) {
        const auto bits = static_cast<unsigned>(random() % std::numeric_limits<T>::digits) + 1;
        value = static_cast<T>(random() >> (64 - bits));
    }
    return values;
}

template <class T> void itoaBraxen(benchmark::State& state, std::uint32_t radix) {
    const std::vector<T> values = spreadValues<T>();
    char buffer[80];
    std::size_t i = 0;
    for (auto _ : state) {
        char* end = itoa(buffer, values[i++ % kValueCount], radix);
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
}

// std::to_chars and the NUL that itoa writes too.
template <class T> void itoaToChars(benchmark::State& state, std::uint32_t radix) {
    const std::vector<T> values = spreadValues<T>();
    char buffer[80];
    std::size_t i = 0;
    for (auto _ : state) {
        char* end = std::to_chars(buffer, buffer + sizeof buffer, values[i++ % kValueCount],
                                  static_cast<int>(radix))
                        .ptr;
        *end = '\0';
        benchmark::DoNotOptimize(end);
        benchmark::ClobberMemory();
    }
}

using nBENCHSUPPORT::everydayDoubles;
using nBENCHSUPPORT::randomBitDoubles;

void convertDoubleBraxen(benchmark::State& state, std::vector<double> (*make)()) {
    const std::vector<double> values = make();
    nDRAVIK100::tStatus2 status;
    std::size_t i = 0;
    for (auto _ : state) {
        nSTL::wstring text = convertToWideString(values[i++ % kValueCount], status);
        benchmark::DoNotOptimize(text.data());
    }
}

// What the conversion would cost with the runtime's formatter: snprintf, then widening into
// a new wide string.
void convertDoubleSnprintf(benchmark::State& state, std::vector<double> (*make)()) {
    const std::vector<double> values = make();
    std::size_t i = 0;
    for (auto _ : state) {
        char buffer[32];
        const int length =
            std::snprintf(buffer, sizeof buffer, "%.16le", values[i++ % kValueCount]);
        nSTL::wstring text;
        text.resize(static_cast<std::size_t>(length));
        for (int c = 0; c < length; ++c) {
            text[static_cast<std::size_t>(c)] =
                static_cast<char16_t>(static_cast<signed char>(buffer[c]));
        }
        benchmark::DoNotOptimize(text.data());
    }
}

// 1 MiB of words of 1 to 12 characters between runs of mixed white space, with quoted
// groups and quotes inside words now and then.
std::string mixedText() {
    std::mt19937 random(15);
    const char spaces[] = {' ', ' ', ' ', ' ', '\t', '\n', '\r'};
    const std::string letters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,;:-_/";
    std::string text;
    while (text.size() < (1U << 20)) {
        const unsigned kind = random() % 20;
        const std::size_t length = 1 + random() % 12;
        if (kind == 0) {
            text += '"';
            for (std::size_t i = 0; i < length; ++i) {
                text += random() % 5 == 0 ? ' ' : letters[random() % letters.size()];
            }
            text += '"';
        } else {
            for (std::size_t i = 0; i < length; ++i) {
                text += kind == 1 && i == length / 2 ? '"' : letters[random() % letters.size()];
            }
        }
        for (std::size_t i = 1 + random() % 3; i > 0; --i) {
            text += spaces[random() % sizeof spaces];
        }
    }
    text.resize(1U << 20);
    return text;
}

// Each round splits a fresh copy of the text (copied outside the timing) into an array
// that already has room for every token.
void tokenizeBraxen(benchmark::State& state) {
    const std::string text = mixedText();
    std::string work;
    std::vector<char*> tokens(text.size());
    for (auto _ : state) {
        state.PauseTiming();
        work = text;
        state.ResumeTiming();
        const std::uint32_t count = getTokenCount(work.c_str());
        tokenizeString(count, work.data(), tokens.data());
        benchmark::DoNotOptimize(tokens.data());
        benchmark::ClobberMemory();
    }
}

void tokenizeStrtok(benchmark::State& state) {
    const std::string text = mixedText();
    std::string work;
    std::vector<char*> tokens(text.size());
    for (auto _ : state) {
        state.PauseTiming();
        work = text;
        state.ResumeTiming();
        char* rest = nullptr;
        std::size_t count = 0;
        for (char* token = strtok_r(work.data(), " \t\n\v\f\r", &rest); token != nullptr;
             token = strtok_r(nullptr, " \t\n\v\f\r", &rest)) {
            tokens[count++] = token;
        }
        benchmark::DoNotOptimize(tokens.data());
        benchmark::ClobberMemory();
    }
}

// The text of every timed double against the runtime's; answers the number of mismatches,
// reporting the first few.
int checkDoubleTexts() {
    int mismatches = 0;
    for (std::vector<double> (*make)() : {everydayDoubles, randomBitDoubles}) {
        for (const double value : make()) {
            char expected[32];
            const int length = std::snprintf(expected, sizeof expected, "%.16le", value);
            nDRAVIK100::tStatus2 status;
            const nSTL::wstring text = convertToWideString(value, status);
            bool same = status.getCode() == 0 && static_cast<int>(text.size()) == length;
            for (int c = 0; same && c < length; ++c) {
                same = text[static_cast<std::size_t>(c)] ==
                       static_cast<char16_t>(static_cast<signed char>(expected[c]));
            }
            if (!same && ++mismatches <= 5) {
                std::fprintf(stderr, "convertToWideString(%s) differs from snprintf\n", expected);
            }
        }
    }
    return mismatches;
}

void registerAll() {
    using benchmark::RegisterBenchmark;
    for (const std::uint32_t radix : {10U, 16U}) {
        const std::string r = std::to_string(radix);
        RegisterBenchmark(("itoa_u32_radix" + r + "/braxen").c_str(), itoaBraxen<std::uint32_t>,
                          radix);
        RegisterBenchmark(("itoa_u32_radix" + r + "/to_chars").c_str(), itoaToChars<std::uint32_t>,
                          radix);
        RegisterBenchmark(("itoa_u64_radix" + r + "/braxen").c_str(), itoaBraxen<std::uint64_t>,
                          radix);
        RegisterBenchmark(("itoa_u64_radix" + r + "/to_chars").c_str(), itoaToChars<std::uint64_t>,
                          radix);
    }
    const std::pair<const char*, std::vector<double> (*)()> doubles[] = {
        {"everyday", everydayDoubles}, {"random_bits", randomBitDoubles}};
    for (const auto& [name, make] : doubles) {
        const std::string n = name;
        RegisterBenchmark(("convertToWideString_double_" + n + "/braxen").c_str(),
                          convertDoubleBraxen, make);
        RegisterBenchmark(("convertToWideString_double_" + n + "/snprintf").c_str(),
                          convertDoubleSnprintf, make);
    }
    RegisterBenchmark("tokenize_1MiB/braxen", tokenizeBraxen);
    RegisterBenchmark("tokenize_1MiB/strtok_r", tokenizeStrtok);
}

} // namespace

int main(int argc, char** argv) {
    if (checkDoubleTexts() != 0) {
        return 1;
    }
    registerAll();
    return nBENCHSUPPORT::runRegisteredBenchmarks(argc, argv);
}
