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

#include "braxen/raise.h"
#include "driverStatuses.h"
#include "keel/keelStatus.h"
#include "velkan/velkanStream.h"

using namespace nROUNDTRIP;
using nBRAXEN100::raise;

namespace {

constexpr std::size_t kStatusCount = sizeof kDriverStatuses / sizeof kDriverStatuses[0];

int usage() {
    std::fprintf(stderr, "usage: roundtrip_writer [--out FILE]\n");
    return 2;
}

// The driver's statuses in the order of kDriverStatuses, each raised from a line of its own,
// as a driver raises each where it meets the fault; each status keeps its own copy of the
// description. Answers 0, or the negative status of a part that a status could not keep.
std::int32_t raiseDriverStatuses(nDRAVIK100::tStatus2 (&statuses)[kStatusCount]) {
    std::int32_t lost = 0;
    nBRAXEN100::tGenericStatusDescription rate;
    describeSampleRateOutOfRange(rate);
    keelMergeStatus(lost, raise(statuses[0], kStatusValueOutOfRange, kDriverComponent, &rate));

    nBRAXEN100::tGenericStatusDescriptionWithF64 voltage;
    describeVoltageClipped(voltage);
    keelMergeStatus(lost, raise(statuses[1], kStatusVoltageClipped, kDriverComponent, &voltage));

    nBRAXEN100::tConflictingAttributesStatusDescription range;
    describeConflictingRange(range);
    keelMergeStatus(lost, raise(statuses[2], kStatusAttributesConflict, kDriverComponent, &range));

    nBRAXEN100::tDeviceGUIDStatusDescription device;
    describeMissingDevice(device);
    keelMergeStatus(lost, raise(statuses[3], kStatusDeviceNotFound, kDriverComponent, &device));
    return lost;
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

    nDRAVIK100::tStatus2 statuses[kStatusCount];
    std::int32_t status = raiseDriverStatuses(statuses);
    if (status < 0) {
        std::fprintf(stderr, "roundtrip_writer: a status lost a part (status %d)\n", status);
        return 1;
    }
    nVELKAN100::tMemoryObjectWriter writer;
    for (const nDRAVIK100::tStatus2& raised : statuses) {
        raised.writeExternal(writer, status);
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
    std::fprintf(stderr, "roundtrip_writer: %zu statuses, %zu bytes\n", kStatusCount,
                 writer.size());
    return 0;
}
