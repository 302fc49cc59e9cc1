// The library's side of the inspector: reads an object (or a status) through the library
// itself, with VELKAN's reader creating each object by its registered class name, then
// builds the inspector's tree from the objects' getters, in the same shape as the stream
// scanner's tree, so that the two can be compared item by item. With a walk it also walks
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
    bool read = false;       // the library read the item; `tree` shows what it holds
    std::int32_t status = 0; // the reader's status
    tNode tree;
    tMessage message;
};

// Reads one framed object (the bytes of its frame) with readObject; `label` is the label of
// the stream's node for it. With `messages`, a description also gets its message.
tLibraryView readObjectThroughLibrary(std::span<const std::uint8_t> frame, tLabel label, bool walk,
                                      const nBRAXENFORMAT100::tLanguage* messages);
// Reads a status in DRAVIK's form with tStatus2::readExternal; with `messages`, it gets its
// message.
tLibraryView readStatusThroughLibrary(std::span<const std::uint8_t> bytes, tLabel label, bool walk,
                                      const nBRAXENFORMAT100::tLanguage* messages);

// Where the library's tree first differs from the stream's, as a sentence; empty when the
// two hold the same items (offsets and notes aside).
std::string firstDifference(const tNode& stream, const tNode& library);

// Moves the walks of the library's tree onto the stream's tree, wherever the two have an
// object of the same class at the same place.
void transferWalks(tNode& stream, tNode& library);

} // namespace nBRAXENINSPECT
