// The generic description beside its peers, in one run, called through libbraxenu.so as a
// driver component calls it. For n = 10^2 to 10^6 values: appending with the scalar setters
// against std::vector push_backs (of the values alone, of the values and their control
// elements, and of both behind a call into a shared library, bench/peers); writeExternal +
// readExternal against the same values through the writer and reader directly and against
// memcpy of the encoded bytes; clone against copying six std::vectors. Then the setters at
// 10^6 values on fresh pages, a description made with one value and destroyed against a
// std::vector of one value, and the bytes a description holds per byte it stores. Each case is
// named <case>/braxen beside <case>/<peer>; bench/medianRatios.py runs the rounds and pairs
// them, bench/plotBench.py draws the cost per value against n.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "benchPeers.h"

#include "benchSupport.h"
#include "braxen/tGenericStatusDescription.h"
#include "keel/keelTesting.h"
#include "velkan/velkanStream.h"

namespace {

using namespace nBRAXEN100;
using nBENCHPEERS::pushBoth;
using nBENCHPEERS::tElement;
using nBENCHPEERS::tTwoVectors;
using nBENCHPEERS::vectorOfOne;
using nVELKAN100::tGUID;
using nVELKAN100::tMemoryObjectReader;
using nVELKAN100::tMemoryObjectWriter;

constexpr auto kU = static_cast<tUsageType>(1000);

// Reports the time per value, in nanoseconds, beside the items per second.
void perValue(benchmark::State& state, std::size_t values) {
    const double processed = static_cast<double>(state.iterations()) * static_cast<double>(values);
    state.SetItemsProcessed(static_cast<std::int64_t>(processed));
    state.counters["ns_per_value"] = benchmark::Counter(
        processed * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// --- appending with the scalar setters ---------------------------------------------------------

// How the heap stands when an iteration starts. The process keeps large blocks on the heap and
// never trims it (main), so a warm iteration reuses pages that an untimed one before it
// touched, and a fresh one starts after the heap was handed back to the system and faults
// every page in again. Without either, 10^6 values cost what glibc's heap state of the moment
// makes them cost.
enum class tHeap { kWarm, kFreshPages };

// Runs work() as the timed part of each iteration, with the heap as `heap` says.
template <class Work> void timedWork(benchmark::State& state, tHeap heap, Work&& work) {
    if (heap == tHeap::kWarm) {
        work();
    }
    for (auto _ : state) {
        if (heap == tHeap::kFreshPages) {
            state.PauseTiming();
            malloc_trim(0);
            state.ResumeTiming();
        }
        work();
    }
}

void appendBraxen(benchmark::State& state, std::size_t n, tHeap heap) {
    timedWork(state, heap, [n] {
        tGenericStatusDescription d;
        for (std::size_t i = 0; i < n; ++i) {
            d.set(kU, static_cast<std::int32_t>(i));
        }
        benchmark::DoNotOptimize(d.getI32Vector().data());
        benchmark::ClobberMemory();
    });
    perValue(state, n);
}

// The values alone, pushed into a std::vector.
void appendVector(benchmark::State& state, std::size_t n, tHeap heap) {
    timedWork(state, heap, [n] {
        std::vector<std::int32_t> values;
        for (std::size_t i = 0; i < n; ++i) {
            values.push_back(static_cast<std::int32_t>(i));
        }
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    });
    perValue(state, n);
}

// What a setter stores, a control element and a value, pushed into two std::vectors inline.
void appendTwoVectors(benchmark::State& state, std::size_t n, tHeap heap) {
    timedWork(state, heap, [n] {
        std::vector<tElement> elements;
        std::vector<std::int32_t> values;
        for (std::size_t i = 0; i < n; ++i) {
            elements.push_back({kU, kDataTypeI32, 1});
            values.push_back(static_cast<std::int32_t>(i));
        }
        benchmark::DoNotOptimize(elements.data());
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    });
    perValue(state, n);
}

// The same two push_backs behind a call into a shared library, as any setter of a library
// is reached: the peer the setters' goal is set against.
void appendTwoVectorsCall(benchmark::State& state, std::size_t n, tHeap heap) {
    timedWork(state, heap, [n] {
        tTwoVectors target;
        for (std::size_t i = 0; i < n; ++i) {
            pushBoth(target, kU, static_cast<std::int32_t>(i));
        }
        benchmark::DoNotOptimize(target.elements.data());
        benchmark::DoNotOptimize(target.values.data());
        benchmark::ClobberMemory();
    });
    perValue(state, n);
}

// --- one value: made, one setter, destroyed ----------------------------------------------------

void oneValueBraxen(benchmark::State& state) {
    for (auto _ : state) {
        tGenericStatusDescription d;
        d.set(kU, std::int32_t{7});
        benchmark::DoNotOptimize(d.getI32Vector().data());
    }
}

// Made through its class and destroyed through it, as a stream reader makes a description.
void oneValueBraxenByClass(benchmark::State& state) {
    for (auto _ : state) {
        std::int32_t status = 0;
        nVELKAN100::tObject* object =
            tGenericStatusDescription::staticGetClass(status).newInstance(status);
        auto* d = static_cast<tGenericStatusDescription*>(
            object->___CPPKRLDynamicCast(&tGenericStatusDescription::___classID));
        d->set(kU, std::int32_t{7});
        benchmark::DoNotOptimize(d->getI32Vector().data());
        object->getClass(status).deleteInstance(object, status);
    }
}

void oneValueVector(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::int32_t> values;
        values.push_back(7);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
}

void oneValueVectorCall(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(vectorOfOne(7));
    }
}

// The floor of the description's layout: a control element and a value in two vectors.
void oneValueTwoVectorsCall(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(nBENCHPEERS::twoVectorsOfOne(kU, 7));
    }
}

// --- mixed content -----------------------------------------------------------------------------

_GUID guidOf(std::size_t i) {
    _GUID g{};
    g.Data1 = static_cast<std::uint32_t>(i);
    g.Data4[7] = static_cast<std::uint8_t>(i);
    return g;
}

const char16_t* const kShortText = u"ch0:7";

// n values of five kinds in turn, one setter call each.
void buildMixed(tGenericStatusDescription& d, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        switch (i % 5) {
        case 0:
            d.set(kU, static_cast<std::int32_t>(i));
            break;
        case 1:
            d.set(kU, static_cast<std::uint32_t>(i));
            break;
        case 2:
            d.set(kU, static_cast<std::uint64_t>(i) << 20);
            break;
        case 3:
            d.set(kU, tGUID(guidOf(i)));
            break;
        default:
            d.set(kU, nSTL::wstring(kShortText));
            break;
        }
    }
}

