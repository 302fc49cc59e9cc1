// Formatting the example driver's four statuses and a generic status of 100 control elements
// with braxenformat, beside the same text built by hand with snprintf, in one run: ns per status,
// and per status the allocations through operator new (counted by this program) and through KEEL's
// allocator. The braxen cases walk the description and look every word up in the example's
// catalogue; the snprintf cases know the layout and the words and read the values straight from the
// vectors, the least a formatter can do. Cases are named <status>/braxen, <status>/braxen-fresh (a
// new std::string per status instead of one reused) and <status>/snprintf. Before timing, the bench
// checks that both produce the same text and fails otherwise.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "benchSupport.h"
#include "braxen/format/catalog.h"
#include "braxen/format/formatter.h"
#include "braxen/stl/string.h"
#include "braxen/stl/vector.h"
#include "braxen/tConflictingAttributesStatusDescription.h"
#include "braxen/tDeviceGUIDStatusDescription.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxen/tGenericStatusDescriptionWithF64.h"
#include "braxen/tVariantAttributeData.h"
#include "dravik/dravikStatus.h"
#include "keel/keelTesting.h"

namespace {

// Counts calls to the replaced operator new across the whole program. Relaxed order is enough: the
// cases only subtract one total from a later one, and no other data is published through the
// counter.
std::atomic<std::uint64_t> gNewCalls{0};

} // namespace

// Replaces the global operator new, so allocations of std::string and of the benchmark library
// count too, not only the formatter's. The default array forms forward to these functions and are
// therefore included.
void* operator new(std::size_t size) {
    gNewCalls.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory here, so an empty request
    // asks for one byte.
    if (void* block = std::malloc(size != 0 ? size : 1)) {
        return block;
    }
    throw std::bad_alloc();
}
// Goes to malloc directly, so each call counts once, and a failure reaches the caller as null
// instead of an exception.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    gNewCalls.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size != 0 ? size : 1);
}
// Blocks from both operator new forms come from malloc, so every replaced delete has to hand them
// to free.
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

using namespace nBRAXEN100;
using namespace nBRAXENFORMAT100;

// Lets the cases write usages as the plain numbers that key "usages" in kCatalog: usage(1002) is
// the element printed as "Minimum".
constexpr auto usage(std::int32_t value) {
    return static_cast<tUsageType>(value);
}

// The example's catalogue, as far as these statuses need it.
constexpr const char* kCatalog = R"({"languages": {"en": {
  "attributes": {"501": "Sampling Rate", "502": "Input Mode", "503": "Maximum Value",
                 "504": "Minimum Value", "505": "Physical Channel"},
  "values": {"502": {"601": "Differential", "602": "Referenced"}},
  "usages": {"43": "Attribute", "83": "Requested value", "1001": "Channel", "1002": "Minimum",
             "1003": "Maximum", "1004": "Device", "1005": "Suggestion",
             "1006": "Supported values", "1007": "Range"}}}})";

// Both statics are built on the first call, which sameTexts makes before anything is timed, so
// parsing the catalogue never falls into a measured loop. The catalogue is built before the
// language and destroyed after it. A catalogue that fails to load ends the program, as no case
// could run without its words.
const tLanguage& english() {
    static const tCatalog catalog = [] {
        tCatalog loaded;
        std::string error;
        if (loaded.loadText(kCatalog, "bench.json", error) != 0) {
            std::fprintf(stderr, "formatBench: %s\n", error.c_str());
            std::exit(1);
        }
        return loaded;
    }();
    static const tLanguage language = catalog.language("en");
    return language;
}

// The example's statuses, described as its driver describes them.
nDRAVIK100::tStatus2 raised(std::int32_t code, const nDRAVIK100::iStatus2Description& d) {
    nDRAVIK100::tStatus2 status;
    status._allocateImplementationObject(code, "exampleDriver", "examples/roundtrip/writer.cpp", 51,
                                         &d);
    return status;
}

