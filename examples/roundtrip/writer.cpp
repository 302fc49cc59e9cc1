// roundtrip_writer: plays a measurement driver. It raises its statuses, each carrying the
// description of what went wrong, and writes them one after the other to an object stream on
// standard output (or to the file given with --out FILE), the way the status library sends a
// status to another process.
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "driverStatuses.h"
#include "velkan/velkanStream.h"

using namespace nRoundtrip;

namespace {

int usage() {
    std::fprintf(stderr, "usage: roundtrip_writer [--out FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const char* outPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            outPath = argv[++i];
        } else {
            return usage();
        }
    }

    nVELKAN100::tMemoryObjectWriter writer;
    std::int32_t status = 0;
    for (const tDriverStatus& raised : kDriverStatuses) {
        nDRAVIK100::iStatus2Description* description = newDriverDescription(raised.kind, status);
        if (description == nullptr) {
            std::fprintf(stderr, "roundtrip_writer: no description (status %d)\n", status);
            return 1;
        }
        // The status takes its own copy of the description.
        nDRAVIK100::tStatus2 driverStatus;
        driverStatus._allocateImplementationObject(raised.code, kDriverComponent, __FILE__,
                                                   __LINE__, description);
        destroyByClass(description);
        driverStatus.writeExternal(writer, status);
    }
    if (status < 0) {
        std::fprintf(stderr, "roundtrip_writer: writing the stream failed (status %d)\n", status);
        return 1;
    }

    std::FILE* out = stdout;
    if (outPath != nullptr) {
        out = std::fopen(outPath, "wb");
        if (out == nullptr) {
            std::perror(outPath);
            return 1;
        }
    } else {
#if defined(_WIN32)
        _setmode(_fileno(stdout), _O_BINARY);
#endif
    }
    const bool written = std::fwrite(writer.data(), 1, writer.size(), out) == writer.size();
    const bool closed = outPath != nullptr ? std::fclose(out) == 0 : std::fflush(out) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "roundtrip_writer: cannot write the stream\n");
        return 1;
    }
    std::fprintf(stderr, "roundtrip_writer: %zu statuses, %zu bytes\n",
                 sizeof kDriverStatuses / sizeof kDriverStatuses[0], writer.size());
    return 0;
}
