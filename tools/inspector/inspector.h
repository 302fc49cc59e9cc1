// braxen-inspect: shows what an object stream holds. It reads the bytes as a sequence of
// framed objects or as one status in DRAVIK's form, prints each item with its offset, reads
// every object of a known class through the library too and reports where the library holds
// something else than the bytes, and on request walks generic descriptions as a message
// formatter would, and with a message catalogue adds the message of each status and
// description. The executable's main only passes its arguments and streams to run().
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "braxen/format/catalog.h"

namespace nBRAXENINSPECT {

// Exit statuses.
inline constexpr int kExitDecoded = 0;     // the stream was decoded and nothing was flagged
inline constexpr int kExitBadStream = 1;   // decoding stopped at an offset
inline constexpr int kExitUsage = 2;       // bad arguments, or the input could not be read
inline constexpr int kExitFindings = 3;    // decoded, but an item is marked with "!"
inline constexpr int kExitWriteFailed = 4; // the report could not be written

enum class tInputForm : std::uint8_t { kAuto, kObjects, kStatuses };

struct tOptions {
    bool json = false;
    bool jsonLines = false;    // --jsonl: a JSON document per item, a line each
    bool messagesOnly = false; // --messages: the message of each item, nothing else
    bool follow = false;       // --follow: at the end, wait for more
    bool walk = false;
    bool help = false;
    bool version = false;
    tInputForm form = tInputForm::kAuto;
    std::string path;        // empty or "-" for standard input
    std::string catalogPath; // --catalog: the message catalogue, empty for no messages
    std::string language;    // --lang: the tag of the messages' language
    // The words the messages are formatted in: set by run() from the catalogue; null for no
    // messages.
    const nBRAXENFORMAT100::tLanguage* messages = nullptr;
    // Takes the plain twin of every fast path: writes every node through the general writers,
    // none in one piece, makes every node anew rather than from what the items before left,
    // and compares what the library read through its tree, never directly.
    // The output is the same, which the tests check; no option sets it.
    bool plainWriters = false;
};

// The text of --help.
const char* usageText() noexcept;

// The text of --version: the version of the library it runs with, and the build tag of the
// build it comes from.
std::string versionText();

// Parses the arguments after the program name; answers false with a message on an error.
bool parseArguments(std::span<const char* const> arguments, tOptions& options, std::string& error);

// Inspects a stream in memory, item by item as from any input: the report goes to `out`, a
// line for a decoding error or for findings to `err`. Answers the exit status.
int inspect(std::span<const std::uint8_t> bytes, const tOptions& options, std::string& out,
            std::string& err);

// The whole program: arguments (without the program name), input, report. The input (the file,
// or standard input in binary mode) is read a piece at a time; with `stream` the report is
// written to it as it is made, `out` holding only what is not written yet, else it all
// collects in `out`.
int run(std::span<const char* const> arguments, std::string& out, std::string& err,
        std::FILE* stream = nullptr);

} // namespace nBRAXENINSPECT
