// Writes the seed corpora of the fuzz targets from streams of real objects: for each class an
// empty and a filled instance (and the odd cases: a failed description, a NaN), framed for
// readObjectFuzzer and unframed for its readExternal target; statuses with and without a
// location and with a description of each class; texts for the tokenizer and the widening.
//
// Usage: fuzzSeedWriter <corpus folder>; each target's seeds go to a folder named after it,
// and the dictionary of class names to braxen.dict in the corpus folder.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "braxenTestSupport/sampleObjects.h"
#include "braxenTestSupport/streamClasses.h"
#include "dravik/dravikStatus.h"
#include "keel/keelTesting.h"
#include "velkan/velkanStream.h"

using namespace nBRAXENFUZZ;
namespace fs = std::filesystem;

namespace {

fs::path gCorpus;
int gWritten = 0;
bool gFailed = false;
// Every framed object and every status written, for the inspector's seeds.
std::string gObjects;
std::string gStatuses;

void writeSeed(const std::string& target, const std::string& name, const void* bytes,
               std::size_t size) {
    const fs::path folder = gCorpus / target;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    if (!out) {
        std::fprintf(stderr, "cannot write %s/%s\n", target.c_str(), name.c_str());
        gFailed = true;
    }
    ++gWritten;
}

void writeSeed(const std::string& target, const std::string& name,
               const nVELKAN100::tMemoryObjectWriter& writer, std::int32_t status) {
    if (status < 0) {
        std::fprintf(stderr, "writing seed %s/%s failed: %d\n", target.c_str(), name.c_str(),
                     status);
        gFailed = true;
        return;
    }
    writeSeed(target, name, writer.data(), writer.size());
}

// The object framed (readObjectFuzzer), its fields alone (its readExternal target), and a
// status that carries it as its description (statusFuzzer).
template <class T> void writeObjectSeeds(const std::string& variant, const T& object) {
    const std::string name = std::string(kStreamClassName<T>) + "-" + variant;
    {
        nVELKAN100::tMemoryObjectWriter writer;
        std::int32_t status = 0;
        writer.writeObject(&object, status);
        writeSeed("readObjectFuzzer", name, writer, status);
        gObjects.append(reinterpret_cast<const char*>(writer.data()), writer.size());
    }
    {
        nVELKAN100::tMemoryObjectWriter writer;
        std::int32_t status = 0;
        object.writeExternal(writer, status);
        writeSeed(std::string("readExternalFuzzer_") + kStreamClassName<T>, variant, writer,
                  status);
    }
    if constexpr (std::is_base_of_v<nDRAVIK100::iStatus2Description, T>) {
        nDRAVIK100::tStatus2 status2;
        status2._allocateImplementationObject(-50352, "braxenu", "source/seed.cpp", 42, &object);
        nVELKAN100::tMemoryObjectWriter writer;
        std::int32_t status = 0;
        status2.writeExternal(writer, status);
        writeSeed("statusFuzzer", "with-" + name, writer, status);
        gStatuses.append(reinterpret_cast<const char*>(writer.data()), writer.size());
    }
}

template <class T> void writeClassSeeds() {
    T* empty = newInstance<T>();
    T* filled = newFilled<T>();
    writeObjectSeeds("empty", *empty);
    writeObjectSeeds("filled", *filled);
    destroy(empty);
    destroy(filled);
}

// A description whose internal status recorded an allocation failure, with its location.
template <class T> void writeFailedSeed() {
    T* failed = newInstance<T>();
    keelRunFailingAt(1, [&] { fill(*failed); });
    if (failed->isValid() != 0) {
        std::fprintf(stderr, "the failed %s seed did not fail\n", kStreamClassName<T>);
        gFailed = true;
    }
    writeObjectSeeds("failed", *failed);
    destroy(failed);
}

// libFuzzer's dictionary: each registered class name, bare and as the start of an object frame
// (marker, name length, name), and the markers.
void writeDictionary() {
    std::ofstream out(gCorpus / "braxen.dict", std::ios::trunc);
    const auto quoted = [](std::string_view bytes) {
        std::string text = "\"";
        for (unsigned char c : bytes) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') ? std::string(1, char(c))
                                                                     : std::string(escaped);
        }
        return text + "\"";
    };
    tStreamClasses::anyOf([&]<class T>() {
        const std::string name = T::___myClassImplementation.getName();
        std::string frame = "\x01";
        const std::uint32_t length = static_cast<std::uint32_t>(name.size());
        for (int i = 0; i < 4; ++i) {
            frame += static_cast<char>((length >> (8 * i)) & 0xFF);
        }
        out << quoted(name) << "\n" << quoted(frame + name) << "\n";
        return false;
    });
    out << quoted(std::string_view("\x00", 1)) << "\n" << quoted("\x01") << "\n";
    if (!out) {
        std::fprintf(stderr, "cannot write the dictionary\n");
        gFailed = true;
    }
}

