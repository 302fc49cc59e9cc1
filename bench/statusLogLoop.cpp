// The peer of braxen-inspect in bench/inspectorBench.py: the loop a consumer writes over the
// library to show a log of statuses, reading the whole file into memory, then each status with
// tStatus2::readExternal from one in-memory stream reader and its message with formatStatus
// into one reused string, written to standard output.
//
//   statusLogLoop FILE [CATALOG [LANG]]
#include <cstdio>
#include <string>
#include <vector>

#include "braxen/format/catalog.h"
#include "braxen/format/formatter.h"
#include "dravik/dravikStatus.h"
#include "velkan/velkanStream.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: statusLogLoop FILE [CATALOG [LANG]]\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "statusLogLoop: cannot open %s\n", argv[1]);
        return 2;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) != 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(file);

    nBRAXENFORMAT100::tCatalog catalog;
    std::string error;
    if (argc > 2 && catalog.loadFile(argv[2], error) != 0) {
        std::fprintf(stderr, "statusLogLoop: %s\n", error.c_str());
        return 2;
    }
    const nBRAXENFORMAT100::tLanguage language = catalog.language(argc > 3 ? argv[3] : "");

    nVELKAN100::tMemoryObjectReader reader(bytes.data(), bytes.size());
    nDRAVIK100::tStatus2 status;
    std::string text;
    std::int32_t streamStatus = 0;
    while (reader.remaining() != 0) {
        status.readExternal(reader, streamStatus);
        if (streamStatus < 0) {
            std::fprintf(stderr, "statusLogLoop: malformed at offset %zu\n", reader.position());
            return 1;
        }
        text.clear();
        nBRAXENFORMAT100::formatStatus(status, language, text);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 4;
}
