// Prints an inspected stream as an indented text tree with the offset of every item, or as
// JSON with the same content; with a catalogue, each item's message too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
    // The stream's size, when known before it is read; else (sizeKnown false) the bytes read,
    // which the end of the report gives.
    std::size_t size = 0;
    bool sizeKnown = true;
    tForm form = tForm::kObjects;
    bool failed = false;
    std::size_t errorOffset = 0;
    std::string errorMessage;
    std::size_t findings = 0;
    bool walk = false; // generic descriptions were to be walked
    // The words of the messages (null for none), and the language tag asked for.
    const nBRAXENFORMAT100::tLanguage* messages = nullptr;
    std::string askedLanguage;
    // Every node through the general writers, none in one piece: the twin tests compare.
    bool plainWriters = false;
};

// Writes the report as the stream is read: the head, then each top-level item as soon as it is
// decoded (with what the library made of it, when it was given to the library), then the end,
// from the report's state at each call. Text and JSON are one document; JSON lines are one
// document a line, each item with its offset, and a line for an error.
class tReportWriter {
public:
    enum class tStyle : std::uint8_t { kText, kJson, kJsonLines };
    tReportWriter(tStyle style, const tReport& report, std::string& out);
    ~tReportWriter();
    tReportWriter(const tReportWriter&) = delete;
    tReportWriter& operator=(const tReportWriter&) = delete;

    void head();
    void item(const tNode& node, const tVerdict* verdict);
    void end();

private:
    struct tState;
    std::unique_ptr<tState> _state;
};

} // namespace nBRAXENINSPECT