void writeStatusSeeds() {
    const auto write = [](const char* name, const nDRAVIK100::tStatus2& status2) {
        nVELKAN100::tMemoryObjectWriter writer;
        std::int32_t status = 0;
        status2.writeExternal(writer, status);
        writeSeed("statusFuzzer", name, writer, status);
    };
    nDRAVIK100::tStatus2 success;
    write("success", success);
    nDRAVIK100::tStatus2 located;
    located._allocateImplementationObject(-50352, "braxenu", "source/seed.cpp", 7, nullptr);
    write("error-with-location", located);
    nDRAVIK100::tStatus2 warning;
    warning._allocateImplementationObject(3, "", "", 0, nullptr);
    write("warning-empty-location", warning);
}

// braxen-inspect's input: a byte that chooses the form (0 auto, 1 objects, 2 statuses), JSON
// (4) and the formatter's walk (8), then the stream.
void writeInspectorSeeds() {
    const auto write = [](const char* name, std::uint8_t choice, const std::string& stream) {
        const std::string input = std::string(1, static_cast<char>(choice)) + stream;
        writeSeed("inspectorFuzzer", name, input.data(), input.size());
    };
    write("objects-auto", 0, gObjects);
    write("objects-walk", 1 | 8, gObjects);
    write("objects-json", 1 | 4, gObjects);
    write("statuses-auto", 0, gStatuses);
    write("statuses-json", 2 | 4, gStatuses);
}

// The sequence reader's input: a byte that chooses the form (bit 0 objects) and a cap (bit 1),
// four bytes that seed the chunk sizes, then the stream.
void writeStatusReaderSeeds() {
    const auto write = [](const char* name, std::uint8_t choice, const std::string& stream) {
        const std::string input =
            std::string(1, static_cast<char>(choice)) + "\x2a\x17\x05\x63" + stream;
        writeSeed("statusReaderFuzzer", name, input.data(), input.size());
    };
    write("statuses", 0, gStatuses);
    write("statuses-capped", 2, gStatuses);
    write("statuses-cut", 0, gStatuses.substr(0, gStatuses.size() - 3));
    write("objects", 1, gObjects);
}

void writeTextSeeds() {
    constexpr std::string_view texts[] = {
        "a  b\tc",
        "\"quoted text\" x",
        "\"\" x",
        "\"abc\"def",
        "ab\"cd",
        "open \"quote without end",
        " \t\n\v\f\r",
        "",
        "one\ntwo\r\nthree \"four five\"six",
    };
    int i = 0;
    for (std::string_view text : texts) {
        writeSeed("tokenizerFuzzer", "text-" + std::to_string(i++), text.data(), text.size());
    }
    constexpr std::string_view narrow[] = {
        std::string_view("A\xE9\0B", 4),
        "line one\nline two\n\n",
        "",
        "\x7F\x80\xFF plain",
    };
    i = 0;
    for (std::string_view text : narrow) {
        writeSeed("narrowToWideFuzzer", "bytes-" + std::to_string(i++), text.data(), text.size());
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    gCorpus = argv[1];

    tStreamClasses::anyOf([]<class T>() {
        writeClassSeeds<T>();
        return false;
    });
    writeFailedSeed<tGenericStatusDescription>();
    writeFailedSeed<tGenericStatusDescriptionWithF64>();
    writeFailedSeed<tConflictingAttributesStatusDescription>();
    {
        tGenericStatusDescriptionWithF64 withNaN;
        withNaN.setAttributeAndCorrespondingValue(1, std::numeric_limits<double>::quiet_NaN());
        writeObjectSeeds("nan", withNaN);
        auto nan = nBRAXEN100::tClassAccess::make<tVariantF64>();
        nan.initialize(-std::numeric_limits<double>::quiet_NaN());
        writeObjectSeeds("nan", nan);
        tConflictingAttributesStatusDescription conflictingNaN;
        conflictingNaN.set(2, std::numeric_limits<double>::signaling_NaN());
        writeObjectSeeds("nan", conflictingNaN);
    }
    {
        const std::uint8_t nullObject = 0;
        writeSeed("readObjectFuzzer", "null", &nullObject, 1);
    }
    writeStatusSeeds();
    writeTextSeeds();
    writeInspectorSeeds();
    writeStatusReaderSeeds();
    writeDictionary();

    std::printf("%d seeds written to %s\n", gWritten, gCorpus.c_str());
    return gFailed ? 1 : 0;
}