// The order of the setters is part of the contract with bySnprintfSampleRate, which reads by
// position: the unsigned values land as 2500000, 100, 2000000 and the texts as channel, device,
// suggestion. Moving a setter changes those positions and the order of the printed lines.
nDRAVIK100::tStatus2 sampleRateStatus() {
    tGenericStatusDescription d;
    d.setAttributeAndCorrespondingValue(501, std::uint32_t{2500000});
    d.set(usage(1002), std::uint32_t{100});
    d.set(usage(1003), std::uint32_t{2000000});
    d.set(usage(1001), nSTL::wstring(u"devA/ch0\tdevA/ch1"));
    d.set(usage(1004), nSTL::string("devA"));
    d.setAttributeAndCorrespondingValue(502, std::int32_t{601});
    // The numbers are values of attribute 502, so the formatter prints them as words from that
    // attribute's table and in this order: 602, 601 becomes "Referenced, Differential".
    d.setWithEnumAttrValue(usage(1006), 502, nSTL::vector<std::int32_t>{602, 601});
    d.set(usage(1005), nSTL::wstring(u"Lower the sample rate,\nor read fewer channels."));
    return raised(-71010, d);
}

// The positive code makes this the one case whose text starts with "Warning"; the others are
// negative and start with "Error". The doubles line up as 12.5, 10, -10, 10, so the range is found
// at positions 2 and 3.
nDRAVIK100::tStatus2 voltageStatus() {
    tGenericStatusDescriptionWithF64 d;
    d.setAttributeAndCorrespondingValue(503, 12.5);
    d.set(usage(1003), 10.0);
    d.set(usage(1007), nSTL::vector<double>{-10.0, 10.0});
    d.set(usage(1001), nSTL::wstring(u"devA/ch3"));
    return raised(71020, d);
}

// The pairs keep the order of these calls, and bySnprintfConflict relies on it: pair 0 is the
// minimum, pair 1 the maximum, pair 2 the channel.
nDRAVIK100::tStatus2 conflictStatus() {
    tConflictingAttributesStatusDescription d;
    d.set(504, 5.0);
    d.set(503, -5.0);
    d.set(505, nSTL::wstring(u"devA/ch2"));
    return raised(-71030, d);
}

nDRAVIK100::tStatus2 deviceStatus() {
    const _GUID device{
        0x6B29FC40u, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};
    return raised(-71040, tDeviceGUIDStatusDescription(nVELKAN100::tGUID(device)));
}

// A generic description of many elements: 100 minimums and maximums, a value each.
constexpr std::uint32_t kManyElements = 100;

nDRAVIK100::tStatus2 manyElementsStatus() {
    tGenericStatusDescription d;
    for (std::uint32_t i = 0; i < kManyElements; ++i) {
        // Even positions are minimums and odd ones maximums, so the lines run "Minimum: 0",
        // "Maximum: 1000" and end with "Maximum: 99000".
        d.set(usage(i % 2 == 0 ? 1002 : 1003), i * 1000u);
    }
    return raised(-71010, d);
}

// --- by hand ---------------------------------------------------------------------------------

// ASCII text as it is (the example's text is ASCII).
const char* narrow(const nSTL::wstring& text, char (&buffer)[128]) {
    std::size_t i = 0;
    // Stops one short of the array so that the terminator fits: at most 127 characters are copied,
    // and longer text is cut there. Tabs and line breaks pass through unchanged.
    for (; i < text.size() && i + 1 < sizeof buffer; ++i) {
        buffer[i] = static_cast<char>(text[i]);
    }
    buffer[i] = '\0';
    return buffer;
}

// T has to be the class the status was described with, because the result of the cast is
// dereferenced at once.
template <class T> const T& described(const nDRAVIK100::tStatus2& status) {
    return *static_cast<const T*>(status.getDescription()->___CPPKRLDynamicCast(&T::___classID));
}

// The labels and the words for attributes and enumerated values are written into the format
// string, so a change to kCatalog or sampleRateStatus needs the same change here, or sameTexts
// stops the bench. Only the code, component, line, numbers and texts are read from the status.
int bySnprintfSampleRate(const nDRAVIK100::tStatus2& s, char* out, std::size_t size) {
    const auto& d = described<tGenericStatusDescription>(s);
    const auto& u32 = d.getU32Vector();
    const auto& texts = d.getWideStringVector();
    // One buffer per text, since all three must still hold their contents when snprintf reads its
    // arguments.
    char channel[128], device[128], suggestion[128];
    return std::snprintf(
        out, size,
        "Error %" PRId32 " from %s (writer.cpp:%" PRIu32 ")\n  Attribute: Sampling Rate\n"
        "  Requested value: %" PRIu32 "\n  Minimum: %" PRIu32 "\n  Maximum: %" PRIu32 "\n"
        "  Channel: \"%s\"\n  Device: \"%s\"\n  Attribute: Input Mode\n"
        "  Requested value: Differential\n  Supported values: Referenced, Differential\n"
        "  Suggestion: \"%s\"\n",
        s.getCode(), s.getComponent(), s.getLine(), u32[0], u32[1], u32[2],
        narrow(texts[0], channel), narrow(texts[1], device), narrow(texts[2], suggestion));
}

