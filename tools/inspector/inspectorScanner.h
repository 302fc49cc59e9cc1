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
#include <memory>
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
    bool ranOut = false;          // it failed only because the stream's bytes stop
    std::size_t errorOffset = 0;
    std::string errorMessage;
};

// A node the scanner is inside, for the path in its error messages.
struct tScanSegment {
    tLabel label;
    const std::string* className;
};

// What the nodes of scanned items leave behind for the nodes of the items after them: their
// vectors of children, texts and objects' records, emptied and kept with their capacity, so
// that a log of like items is scanned with next to no allocation. It keeps a bounded amount;
// the rest is freed.
class tNodeStore {
public:
    // Takes what the nodes hold and empties `nodes`, whose own vector is kept too.
    void recycle(std::vector<tNode>& nodes);

    // Give what is kept to an empty vector, string or pointer without storage of its own:
    // emptied, with the capacity it had. Nothing is given when nothing is kept.
    void takeChildren(std::vector<tNode>& into);
    void takeText(std::string& into);
    void takeObject(std::unique_ptr<tObjectInfo>& into);

    // The scanner's path, kept for its capacity.
    std::vector<tScanSegment> path;

private:
    void keepText(std::string& text);
    void keepObject(std::unique_ptr<tObjectInfo>& object);

    // The first `_kept...` of each are kept; the rest are empty, slots to keep more in, so that
    // keeping and taking only swap.
    std::vector<std::vector<tNode>> _children;
    std::vector<std::string> _texts;
    std::vector<std::unique_ptr<tObjectInfo>> _objects;
    std::size_t _keptChildren = 0;
    std::size_t _keptTexts = 0;
    std::size_t _keptObjects = 0;
};

// Scans `bytes`, which begin at offset `base` of the stream and with item number `firstIndex`:
// offsets, item numbers and messages are those of the whole stream. With a store, the nodes
// are made from what it holds.
tScan scanStream(std::span<const std::uint8_t> bytes, tForm form, std::size_t base = 0,
                 std::size_t firstIndex = 0, tNodeStore* store = nullptr);

} // namespace nBRAXENINSPECT
