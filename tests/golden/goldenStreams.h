// The golden object streams: one object of every registered class of the library and a
// tStatus2 carrying a description, each built the same way on every platform. The library
// must write each one byte for byte as the file checked in under tests/data, and read each
// file back into an object equal to the one built here. writeGoldenStreams regenerates the
// files; the golden test compares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "velkan/velkanStream.h"

namespace nGOLDEN {

using tBytes = std::vector<std::uint8_t>;

struct tGoldenStream {
    // The file's name in tests/data.
    const char* file;
    // Builds the object and writes it with `writer` as the library streams it (a registered
    // class through writeObject, the status through its own writeExternal).
    void (*write)(nVELKAN100::iObjectWriter& writer, std::int32_t& status);
    // Reads one object with `reader` and compares it with the one `write` builds: answers ""
    // when they are equal, else what differs (or why reading failed).
    std::string (*readAndCompare)(nVELKAN100::iObjectReader& reader, std::int32_t& status);
};

// Every golden stream, in a fixed order.
const std::vector<tGoldenStream>& goldenStreams();

// The stream `golden.write` produces, and the writer's status.
tBytes writeGolden(const tGoldenStream& golden, std::int32_t& status);

} // namespace nGOLDEN
