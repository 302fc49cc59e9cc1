// Reading and formatting statuses through the C interface, beside the same through the C++
// interface, in one run: a stream of the example driver's four statuses, 256 times over, in
// memory, read one status at a time and each formatted into text in the example catalogue's
// English words. Cases: readFormat/braxen, through the C interface (braxen_reader_next and
// braxen_format_status into a reused buffer), and its peer readFormat/cplusplus, through the
// C++ interface (tStatusReader and formatStatus into a reused std::string); the counter is the time
// per status. Before timing, the bench checks that both make the same text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "benchSupport.h"
#include "braxen/c/braxen.h"
#include "braxen/format/catalog.h"
#include "braxen/format/formatter.h"
#include "braxen/format/statusReader.h"

extern "C" {
#include "exampleStatuses.h"
}

namespace {

constexpr int kRepeats = 256;
constexpr std::uint32_t kLines[EXAMPLE_STATUS_COUNT] = {37, 41, 45, 49};

// The example's statuses, kRepeats times over, written through the C layer.
const std::string& stream() {
    static const std::string bytes = [] {
        std::string out;
        braxen_status* statuses[EXAMPLE_STATUS_COUNT];
        braxen_writer* writer = nullptr;
        if (example_make_statuses(kLines, statuses) != 0 || braxen_writer_new(&writer) != 0) {
            std::abort();
        }
        for (int r = 0; r < kRepeats; ++r) {
            for (braxen_status* status : statuses) {
                braxen_writer_write(writer, status);
            }
        }
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        braxen_writer_data(writer, &data, &size);
        out.assign(reinterpret_cast<const char*>(data), size);
        braxen_writer_free(writer);
        example_free_statuses(statuses);
        return out;
    }();
    return bytes;
}

const char* catalogPath() {
    const char* path = std::getenv("BRAXEN_BENCH_CATALOG");
    return path != nullptr ? path : "examples/roundtrip/catalog.json";
}

// All the text of the stream, through C++ (or the byte count alone, when `keep` is null).
std::size_t readFormatCpp(const nBRAXENFORMAT100::tLanguage& language, std::string& text,
                          std::string* keep) {
    nBRAXENFORMAT100::tStatusReader reader;
    reader.openMemory(stream().data(), stream().size());
    std::size_t bytes = 0;
    while (reader.next() == nBRAXENFORMAT100::tReadResult::kItem) {
        text.clear();
        nBRAXENFORMAT100::formatStatus(reader.status(), language, text);
        bytes += text.size();
        if (keep != nullptr) {
            *keep += text;
        }
    }
    return bytes;
}

std::size_t readFormatC(braxen_language* language, char* buffer, std::size_t capacity,
                        std::string* keep) {
    braxen_reader* reader = nullptr;
    braxen_reader_open_memory(stream().data(), stream().size(), &reader);
    braxen_status* status = nullptr;
    braxen_reader_status(reader, &status);
    std::int32_t result = 0;
    std::size_t bytes = 0;
    while (braxen_reader_next(reader, &result) == 0 && result == BRAXEN_READ_ITEM) {
        std::size_t size = 0;
        braxen_format_status(language, status, buffer, capacity, &size);
        bytes += size;
        if (keep != nullptr) {
            keep->append(buffer, size);
        }
    }
    braxen_reader_free(reader);
    return bytes;
}

struct tFixture {
    nBRAXENFORMAT100::tCatalog cppCatalog;
    braxen_catalog* cCatalog = nullptr;
    braxen_language* cLanguage = nullptr;

    tFixture() {
        std::string error;
        if (cppCatalog.loadFile(catalogPath(), error) != 0 || braxen_catalog_new(&cCatalog) != 0 ||
            braxen_catalog_load_file(cCatalog, catalogPath(), std::strlen(catalogPath())) != 0 ||
            braxen_language_new(cCatalog, "en", 2, &cLanguage) != 0) {
            std::fprintf(stderr, "cInterfaceBench: cannot load %s (set BRAXEN_BENCH_CATALOG)\n",
                         catalogPath());
            std::exit(1);
        }
    }
};

tFixture& fixture() {
    static tFixture shared;
    return shared;
}

void readFormatCppCase(benchmark::State& state) {
    const nBRAXENFORMAT100::tLanguage language = fixture().cppCatalog.language("en");
    std::string text;
    for (auto _ : state) {
        benchmark::DoNotOptimize(readFormatCpp(language, text, nullptr));
    }
    state.counters["time/status"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kRepeats * EXAMPLE_STATUS_COUNT,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void readFormatCCase(benchmark::State& state) {
    char buffer[4096];
    for (auto _ : state) {
        benchmark::DoNotOptimize(readFormatC(fixture().cLanguage, buffer, sizeof buffer, nullptr));
    }
    state.counters["time/status"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kRepeats * EXAMPLE_STATUS_COUNT,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(readFormatCppCase)->Name("readFormat/cplusplus");
BENCHMARK(readFormatCCase)->Name("readFormat/braxen");

} // namespace

int main(int argc, char** argv) {
    std::string viaCpp;
    std::string viaC;
    std::string text;
    char buffer[4096];
    readFormatCpp(fixture().cppCatalog.language("en"), text, &viaCpp);
    readFormatC(fixture().cLanguage, buffer, sizeof buffer, &viaC);
    if (viaCpp != viaC || viaC.empty()) {
        std::fprintf(stderr, "cInterfaceBench: the C and C++ texts differ\n");
        return 1;
    }
    return nBENCHSUPPORT::runRegisteredBenchmarks(argc, argv);
}
