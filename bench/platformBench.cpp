// The stand-ins and containers beside their peers, in one run: a KEEL allocate / free pair
// against malloc / free; the containers' copy and growth against std::vector and
// std::u16string; the memory writer against appending the same bytes to a std::vector; and
// the class registry's lookup by name against the locked walk it replaced. Each case is named
// <case>/braxen beside <case>/<peer> for bench/medianRatios.py.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "benchSupport.h"
#include "braxen/stl/string.h"
#include "braxen/stl/vector.h"
#include "keel/keelMemory.h"
#include "velkan/velkanObject.h"
#include "velkan/velkanStream.h"
#include "velkan/velkanTesting.h"

namespace {

// --- allocator -------------------------------------------------------------------------------

void allocBraxen(benchmark::State& state, std::size_t size) {
    for (auto _ : state) {
        void* block = _memNewUsingCRT(size, 0, nullptr);
        benchmark::DoNotOptimize(block);
        _memDelete(block);
    }
}

void allocMalloc(benchmark::State& state, std::size_t size) {
    for (auto _ : state) {
        void* block = std::malloc(size);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}

// --- containers ------------------------------------------------------------------------------

template <class Vector> void copyVector(benchmark::State& state, std::size_t n) {
    Vector source;
    for (std::size_t i = 0; i < n; ++i) {
        source.push_back(i);
    }
    for (auto _ : state) {
        Vector copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}

// Growth from empty by single additions, relocating at every doubling.
template <class Vector> void growVector(benchmark::State& state, std::size_t n) {
    for (auto _ : state) {
        Vector v;
        for (std::size_t i = 0; i < n; ++i) {
            v.push_back(i);
        }
        benchmark::DoNotOptimize(v.data());
    }
}

template <class String> void copyStrings(benchmark::State& state, const char16_t* text) {
    const String source(text);
    for (auto _ : state) {
        String copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}

// --- memory writer ---------------------------------------------------------------------------

// n values of 4 and 8 bytes in turn, from a fresh writer, so that growth is timed too.
void writerBraxen(benchmark::State& state, std::size_t n) {
    for (auto _ : state) {
        nVELKAN100::tMemoryObjectWriter writer;
        std::int32_t status = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (i % 2 == 0) {
                writer.writeU32(static_cast<std::uint32_t>(i), status);
            } else {
                writer.writeU64(i, status);
            }
        }
        benchmark::DoNotOptimize(writer.data());
    }
}

void writerVector(benchmark::State& state, std::size_t n) {
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t value[8];
            const std::uint64_t wide = i;
            const auto narrow = static_cast<std::uint32_t>(i);
            const std::size_t size = i % 2 == 0 ? 4 : 8;
            std::memcpy(value, i % 2 == 0 ? static_cast<const void*>(&narrow) : &wide, size);
            bytes.insert(bytes.end(), value, value + size);
        }
        benchmark::DoNotOptimize(bytes.data());
    }
}

// --- class registry --------------------------------------------------------------------------

// A lookup of one of the library's names through tClass::forName, which reads the registry's
// lock-free table, or through the walk of the records under the registry's lock that it
// replaced, alone or while `others` more threads look the name up the same way.
template <bool kLocked> void lookup(benchmark::State& state, int others) {
    const char* const name = "nBRAXEN100::tConflictingAttributesStatusDescription";
    const auto once = [name] {
        std::int32_t status = 0;
        return kLocked ? nVELKAN100::velkanClassForNameLocked(name, std::strlen(name), status)
                       : nVELKAN100::tClass::forName(name, status);
    };
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < others; ++i) {
        threads.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                benchmark::DoNotOptimize(once());
            }
        });
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(once());
    }
    stop = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void registerAll() {
    using benchmark::RegisterBenchmark;
    for (const std::size_t size : {16, 64, 1024}) {
        const std::string name = "alloc_" + std::to_string(size) + "/";
        RegisterBenchmark((name + "braxen").c_str(), allocBraxen, size);
        RegisterBenchmark((name + "malloc").c_str(), allocMalloc, size);
    }
    constexpr std::size_t kValues = 100000;
    RegisterBenchmark("vectorCopy_n100000/braxen", copyVector<nSTL::vector<std::uint64_t>>,
                      kValues);
    RegisterBenchmark("vectorCopy_n100000/stdVector", copyVector<std::vector<std::uint64_t>>,
                      kValues);
    RegisterBenchmark("vectorGrowth_n100000/braxen", growVector<nSTL::vector<std::uint64_t>>,
                      kValues);
    RegisterBenchmark("vectorGrowth_n100000/stdVector", growVector<std::vector<std::uint64_t>>,
                      kValues);
    const char16_t* const shortText = u"ch0:7";
    RegisterBenchmark("stringCopyShort/braxen", copyStrings<nSTL::wstring>, shortText);
    RegisterBenchmark("stringCopyShort/stdString", copyStrings<std::u16string>, shortText);
    const char16_t* const longText = u"a channel name long enough to need the heap";
    RegisterBenchmark("stringCopyLong/braxen", copyStrings<nSTL::wstring>, longText);
    RegisterBenchmark("stringCopyLong/stdString", copyStrings<std::u16string>, longText);
    RegisterBenchmark("writer_n100000/braxen", writerBraxen, kValues);
    RegisterBenchmark("writer_n100000/stdVector", writerVector, kValues);
    // One thread alone, and four at once, as descriptions are read in parallel: the timed
    // thread's lookups while three more look up too.
    RegisterBenchmark("classForName/braxen", lookup<false>, 0);
    RegisterBenchmark("classForName/lockedWalk", lookup<true>, 0);
    RegisterBenchmark("classForName_4threads/braxen", lookup<false>, 3);
    RegisterBenchmark("classForName_4threads/lockedWalk", lookup<true>, 3);
}

} // namespace

int main(int argc, char** argv) {
    registerAll();
    return nBENCHSUPPORT::runRegisteredBenchmarks(argc, argv);
}
