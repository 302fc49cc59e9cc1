// Prints an inspected stream as an indented text tree with the offset of every item, or as
// JSON with the same content; with a catalogue, each item's message too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "braxen/format/catalog.h"
#include "inspectorLibrary.h"
#include "inspectorNode.h"
#include "inspectorScanner.h"

namespace nBRAXENINSPECT {

// What the library made of a top-level item.
struct tVerdict {
    enum class tState : std::uint8_t {
        kNotRead, // not given to the library (a null object, a class the inspector does not know)
        kMatches, // read, and its getters hold what the stream holds
        kDiffers, // read, but it holds something else (`difference`)
        kRefused, // the library's reader failed with `status`
    };
    tState state = tState::kNotRead;
    std::int32_t status = 0;
    std::string difference;
    tMessage message; // what the formatter made of it, with a catalogue
};

struct tReport {
    std::size_t size = 0;
    tForm form = tForm::kObjects;
    std::vector<tNode> items;
    std::vector<tVerdict> verdicts; // one per item
    bool failed = false;
    std::size_t errorOffset = 0;
    std::string errorMessage;
    std::size_t findings = 0;
    bool walk = false; // generic descriptions were to be walked
    // The words of the messages (null for none), and the language tag asked for.
    const nBRAXENFORMAT100::tLanguage* messages = nullptr;
    std::string askedLanguage;
};

void renderText(const tReport& report, std::string& out);
void renderJson(const tReport& report, std::string& out);

} // namespace nBRAXENINSPECT