// The same content as six standard vectors.
struct tSixVectors {
    std::vector<_tUsageAndDataType> elements;
    std::vector<std::int32_t> i32;
    std::vector<std::uint32_t> u32;
    std::vector<std::uint64_t> u64;
    std::vector<tGUID> guids;
    std::vector<std::u16string> strings;
};

tSixVectors sixVectorsOf(const tGenericStatusDescription& d) {
    tSixVectors v;
    v.elements.assign(d.getUsageAndDataTypeVector().begin(), d.getUsageAndDataTypeVector().end());
    v.i32.assign(d.getI32Vector().begin(), d.getI32Vector().end());
    v.u32.assign(d.getU32Vector().begin(), d.getU32Vector().end());
    v.u64.assign(d.getU64Vector().begin(), d.getU64Vector().end());
    v.guids.assign(d.getGUIDVector().begin(), d.getGUIDVector().end());
    for (const nSTL::wstring& text : d.getWideStringVector()) {
        v.strings.emplace_back(text.view());
    }
    return v;
}

// --- streaming ---------------------------------------------------------------------------------

void streamBraxen(benchmark::State& state, std::size_t n) {
    tGenericStatusDescription d;
    buildMixed(d, n);
    tMemoryObjectWriter writer;
    for (auto _ : state) {
        std::int32_t status = 0;
        writer.clear();
        d.writeExternal(writer, status);
        tMemoryObjectReader reader(writer.data(), writer.size());
        tGenericStatusDescription read;
        read.readExternal(reader, status);
        benchmark::DoNotOptimize(read.getI32Vector().data());
        if (status != 0) {
            state.SkipWithError("stream failed");
        }
    }
    state.counters["bytes"] = static_cast<double>(writer.size());
    perValue(state, n);
}

