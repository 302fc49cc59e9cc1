// The generic description beside its peers, in one run: appending values with the scalar
// setters against std::vector push_back (of the values alone, of the values and their control
// elements, and of both behind a call), writeExternal + readExternal against memcpy of the
// encoded bytes and against the same values pushed through the writer and reader directly,
// and clone against copying six std::vectors. Each pair is named <case>/braxen and
// <case>/<peer> (bench/medianRatios.py turns a run with repetitions into median ratios). The
// growth family shows the cost per value from 10^3 to 10^6 values, and the memory family the
// bytes a description holds per byte of what it stores.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "braxen/tGenericStatusDescription.h"
#include "keel/keelTesting.h"
#include "velkan/velkanStream.h"

namespace {

using namespace nBRAXEN100;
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

void appendBraxen(benchmark::State& state, std::size_t n) {
    for (auto _ : state) {
        tGenericStatusDescription d;
        for (std::size_t i = 0; i < n; ++i) {
            d.set(kU, static_cast<std::int32_t>(i));
        }
        benchmark::DoNotOptimize(d.getI32Vector().data());
        benchmark::ClobberMemory();
    }
    perValue(state, n);
}

// The values alone, pushed into a std::vector.
void appendVector(benchmark::State& state, std::size_t n) {
    for (auto _ : state) {
        std::vector<std::int32_t> values;
        for (std::size_t i = 0; i < n; ++i) {
            values.push_back(static_cast<std::int32_t>(i));
        }
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    perValue(state, n);
}

// What a setter stores, a control element and a value, pushed into two std::vectors.
void appendTwoVectors(benchmark::State& state, std::size_t n) {
    for (auto _ : state) {
        std::vector<_tUsageAndDataType> elements;
        std::vector<std::int32_t> values;
        for (std::size_t i = 0; i < n; ++i) {
            elements.push_back({kU, kDataTypeI32, 1});
            values.push_back(static_cast<std::int32_t>(i));
        }
        benchmark::DoNotOptimize(elements.data());
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    perValue(state, n);
}

// The same two push_backs behind a call, as any setter of a library is: the compiler can
// keep nothing in registers from one value to the next.
struct tTwoVectors {
    std::vector<_tUsageAndDataType> elements;
    std::vector<std::int32_t> values;
};

[[gnu::noinline]] void pushBoth(tTwoVectors& target, std::int32_t value) {
    target.elements.push_back({kU, kDataTypeI32, 1});
    target.values.push_back(value);
}

void appendTwoVectorsCall(benchmark::State& state, std::size_t n) {
    for (auto _ : state) {
        tTwoVectors target;
        for (std::size_t i = 0; i < n; ++i) {
            pushBoth(target, static_cast<std::int32_t>(i));
        }
        benchmark::DoNotOptimize(target.elements.data());
        benchmark::DoNotOptimize(target.values.data());
        benchmark::ClobberMemory();
    }
    perValue(state, n);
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

constexpr std::size_t kMixedValues = 100000;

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

// --- growth and memory -------------------------------------------------------------------------

void growthSet(benchmark::State& state) {
    appendBraxen(state, static_cast<std::size_t>(state.range(0)));
    state.SetComplexityN(state.range(0));
}

void growthStream(benchmark::State& state) {
    streamBraxen(state, static_cast<std::size_t>(state.range(0)));
    state.SetComplexityN(state.range(0));
}

void growthClone(benchmark::State& state) {
    cloneBraxen(state, static_cast<std::size_t>(state.range(0)));
    state.SetComplexityN(state.range(0));
}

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
    for (const std::size_t n : {std::size_t{1}, std::size_t{1000}, std::size_t{1000000}}) {
        const std::string name = "appendI32_n" + std::to_string(n);
        benchmark::RegisterBenchmark((name + "/braxen").c_str(), appendBraxen, n);
        benchmark::RegisterBenchmark((name + "/vector").c_str(), appendVector, n);
        benchmark::RegisterBenchmark((name + "/twoVectors").c_str(), appendTwoVectors, n);
        benchmark::RegisterBenchmark((name + "/twoVectorsCall").c_str(), appendTwoVectorsCall, n);
    }
    benchmark::RegisterBenchmark("stream100k/braxen", streamBraxen, kMixedValues);
    benchmark::RegisterBenchmark("stream100k/memcpy", streamMemcpy, kMixedValues);
    benchmark::RegisterBenchmark("stream100k/writerReader", streamWriterReader, kMixedValues);
    benchmark::RegisterBenchmark("clone100k/braxen", cloneBraxen, kMixedValues);
    benchmark::RegisterBenchmark("clone100k/sixVectors", cloneSixVectors, kMixedValues);
    for (auto* growth : {benchmark::RegisterBenchmark("growth/set", growthSet),
                         benchmark::RegisterBenchmark("growth/stream", growthStream),
                         benchmark::RegisterBenchmark("growth/clone", growthClone)}) {
        growth->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oN);
    }
    benchmark::RegisterBenchmark("memory/held", memoryHeld)->Arg(1000)->Arg(1000000)->Iterations(1);
}

const int kRegistered = (registerAll(), 0);

} // namespace

BENCHMARK_MAIN();
