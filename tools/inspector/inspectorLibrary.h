// The library's side of the inspector: reads an object (or a status) through the library
// itself, with VELKAN's reader creating each object by its registered class name, and
// compares what the objects' getters give with the stream scanner's tree, item by item:
// directly, or through a tree built from the getters in the scanner's shape, which says where
// the two differ. With a walk it also walks
// each generic description's control elements as a message formatter would, and with a
// catalogue it formats the message of each status and description.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "braxen/format/catalog.h"
#include "inspectorNode.h"

namespace nBRAXENINSPECT {

// The message the formatting library makes of a status or a description.
struct tMessage {
    bool made = false;       // there is one: a catalogue was given and the item has a message
    std::int32_t status = 0; // the formatter's: 0, a warning, or an error (no text)
    std::string text;
};

struct tLibraryView {
    bool read = false;       // the library read the item, and it was compared with the stream's
    std::int32_t status = 0; // the reader's status
    std::string difference;  // where the library holds something else; empty when it does not
    tMessage message;
};

// What a reading through the library makes besides the comparison.
struct tLibraryRead {
    bool walk = false; // walk each generic description, the walks onto the stream's tree
    const nBRAXENFORMAT100::tLanguage* messages = nullptr; // the words of messages, or none
    // Compare through the library's tree always, never directly: the plain twin.
    bool plain = false;
};

// Reads one framed object (the bytes of its frame) with readObject and compares it with the
// stream's node for it. With messages, a description also gets its message.
tLibraryView readObjectThroughLibrary(std::span<const std::uint8_t> frame, tNode& stream,
                                      const tLibraryRead& how);
// Reads a status in DRAVIK's form with tStatus2::readExternal and compares it with the
// stream's node for it; with messages, it gets its message.
tLibraryView readStatusThroughLibrary(std::span<const std::uint8_t> bytes, tNode& stream,
                                      const tLibraryRead& how);

} // namespace nBRAXENINSPECT