// Copying the encoded bytes out and back, as writing and reading them would at the least.
void streamMemcpy(benchmark::State& state, std::size_t n) {
    tGenericStatusDescription d;
    buildMixed(d, n);
    tMemoryObjectWriter writer;
    std::int32_t status = 0;
    d.writeExternal(writer, status);
    std::vector<std::uint8_t> out(writer.size()), back(writer.size());
    for (auto _ : state) {
        std::memcpy(out.data(), writer.data(), writer.size());
        benchmark::ClobberMemory();
        std::memcpy(back.data(), out.data(), out.size());
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    perValue(state, n);
}

// The same values through the writer and the reader, with no description around them.
void streamWriterReader(benchmark::State& state, std::size_t n) {
    tGenericStatusDescription d;
    buildMixed(d, n);
    const tSixVectors v = sixVectorsOf(d);
    tMemoryObjectWriter writer;
    const nSTL::wstring text(kShortText);
    for (auto _ : state) {
        std::int32_t status = 0;
        writer.clear();
        for (const std::int32_t value : v.i32) {
            writer.writeI32(value, status);
        }
        for (const std::uint32_t value : v.u32) {
            writer.writeU32(value, status);
        }
        for (const std::uint64_t value : v.u64) {
            writer.writeU64(value, status);
        }
        for (const tGUID& value : v.guids) {
            value.writeExternal(writer, status);
        }
        for (std::size_t i = 0; i < v.strings.size(); ++i) {
            writer.writeWideString(text, status);
        }
        for (const _tUsageAndDataType& e : v.elements) {
            writer.writeI32(e.usageType, status);
            writer.writeI32(e.dataType, status);
            writer.writeU32(e.count, status);
        }
        tMemoryObjectReader reader(writer.data(), writer.size());
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < v.i32.size(); ++i) {
            sum += static_cast<std::uint32_t>(reader.readI32(status));
        }
        for (std::size_t i = 0; i < v.u32.size(); ++i) {
            sum += reader.readU32(status);
        }
        for (std::size_t i = 0; i < v.u64.size(); ++i) {
            sum += reader.readU64(status);
        }
        tGUID guid;
        for (std::size_t i = 0; i < v.guids.size(); ++i) {
            guid.readExternal(reader, status);
            sum += guid.getValue().Data1;
        }
        for (std::size_t i = 0; i < v.strings.size(); ++i) {
            sum += reader.readWideString(status).size();
        }
        for (std::size_t i = 0; i < v.elements.size(); ++i) {
            sum += static_cast<std::uint32_t>(reader.readI32(status));
            sum += static_cast<std::uint32_t>(reader.readI32(status));
            sum += reader.readU32(status);
        }
        benchmark::DoNotOptimize(sum);
        if (status != 0) {
            state.SkipWithError("stream failed");
        }
    }
    perValue(state, n);
}

// --- clone -------------------------------------------------------------------------------------

void cloneBraxen(benchmark::State& state, std::size_t n) {
    tGenericStatusDescription d;
    buildMixed(d, n);
    for (auto _ : state) {
        std::int32_t status = 0;
        nVELKAN100::iCloneable* copy = d.clone(status);
        benchmark::DoNotOptimize(copy);
        // Destroyed through its class, as a component that received a clone does.
        nVELKAN100::tObject& object =
            dynamic_cast<tGenericStatusDescription*>(copy)->___ORBGetTObject();
        object.getClass(status).deleteInstance(&object, status);
    }
    perValue(state, n);
}

void cloneSixVectors(benchmark::State& state, std::size_t n) {
    tGenericStatusDescription d;
    buildMixed(d, n);
    const tSixVectors source = sixVectorsOf(d);
    for (auto _ : state) {
        tSixVectors copy = source;
        benchmark::DoNotOptimize(copy.i32.data());
        benchmark::DoNotOptimize(copy.strings.data());
    }
    perValue(state, n);
}

// --- memory -----------------------------------------------------------------------------------

