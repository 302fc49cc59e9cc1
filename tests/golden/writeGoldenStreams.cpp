// Regenerates the golden object streams: writeGoldenStreams <directory> writes each one into
// <directory>/<file>. Run it from a Linux build against tests/data,
//   cmake --build build/default --target writeGoldenStreams
//   build/default/bin/writeGoldenStreams tests/data
// then look at the differences and check them in with the change that made them.
#include <cstdio>
#include <fstream>
#include <string>

#include "goldenStreams.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    for (const nGOLDEN::tGoldenStream& golden : nGOLDEN::goldenStreams()) {
        std::int32_t status = 0;
        const nGOLDEN::tBytes bytes = nGOLDEN::writeGolden(golden, status);
        if (status < 0) {
            std::fprintf(stderr, "%s: writing failed with status %d\n", golden.file,
                         static_cast<int>(status));
            return 1;
        }
        const std::string path = directory + "/" + golden.file;
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        if (!file.flush()) {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            return 1;
        }
        std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
    }
    return 0;
}
