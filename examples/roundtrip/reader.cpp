// roundtrip_reader: plays the component on the other side. It reads the statuses that
// roundtrip_writer sent (standard input, or the file given as argument), lets the object broker
// create each description by its class name, checks it against a copy built the same way, and
// prints the message the formatting library makes of it in the words of the driver's message
// catalogue (catalog.json beside the program, or --catalog FILE), in English or in the
// language --lang names. Exit code 0 when every status arrived as sent.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "braxen/descriptionCast.h"
#include "braxen/format/catalog.h"
#include "braxen/format/formatter.h"
#include "driverStatuses.h"
#include "velkan/velkanStream.h"

using namespace nROUNDTRIP;
using namespace nBRAXEN100;

namespace {

int usage() {
    std::fprintf(stderr, "usage: roundtrip_reader [--catalog FILE] [--lang TAG] [FILE]\n");
    return 2;
}

// catalog.json in the folder of the program.
std::string catalogBesideProgram(const char* program) {
    const std::string path = program != nullptr ? program : "";
    const std::size_t folderEnd = path.find_last_of("/\\");
    return (folderEnd == std::string::npos ? std::string() : path.substr(0, folderEnd + 1)) +
           "catalog.json";
}

std::vector<std::uint8_t> readAll(std::FILE* in) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, in)) != 0) {
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    return bytes;
}

// Whether `received` is a description of `kind` equal to `expected` (of that kind).
bool sameDescription(tDescriptionKind kind, const nDRAVIK100::iStatus2Description* received,
                     const nDRAVIK100::iStatus2Description* expected) {
    auto equal = [&]<class T>(const T*) {
        const T* a = descriptionCast<T>(received);
        const T* b = descriptionCast<T>(expected);
        return a != nullptr && b != nullptr && (*a == *b) == 1u;
    };
    switch (kind) {
    case tDescriptionKind::kGeneric:
        // Exactly the generic class: an F64 description would also answer for it.
        return descriptionCast<tGenericStatusDescriptionWithF64>(received) == nullptr &&
               equal(static_cast<const tGenericStatusDescription*>(nullptr));
    case tDescriptionKind::kGenericWithF64:
        return equal(static_cast<const tGenericStatusDescriptionWithF64*>(nullptr));
    case tDescriptionKind::kConflictingAttributes:
        return equal(static_cast<const tConflictingAttributesStatusDescription*>(nullptr));
    case tDescriptionKind::kDeviceGUID:
        return equal(static_cast<const tDeviceGUIDStatusDescription*>(nullptr));
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    std::string catalogPath = catalogBesideProgram(argv[0]);
    const char* languageTag = "en";
    const char* inPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--catalog") == 0 && i + 1 < argc) {
            catalogPath = argv[++i];
        } else if (std::strcmp(argv[i], "--lang") == 0 && i + 1 < argc) {
            languageTag = argv[++i];
        } else if (argv[i][0] == '-' || inPath != nullptr) {
            return usage();
        } else {
            inPath = argv[i];
        }
    }
    nBRAXENFORMAT100::tCatalog catalog;
    std::string error;
    if (catalog.loadFile(catalogPath.c_str(), error) < 0) {
        std::fprintf(stderr, "roundtrip_reader: %s\n", error.c_str());
        return 2;
    }
    const nBRAXENFORMAT100::tLanguage language = catalog.language(languageTag);

    std::FILE* in = stdin;
    if (inPath != nullptr) {
        in = std::fopen(inPath, "rb");
        if (in == nullptr) {
            std::perror(inPath);
            return 1;
        }
    } else {
#if defined(_WIN32)
        _setmode(_fileno(stdin), _O_BINARY);
#endif
    }
    const std::vector<std::uint8_t> bytes = readAll(in);
    if (in != stdin) {
        std::fclose(in);
    }

    nVELKAN100::tMemoryObjectReader reader(bytes.data(), bytes.size());
    std::int32_t status = 0;
    std::size_t count = 0;
    int mismatches = 0;
    std::string message;
    constexpr std::size_t kSent = sizeof kDriverStatuses / sizeof kDriverStatuses[0];
    while (status >= 0 && reader.remaining() != 0) {
        nDRAVIK100::tStatus2 received;
        received.readExternal(reader, status);
        if (status < 0) {
            break;
        }
        message.clear();
        if (nBRAXENFORMAT100::formatStatus(received, language, message) < 0) {
            std::fprintf(stderr, "roundtrip_reader: no memory for the message\n");
            return 1;
        }
        std::fwrite(message.data(), 1, message.size(), stdout);

        if (count < kSent) {
            const tDriverStatus& sent = kDriverStatuses[count];
            std::int32_t buildStatus = 0;
            nDRAVIK100::iStatus2Description* expected =
                newDriverDescription(sent.kind, buildStatus);
            const bool same = received.getCode() == sent.code &&
                              std::string(received.getComponent()) == kDriverComponent &&
                              sameDescription(sent.kind, received.getDescription(), expected);
            if (expected != nullptr) {
                destroyByClass(expected);
            }
            if (!same) {
                std::printf("  !! differs from what the driver sent\n");
                ++mismatches;
            }
        }
        ++count;
    }
    if (status < 0) {
        std::fprintf(stderr,
                     "roundtrip_reader: the stream is broken after %zu statuses (status %d)\n",
                     count, status);
        return 1;
    }
    if (count != kSent || mismatches != 0) {
        std::fprintf(stderr, "roundtrip_reader: %zu statuses read, %zu sent, %d differ\n", count,
                     kSent, mismatches);
        return 1;
    }
    std::fprintf(stderr, "roundtrip_reader: %zu statuses read, each equal to the one sent\n",
                 count);
    return 0;
}