// Bytes a description holds (its vectors' storage, from KEEL's live counter) per byte of the
// control elements and values it stores, after the scalar setters, after one vector setter,
// and after reading the stream of the first.
void memoryHeld(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    double scalar = 0, vector = 0, read = 0;
    for (auto _ : state) {
        const std::size_t base = keelLiveBytes();
        tGenericStatusDescription bySetters;
        for (std::size_t i = 0; i < n; ++i) {
            bySetters.set(kU, static_cast<std::int32_t>(i));
        }
        const double stored = static_cast<double>(n * (sizeof(_tUsageAndDataType) + 4));
        scalar = static_cast<double>(keelLiveBytes() - base) / stored;

        const std::size_t before = keelLiveBytes();
        tGenericStatusDescription byVector;
        byVector.set(kU, bySetters.getI32Vector());
        vector = static_cast<double>(keelLiveBytes() - before) /
                 static_cast<double>(sizeof(_tUsageAndDataType) + 4 * n);

        tMemoryObjectWriter writer;
        std::int32_t status = 0;
        bySetters.writeExternal(writer, status);
        const std::size_t beforeRead = keelLiveBytes();
        tGenericStatusDescription fromStream;
        tMemoryObjectReader reader(writer.data(), writer.size());
        fromStream.readExternal(reader, status);
        read = static_cast<double>(keelLiveBytes() - beforeRead) / stored;
    }
    state.counters["heldPerStoredByte_setters"] = scalar;
    state.counters["heldPerStoredByte_vectorSetter"] = vector;
    state.counters["heldPerStoredByte_read"] = read;
}

void registerAll() {
    using benchmark::RegisterBenchmark;
    // Cost per value against n: setters, stream and clone beside their peers.
    for (std::size_t n = 100; n <= 1000000; n *= 10) {
        const std::string setters = "setters_n" + std::to_string(n) + "/";
        RegisterBenchmark((setters + "braxen").c_str(), appendBraxen, n, tHeap::kWarm);
        RegisterBenchmark((setters + "twoVectorsCall").c_str(), appendTwoVectorsCall, n,
                          tHeap::kWarm);
        RegisterBenchmark((setters + "twoVectors").c_str(), appendTwoVectors, n, tHeap::kWarm);
        RegisterBenchmark((setters + "vector").c_str(), appendVector, n, tHeap::kWarm);
        const std::string stream = "stream_n" + std::to_string(n) + "/";
        RegisterBenchmark((stream + "braxen").c_str(), streamBraxen, n);
        RegisterBenchmark((stream + "writerReader").c_str(), streamWriterReader, n);
        RegisterBenchmark((stream + "memcpy").c_str(), streamMemcpy, n);
        const std::string clone = "clone_n" + std::to_string(n) + "/";
        RegisterBenchmark((clone + "braxen").c_str(), cloneBraxen, n);
        RegisterBenchmark((clone + "sixVectors").c_str(), cloneSixVectors, n);
    }
    constexpr std::size_t kMillion = 1000000;
    RegisterBenchmark("setters_n1000000_freshPages/braxen", appendBraxen, kMillion,
                      tHeap::kFreshPages);
    RegisterBenchmark("setters_n1000000_freshPages/twoVectorsCall", appendTwoVectorsCall, kMillion,
                      tHeap::kFreshPages);
    RegisterBenchmark("setters_n1000000_freshPages/twoVectors", appendTwoVectors, kMillion,
                      tHeap::kFreshPages);
    RegisterBenchmark("setters_n1000000_freshPages/vector", appendVector, kMillion,
                      tHeap::kFreshPages);
    RegisterBenchmark("oneValue/braxen", oneValueBraxen);
    RegisterBenchmark("oneValue/vectorCall", oneValueVectorCall);
    RegisterBenchmark("oneValue/vector", oneValueVector);
    RegisterBenchmark("oneValue/twoVectorsCall", oneValueTwoVectorsCall);
    RegisterBenchmark("oneValueByClass/braxen", oneValueBraxenByClass);
    RegisterBenchmark("oneValueByClass/vectorCall", oneValueVectorCall);
    RegisterBenchmark("memory/held", memoryHeld)->Arg(1000)->Arg(1000000)->Iterations(1);
}

} // namespace

int main(int argc, char** argv) {
    // Pins the heap for every case, braxen's and the peers' alike: blocks up to 32 MiB come
    // from the heap rather than from a mapping of their own, and freed memory stays with the
    // process (see tHeap).
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    registerAll();
    return nBENCHSUPPORT::runRegisteredBenchmarks(argc, argv);
}
