// The sequence reader over a file beside the same reader over the same bytes in memory, in one
// run: a log of the example driver's four statuses repeated, read status by status through the
// library (each status's description made by its class name, as any reader makes it). The
// file case opens the log by its path (openPath: a FILE*, read with fread into the reader's
// 64 KiB buffer); the memory case has the whole log loaded before the timing. A third case, the
// peer both are held to, is the loop a consumer writes over the library's in-memory stream reader.
// Figures are ns per status; the goal is the file within 1.1 of memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "benchSupport.h"
#include "braxen/format/statusReader.h"
#include "dravik/dravikStatus.h"
#include "driverStatuses.h"
#include "velkan/velkanStream.h"

namespace {

using nBRAXENFORMAT100::tReadResult;
using nBRAXENFORMAT100::tStatusReader;

// A log of `rounds` times the example's four statuses, in memory and in a file beside it.
struct tLog {
    std::vector<std::uint8_t> bytes;
    std::string path;
    std::size_t statuses = 0;

    explicit tLog(std::size_t rounds) {
        nVELKAN100::tMemoryObjectWriter writer;
        std::int32_t status = 0;
        for (std::size_t round = 0; round < rounds; ++round) {
            for (const nROUNDTRIP::tDriverStatus& raised : nROUNDTRIP::kDriverStatuses) {
                nDRAVIK100::iStatus2Description* description =
                    nROUNDTRIP::newDriverDescription(raised.kind, status);
                nDRAVIK100::tStatus2 driverStatus;
                driverStatus._allocateImplementationObject(
                    raised.code, nROUNDTRIP::kDriverComponent, "examples/roundtrip/writer.cpp", 48,
                    description);
                if (description != nullptr) {
                    nROUNDTRIP::destroyByClass(description);
                }
                driverStatus.writeExternal(writer, status);
                ++statuses;
            }
        }
        bytes.assign(writer.data(), writer.data() + writer.size());
        path = (std::filesystem::temp_directory_path() /
                ("statusReaderBench-" + std::to_string(rounds) + ".bin"))
                   .string();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
            std::fprintf(stderr, "statusReaderBench: cannot write %s\n", path.c_str());
            std::exit(1);
        }
        std::fclose(file);
    }
    ~tLog() { std::remove(path.c_str()); }
};

const tLog& logOf(std::size_t rounds) {
    static tLog small(250);   // 1 000 statuses, 300 KB
    static tLog large(25000); // 100 000 statuses, 30 MB
    return rounds == 250 ? small : large;
}

std::size_t readAll(tStatusReader& reader) {
    std::size_t count = 0;
    while (reader.next() == tReadResult::kItem) {
        benchmark::DoNotOptimize(reader.status().getCode());
        ++count;
    }
    return count;
}

void finish(benchmark::State& state, const tLog& log, std::size_t read) {
    if (read != log.statuses) {
        state.SkipWithError("the reader did not read every status");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * log.statuses));
    state.counters["ns/status"] =
        benchmark::Counter(static_cast<double>(state.iterations() * log.statuses),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void readerOverFile(benchmark::State& state, std::size_t rounds) {
    const tLog& log = logOf(rounds);
    std::size_t read = 0;
    for (auto _ : state) {
        tStatusReader reader;
        if (reader.openPath(log.path.c_str()) != 0) {
            state.SkipWithError("cannot open the log");
            return;
        }
        read = readAll(reader);
    }
    finish(state, log, read);
}

void readerOverMemory(benchmark::State& state, std::size_t rounds) {
    const tLog& log = logOf(rounds);
    std::size_t read = 0;
    for (auto _ : state) {
        tStatusReader reader;
        reader.openMemory(log.bytes.data(), log.bytes.size());
        read = readAll(reader);
    }
    finish(state, log, read);
}

// The peer: one in-memory stream reader over the whole log, a status read after the other.
void memoryObjectReaderLoop(benchmark::State& state, std::size_t rounds) {
    const tLog& log = logOf(rounds);
    std::size_t read = 0;
    for (auto _ : state) {
        nVELKAN100::tMemoryObjectReader reader(log.bytes.data(), log.bytes.size());
        nDRAVIK100::tStatus2 status;
        read = 0;
        std::int32_t streamStatus = 0;
        while (reader.remaining() != 0 && streamStatus == 0) {
            status.readExternal(reader, streamStatus);
            benchmark::DoNotOptimize(status.getCode());
            ++read;
        }
    }
    finish(state, log, read);
}

} // namespace

// Each log's three cases one after the other, named for bench/medianRatios.py: the reader over
// the file is <log>/braxen, its peers <log>/memory and <log>/memoryObjectReader.
int main(int argc, char** argv) {
    for (const std::size_t rounds : {std::size_t{250}, std::size_t{25000}}) {
        const std::string log = "log" + std::to_string(rounds * 4);
        benchmark::RegisterBenchmark((log + "/braxen").c_str(), readerOverFile, rounds)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((log + "/memory").c_str(), readerOverMemory, rounds)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((log + "/memoryObjectReader").c_str(), memoryObjectReaderLoop,
                                     rounds)
            ->Unit(benchmark::kMillisecond);
    }
    return nBENCHSUPPORT::runRegisteredBenchmarks(argc, argv);
}
