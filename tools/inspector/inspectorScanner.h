// Decodes the bytes of an object stream into the inspector's tree, with the offset of every
// item: VELKAN's encoding (docs/object-stream.md), the layouts of the library's classes and
// DRAVIK's status form. It refuses what VELKAN's reader refuses, at the offset where the
// reader would stop, and bounds every count by the bytes that remain before it allocates,
// so that any input ends in a tree or an error, in time and memory proportional to its size.
// The body of a class whose layout it does not know is kept as raw bytes and skipped by its
// frame's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "inspectorNode.h"

namespace nBRAXENINSPECT {

// How the stream's bytes are to be read: a sequence of framed objects (what writeObject
// writes), or a sequence of statuses in DRAVIK's stream form (what tStatus2::writeExternal
// writes, as the status library sends statuses to another process).
enum class tForm : std::uint8_t { kObjects, kStatuses };

struct tScan {
    std::vector<tNode> items; // the objects, or the statuses
    bool failed = false;
    bool lastItemPartial = false; // decoding stopped inside the last item
    std::size_t errorOffset = 0;
    std::string errorMessage;
};

// Scans `bytes`, which begin at offset `base` of the stream and with item number `firstIndex`:
// offsets, item numbers and messages are those of the whole stream.
tScan scanStream(std::span<const std::uint8_t> bytes, tForm form, std::size_t base = 0,
                 std::size_t firstIndex = 0);

} // namespace nBRAXENINSPECT