// %g drops trailing zeros, which gives "Requested value: 12.5", "Maximum: 10" and "Range: -10,
// 10".
int bySnprintfVoltage(const nDRAVIK100::tStatus2& s, char* out, std::size_t size) {
    const auto& d = described<tGenericStatusDescriptionWithF64>(s);
    const auto& f64 = d.getF64Vector();
    char channel[128];
    return std::snprintf(out, size,
                         "Warning %" PRId32 " from %s (writer.cpp:%" PRIu32 ")\n"
                         "  Attribute: Maximum Value\n  Requested value: %g\n  Maximum: %g\n"
                         "  Range: %g, %g\n  Channel: \"%s\"\n",
                         s.getCode(), s.getComponent(), s.getLine(), f64[0], f64[1], f64[2], f64[3],
                         narrow(d.getWideStringVector()[0], channel));
}

// Expects a variant that holds a double, as the first two pairs of conflictStatus do.
double doubleOf(const iVariantData* value) {
    return static_cast<const tVariantAttributeData<double>*>(
               value->___CPPKRLDynamicCast(&tVariantAttributeData<double>::___classID))
        ->getValue();
}

int bySnprintfConflict(const nDRAVIK100::tStatus2& s, char* out, std::size_t size) {
    const auto& pairs = described<tConflictingAttributesStatusDescription>(s).getAttributeData();
    const nSTL::wstring channel = static_cast<const tVariantAttributeData<nSTL::wstring>*>(
                                      pairs[2].second->___CPPKRLDynamicCast(
                                          &tVariantAttributeData<nSTL::wstring>::___classID))
                                      ->getValue();
    char text[128];
    return std::snprintf(out, size,
                         "Error %" PRId32 " from %s (writer.cpp:%" PRIu32 ")\n"
                         "  Conflicting attributes:\n    Minimum Value = %g\n"
                         "    Maximum Value = %g\n    Physical Channel = \"%s\"\n",
                         s.getCode(), s.getComponent(), s.getLine(), doubleOf(pairs[0].second),
                         doubleOf(pairs[1].second), narrow(channel, text));
}

// The first two bytes of Data4 form the fourth group and the other six the last, so the device
// prints as {6B29FC40-CA47-1067-B31D-00DD010662DA}.
int bySnprintfDevice(const nDRAVIK100::tStatus2& s, char* out, std::size_t size) {
    const _GUID& g = described<tDeviceGUIDStatusDescription>(s).getGUID().getValue();
    return std::snprintf(out, size,
                         "Error %" PRId32 " from %s (writer.cpp:%" PRIu32 ")\n"
                         "  Device: {%08" PRIX32 "-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}\n",
                         s.getCode(), s.getComponent(), s.getLine(), g.Data1, g.Data2, g.Data3,
                         g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                         g.Data4[6], g.Data4[7]);
}

int bySnprintfManyElements(const nDRAVIK100::tStatus2& s, char* out, std::size_t size) {
    const auto& d = described<tGenericStatusDescription>(s);
    const auto& u32 = d.getU32Vector();
    int length = std::snprintf(out, size, "Error %" PRId32 " from %s (writer.cpp:%" PRIu32 ")\n",
                               s.getCode(), s.getComponent(), s.getLine());
    for (std::size_t i = 0; i < u32.size(); ++i) {
        // Each line starts at the previous terminator and overwrites it, with the space left
        // shrinking by the same length. A line takes at most 17 characters here, so the hundred of
        // them stay well within the callers' 4096 bytes.
        length += std::snprintf(out + length, size - static_cast<std::size_t>(length),
                                "  %s: %" PRIu32 "\n", i % 2 == 0 ? "Minimum" : "Maximum", u32[i]);
    }
    return length;
}

using tBySnprintf = int (*)(const nDRAVIK100::tStatus2&, char*, std::size_t);

// Ties a status to the function that knows its layout; make and bySnprintf have to belong
// together, as the latter reads by fixed type and position.
struct tCase {
    const char* name;
    nDRAVIK100::tStatus2 (*make)();
    tBySnprintf bySnprintf;
};

// A row added here is both checked by sameTexts and registered under its name for the three kinds
// of benchmark.
const tCase kCases[] = {
    {"sampleRate", sampleRateStatus, bySnprintfSampleRate},
    {"voltageClipped", voltageStatus, bySnprintfVoltage},
    {"conflictingAttributes", conflictStatus, bySnprintfConflict},
    {"deviceGUID", deviceStatus, bySnprintfDevice},
    {"manyElements", manyElementsStatus, bySnprintfManyElements},
};

// Allocations per status, from both counters, over the timed loop.
class tAllocationCounters {
public:
    // Takes both totals at construction, so it has to be made after the status, the language and
    // any reused string, directly before the loop; otherwise their allocations would be charged to
    // the statuses.
    tAllocationCounters()
        : _new(gNewCalls.load(std::memory_order_relaxed)), _keel(keelAllocationCalls()) {}
    void report(benchmark::State& state) const {
        const auto perStatus = [&](std::uint64_t count) {
            // kAvgIterations divides by the number of iterations: 3000 calls over 1000 iterations
            // are reported as 3.
            return benchmark::Counter(static_cast<double>(count),
                                      benchmark::Counter::kAvgIterations);
        };
        // The right side of the assignment is evaluated first, so the allocation that may come
        // with adding the counter's name is not in the figure.
        state.counters["new/status"] = perStatus(gNewCalls.load(std::memory_order_relaxed) - _new);
        state.counters["keel/status"] = perStatus(keelAllocationCalls() - _keel);
    }

private:
    std::uint64_t _new;
    std::uint64_t _keel;
};

void formatBraxen(benchmark::State& state, const tCase& c) {
    const nDRAVIK100::tStatus2 status = c.make();
    const tLanguage& language = english();
    std::string text;
    const tAllocationCounters counters;
    for (auto _ : state) {
        // Formatting appends, so the text is emptied each time; clearing keeps the string's
        // capacity, and later iterations need not grow it again.
        text.clear();
        benchmark::DoNotOptimize(formatStatus(status, language, text));
        benchmark::DoNotOptimize(text.data());
    }
    counters.report(state);
}

void formatBraxenFresh(benchmark::State& state, const tCase& c) {
    const nDRAVIK100::tStatus2 status = c.make();
    const tLanguage& language = english();
    const tAllocationCounters counters;
    for (auto _ : state) {
        // Made inside the loop, so building, growing and freeing the string are part of the time
        // and of the allocation count.
        std::string text;
        benchmark::DoNotOptimize(formatStatus(status, language, text));
        benchmark::DoNotOptimize(text.data());
    }
    counters.report(state);
}

void formatSnprintf(benchmark::State& state, const tCase& c) {
    const nDRAVIK100::tStatus2 status = c.make();
    std::string text;
    char buffer[4096];
    const tAllocationCounters counters;
    for (auto _ : state) {
        const int length = c.bySnprintf(status, buffer, sizeof buffer);
        // Copies into a reused string so that this case, too, ends with its text in a std::string,
        // as formatBraxen does. The length from snprintf leaves out the terminator.
        text.assign(buffer, static_cast<std::size_t>(length));
        benchmark::DoNotOptimize(text.data());
    }
    counters.report(state);
}

// Both ways give the same text, or the figures compare nothing.
bool sameTexts() {
    bool same = true;
    for (const tCase& c : kCases) {
        const nDRAVIK100::tStatus2 status = c.make();
        std::string braxen;
        char buffer[4096];
        const int length = c.bySnprintf(status, buffer, sizeof buffer);
        // An error from the formatter counts as a difference as well. The loop goes on after one,
        // so a single run prints every case that differs.
        if (formatStatus(status, english(), braxen) != 0 ||
            braxen != std::string(buffer, static_cast<std::size_t>(length))) {
            std::fprintf(stderr, "formatBench: %s differs:\n%s---\n%s", c.name, braxen.c_str(),
                         buffer);
            same = false;
        }
    }
    return same;
}

} // namespace

int main(int argc, char** argv) {
    if (!sameTexts()) {
        return 1;
    }
    // Registration has to come before the run, which covers only what is registered by then.
    for (const tCase& c : kCases) {
        const std::string name = c.name;
        benchmark::RegisterBenchmark((name + "/braxen").c_str(), formatBraxen, c);
        benchmark::RegisterBenchmark((name + "/braxen-fresh").c_str(), formatBraxenFresh, c);
        benchmark::RegisterBenchmark((name + "/snprintf").c_str(), formatSnprintf, c);
    }
    return nBENCHSUPPORT::runRegisteredBenchmarks(argc, argv);
}
