#include "inspector.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <thread>

#include <sys/stat.h>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "braxen/format/formatter.h"
#include "braxen/format/statusReader.h"
#include "braxen/versions.h"
#include "inspectorBuildTag.h"
#include "inspectorLibrary.h"
#include "inspectorRender.h"
#include "inspectorScanner.h"
#include "keel/keelMemory.h"

namespace nBRAXENINSPECT {
namespace {

constexpr const char* kUsage = R"(NAME
    braxen-inspect - show what an object stream holds

SYNOPSIS
    braxen-inspect [--json | --jsonl | --messages] [--walk] [--as FORM]
                   [--catalog FILE [--lang TAG]] [--follow] [FILE]
    braxen-inspect --help
    braxen-inspect --version

DESCRIPTION
    Reads an object stream of the VELKAN object broker from FILE, or from standard
    input when FILE is absent or "-", and prints it as a tree with the byte offset of
    every item: each object's registered class name and its fields by name in stream
    order, with counts and values. Control elements are shown as {usage, data type,
    count} with the names of their codes, GUIDs as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX},
    wide strings as UTF-8 in double quotes with control characters escaped (\t, \n,
    \u001B, a lone surrogate as \uD800), statuses with the name of their code where it
    is one of the library's, with component, file and line.

    The input is read a piece at a time and each item is printed as soon as it is
    read, so that the first lines of a long log appear at once and the memory the
    inspector holds does not grow with the number of items.

    Objects of the library's classes are decoded field by field:
        nBRAXEN100::tGenericStatusDescription
        nBRAXEN100::tGenericStatusDescriptionWithF64
        nBRAXEN100::tConflictingAttributesStatusDescription
        nBRAXEN100::tDeviceGUIDStatusDescription
        nBRAXEN100::tVariantAttributeData<i32>, <u32>, <u64>, <f64>, <_STL::wstring>
    The body of any other class is shown as raw bytes and skipped by its frame's length.

    Every object of these classes, and every status, is also read through the library
    itself, each object created by its class name as any reading process would, and
    what its getters give is compared with the bytes. A line "library: ..." under each
    item says what the library made of it; where it fails to read the item or holds
    something else, the line is marked "!".

OPTIONS
    --json
        Print the same content as one JSON document, written as it goes.

    --jsonl
        Print one JSON document a line: one per item, with its offset and size,
        and a last one with the error when decoding stops.

    --messages
        Print only the message of every status (or description) as the
        formatting library makes it, one after the other: the log view. With
        --catalog, in the catalogue's words.

    --follow
        At the end of the input, wait for more, as a log that is being written
        grows, until interrupted.

    --walk
        Walk the control elements of every generic description as a message formatter
        does, one read position per value vector, never past a vector's end, and show
        the values each element takes. An element that needs more values than its
        vector has left, a data type that takes no vector, a count that its data type
        does not allow, and values that no element takes are marked "!".

    --as FORM, --as=FORM
        How to read the bytes. "objects": objects one after the other, as writeObject
        writes them. "statuses": statuses one after the other, as tStatus2::writeExternal
        writes them (code, location flag, and with a location the component, file, line
        and description object), the way the status library sends statuses to another
        process. "auto" (the default): objects when the first byte is an object marker
        (00 or 01) and the first 64 KiB read as objects that are not all null,
        otherwise statuses; an empty input is no statuses.

    --catalog FILE, --catalog=FILE
        Load the message catalogue FILE (JSON) and add the message of every status,
        and of every description read as an object, under the item, as the
        formatting library makes it in the catalogue's words.

    --lang TAG, --lang=TAG
        The language of the messages, e.g. "de-AT": the catalogue's table for the tag,
        else for the tag without its last part, else "en". Needs --catalog.

    -h, --help
        Print this text.

    --version
        Print the version of the braxenu library it runs with and the build tag of the
        build it comes from.

EXIT STATUS
    0   the stream was decoded and nothing is marked "!" (an empty input too), or
        the reader of the output went away (a closed pipe: the run ends quietly)
    1   the stream is malformed: decoding stopped, and the message gives the offset
        where it stopped and what was being read there (also when items before it
        have findings)
    2   bad arguments, the input could not be read, or no memory
    3   the stream was decoded, but a line is marked "!" (the library could not read
        an object or holds something else, or a control element does not match its
        values)
    4   the report could not be written (a full disk, a closed descriptor)

EXAMPLES
    roundtrip_writer --out statuses.bin
    braxen-inspect statuses.bin
    braxen-inspect --walk --json < statuses.bin
    braxen-inspect --messages --catalog catalog.json --follow driver.log
    braxen-inspect --jsonl driver.log | jq .offset
)";

// The usage lists the decoded description classes in the order people read them, not in the
// order of the library's table; each class of the table must be among them.
#define BRAXEN_DESCRIPTION_CLASS(tClassName, shortName)                                            \
    static_assert(std::string_view(kUsage).find("\n        nBRAXEN100::" #tClassName "\n") !=      \
                      std::string_view::npos,                                                      \
                  "the usage does not list " #tClassName);
#include "_descriptionClasses.def.h"

bool allNull(const tScan& scan) {
    for (const tNode& item : scan.items) {
        if (item.kind != tKind::kNull) {
            return false;
        }
    }
    return true;
}

// Whether a scan of the first bytes of an input failed for a reason of its own, not only
// because the bytes were cut where the first read ended.
bool failedForReal(const tScan& scan, bool cut) {
    return scan.failed && !(cut && scan.ranOut);
}

// The form of an input from its first bytes (all of it, when `cut` is false): objects when the
// first byte is an object marker and the bytes read as objects that are not all null, else
// statuses when they read as statuses, else objects.
tForm chooseForm(std::span<const std::uint8_t> first, bool cut, tInputForm form) {
    if (form != tInputForm::kAuto) {
        return form == tInputForm::kStatuses ? tForm::kStatuses : tForm::kObjects;
    }
    if (!first.empty() && first[0] > 1) {
        return tForm::kStatuses;
    }
    const tScan objects = scanStream(first, tForm::kObjects);
    if (!failedForReal(objects, cut) && !allNull(objects)) {
        return tForm::kObjects;
    }
    if (!first.empty() && !failedForReal(scanStream(first, tForm::kStatuses), cut)) {
        return tForm::kStatuses;
    }
    return tForm::kObjects;
}

std::size_t countMismatches(const tNode& node) {
    std::size_t count = 0;
    if (node.kind == tKind::kObject && node.object->walked && !node.object->walkOfFailed) {
        for (const tWalkStep& step : node.object->walk) {
            count += step.mismatch.empty() ? 0 : 1;
        }
    }
    for (const tNode& child : node.children) {
        count += countMismatches(child);
    }
    return count;
}

// The form --as names; an error for any other word.
void parseForm(std::string_view value, tInputForm& form, std::string& error) {
    if (value == "auto") {
        form = tInputForm::kAuto;
    } else if (value == "objects") {
        form = tInputForm::kObjects;
    } else if (value == "statuses" || value == "status") {
        form = tInputForm::kStatuses;
    } else {
        error = "unknown form '" + std::string(value) + "' (auto, objects or statuses)";
    }
}

// What the library makes of one top-level item, from the item's own bytes.
tVerdict libraryVerdict(std::span<const std::uint8_t> bytes, tNode& item, tForm form,
                        const tOptions& options) {
    tVerdict verdict;
    const tLibraryRead how{options.walk, options.messages, options.plainWriters};
    tLibraryView view;
    if (form == tForm::kStatuses) {
        view = readStatusThroughLibrary(bytes, item, how);
    } else if (item.kind == tKind::kObject && item.object->known) {
        view = readObjectThroughLibrary(bytes, item, how);
    } else {
        return verdict;
    }
    verdict.status = view.status;
    verdict.message = std::move(view.message);
    if (!view.read) {
        verdict.state = tVerdict::tState::kRefused;
        return verdict;
    }
    verdict.difference = std::move(view.difference);
    verdict.state =
        verdict.difference.empty() ? tVerdict::tState::kMatches : tVerdict::tState::kDiffers;
    return verdict;
}

} // namespace

const char* usageText() noexcept {
    return kUsage;
}

std::string versionText() {
    std::int32_t status = 0;
    char version[16];
    nBRAXEN100::getCurrentVersion(status).toString(version);
    return std::string("braxen-inspect ") + version + "\nbuild tag: " + BRAXEN_INSPECT_BUILD_TAG +
           "\n";
}

bool parseArguments(std::span<const char* const> arguments, tOptions& options, std::string& error) {
    bool optionsEnded = false;
    bool havePath = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i] != nullptr ? arguments[i] : "";
        // An option with a value, given as "--name VALUE" or "--name=VALUE".
        std::string_view value;
        const auto withValue = [&](std::string_view name, const char* what) {
            if (optionsEnded || !argument.starts_with(name)) {
                return false;
            }
            if (argument.size() == name.size()) {
                if (i + 1 == arguments.size() || arguments[i + 1] == nullptr) {
                    error = std::string(name) + " needs " + what;
                    return true;
                }
                value = arguments[++i];
                return true;
            }
            if (argument[name.size()] != '=') {
                return false;
            }
            value = argument.substr(name.size() + 1);
            return true;
        };
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument == "--json") {
            options.json = true;
        } else if (!optionsEnded && argument == "--walk") {
            options.walk = true;
        } else if (!optionsEnded && argument == "--jsonl") {
            options.jsonLines = true;
        } else if (!optionsEnded && argument == "--messages") {
            options.messagesOnly = true;
        } else if (!optionsEnded && argument == "--follow") {
            options.follow = true;
        } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            options.help = true;
        } else if (!optionsEnded && argument == "--version") {
            options.version = true;
        } else if (withValue("--as", "a form: auto, objects or statuses")) {
            if (error.empty()) {
                parseForm(value, options.form, error);
            }
        } else if (withValue("--catalog", "a catalogue file")) {
            options.catalogPath = value;
        } else if (withValue("--lang", "a language tag")) {
            options.language = value;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            error = "unknown option '" + std::string(argument) + "'";
            return false;
        } else if (havePath) {
            error =
                "more than one input: '" + options.path + "' and '" + std::string(argument) + "'";
            return false;
        } else {
            options.path = argument;
            havePath = true;
        }
        if (!error.empty()) {
            return false;
        }
    }
    if (!options.language.empty() && options.catalogPath.empty()) {
        error = "--lang needs --catalog";
        return false;
    }
    if (int(options.json) + int(options.jsonLines) + int(options.messagesOnly) > 1) {
        error = "--json, --jsonl and --messages exclude each other";
        return false;
    }
    return true;
}

namespace {

// The bytes read ahead to choose the form, at most.
constexpr std::size_t kFirstBytes = std::size_t{64} << 10;
// Output collected beyond this is written out at once.
constexpr std::size_t kWriteAt = std::size_t{32} << 10;

// An input read in pieces from a descriptor, its first bytes read ahead and handed over first;
// or bytes in memory.
struct tInput {
    std::span<const std::uint8_t> memory;
    bool inMemory = false;
    int descriptor = -1;
    std::vector<std::uint8_t> first;
    std::size_t firstTaken = 0;
    bool ended = false; // the first bytes are all there is for now
    std::string name;   // for messages: "'path'" or "standard input"

    std::ptrdiff_t readSome(std::uint8_t* buffer, std::size_t size) {
        for (;;) {
#if defined(_WIN32)
            const int got = _read(descriptor, buffer,
                                  static_cast<unsigned>(size < (1u << 30) ? size : (1u << 30)));
#else
            const ssize_t got = ::read(descriptor, buffer, size);
#endif
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return got;
        }
    }

    // Reads ahead up to kFirstBytes, or to the end of what is there; false when reading failed.
    bool readFirst() {
        if (inMemory) {
            const std::size_t count = std::min(memory.size(), kFirstBytes);
            first.assign(memory.begin(), memory.begin() + static_cast<std::ptrdiff_t>(count));
            ended = count == memory.size();
            return true;
        }
        first.resize(kFirstBytes);
        std::size_t have = 0;
        while (have < first.size()) {
            const std::ptrdiff_t got = readSome(first.data() + have, first.size() - have);
            if (got < 0) {
                return false;
            }
            if (got == 0) {
                ended = true;
                break;
            }
            have += static_cast<std::size_t>(got);
        }
        first.resize(have);
        return true;
    }

    static std::ptrdiff_t read(void* context, std::uint8_t* buffer, std::size_t size) noexcept {
        auto& input = *static_cast<tInput*>(context);
        if (input.firstTaken < input.first.size()) {
            const std::size_t count = std::min(size, input.first.size() - input.firstTaken);
            std::memcpy(buffer, input.first.data() + input.firstTaken, count);
            input.firstTaken += count;
            return static_cast<std::ptrdiff_t>(count);
        }
        return input.readSome(buffer, size);
    }
};

// Where the report goes: collected in `out`, and with a stream written out as it grows.
struct tSink {
    std::string& out;
    std::FILE* stream = nullptr;
    bool failed = false;     // a write failed (failed and not pipeClosed: an error)
    bool pipeClosed = false; // the reader of a pipe went away
    int error = 0;

    // Writes out what collected when there is much of it, or with `now` whatever there is.
    // Answers false once writing has failed.
    bool write(bool now) {
        if (stream == nullptr || failed) {
            return !failed;
        }
        if (out.empty() || (!now && out.size() < kWriteAt)) {
            return true;
        }
        errno = 0;
        const bool wrote = std::fwrite(out.data(), 1, out.size(), stream) == out.size() &&
                           std::fflush(stream) == 0;
        out.clear();
        if (!wrote) {
            failed = true;
            error = errno;
            pipeClosed = error == EPIPE;
        }
        return wrote;
    }
};

bool outOfMemory(std::int32_t code) {
    return code == kKeelStatusOutOfMemory || code == nVELKAN100::kVelkanStatusOutOfMemory;
}

// The message of what the reader read, in messages mode: the status's, or the description's
// when objects are read; false without memory for it.
bool appendMessage(const nBRAXENFORMAT100::tStatusReader& reader, tForm form,
                   const nBRAXENFORMAT100::tLanguage& language, std::string& out) {
    if (form == tForm::kStatuses) {
        return nBRAXENFORMAT100::formatStatus(reader.status(), language, out) >= 0;
    }
    const nVELKAN100::iExternalizable* object = reader.object();
    if (object == nullptr) {
        out += "(a null object)\n";
        return true;
    }
    std::int32_t status = 0;
    const auto* description = static_cast<const nDRAVIK100::iStatus2Description*>(
        object->___CPPKRLDynamicCast(&nDRAVIK100::iStatus2Description::___classID));
    if (description == nullptr) {
        out += std::string("(an object of class ") + object->getClass(status).getName(status) +
               ", not a description)\n";
        return true;
    }
    return nBRAXENFORMAT100::formatDescription(description, language, out) >= 0;
}

class tInspection {
public:
    tInspection(tInput& input, const tOptions& options, tSink& sink, std::string& err)
        : _input(input), _options(options), _sink(sink), _err(err),
          _style(options.jsonLines ? tReportWriter::tStyle::kJsonLines
                 : options.json    ? tReportWriter::tStyle::kJson
                                   : tReportWriter::tStyle::kText) {}

    int run(std::size_t knownSize, bool sizeKnown) {
        if (!_input.readFirst()) {
            _err +=
                "braxen-inspect: cannot read " + _input.name + ": " + std::strerror(errno) + "\n";
            return kExitUsage;
        }
        _report.size = knownSize;
        _report.sizeKnown = sizeKnown;
        _report.walk = _options.walk;
        _report.messages = _options.messages;
        _report.askedLanguage = _options.language;
        _report.plainWriters = _options.plainWriters;
        _report.form = _input.first.empty() && _options.form == tInputForm::kAuto
                           ? tForm::kStatuses
                           : chooseForm(_input.first, !_input.ended, _options.form);
        _reader.setForm(_report.form == tForm::kStatuses ? nBRAXENFORMAT100::tItemForm::kStatuses
                                                         : nBRAXENFORMAT100::tItemForm::kObjects);
        _reader.setDecode(_options.messagesOnly);
        const std::int32_t opened =
            _input.inMemory ? _reader.openMemory(_input.memory.data(), _input.memory.size())
                            : _reader.openFunction(&tInput::read, &_input);
        if (opened != 0) {
            _err += "braxen-inspect: out of memory\n";
            return kExitUsage;
        }
        tReportWriter writer(_style, _report, _sink.out);
        _writer = &writer;
        if (!_options.messagesOnly) {
            writer.head();
        }
        const int exitStatus = readAll();
        _writer = nullptr;
        return exitStatus;
    }

private:
    int readAll() {
        for (;;) {
            const nBRAXENFORMAT100::tReadResult result = _reader.next();
            using nBRAXENFORMAT100::tReadResult;
            if (result == tReadResult::kItem || result == tReadResult::kUnreadable) {
                if (!item(result)) {
                    break;
                }
                if (!_sink.write(_reader.bytesBuffered() == 0)) {
                    return finish();
                }
                continue;
            }
            if ((result == tReadResult::kEnd || result == tReadResult::kIncomplete) &&
                _options.follow) {
                if (!_sink.write(true)) {
                    return finish();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            switch (result) {
            case tReadResult::kEnd:
                break;
            case tReadResult::kIncomplete:
            case tReadResult::kMalformed:
                tail();
                break;
            case tReadResult::kTooLarge:
                fail(_reader.offset(),
                     std::string(_report.form == tForm::kStatuses ? "a status" : "an object") +
                         " larger than the limit of " + std::to_string(_reader.maxItemSize()) +
                         " bytes");
                break;
            default:
                if (outOfMemory(_reader.error())) {
                    _err += "braxen-inspect: out of memory\n";
                } else {
                    _err += "braxen-inspect: cannot read " + _input.name + "\n";
                }
                _sink.write(true);
                return kExitUsage;
            }
            break;
        }
        if (!_report.sizeKnown) {
            _report.size = static_cast<std::size_t>(_reader.offset()) + _reader.bytesBuffered();
        }
        if (_report.failed && _options.messagesOnly) {
            _sink.out += "error at offset " + std::to_string(_report.errorOffset) + ": " +
                         _report.errorMessage + "\n";
        } else if (!_options.messagesOnly) {
            _writer->end();
        }
        _sink.write(true);
        return finish();
    }

    // One item the reader framed; false when decoding stops in it.
    bool item(nBRAXENFORMAT100::tReadResult result) {
        const std::span<const std::uint8_t> bytes(_reader.bytes(),
                                                  static_cast<std::size_t>(_reader.size()));
        const std::size_t offset = static_cast<std::size_t>(_reader.offset());
        if (_options.messagesOnly) {
            ++_count;
            if (result == nBRAXENFORMAT100::tReadResult::kUnreadable) {
                ++_report.findings;
                _sink.out += "! at offset " + std::to_string(offset) +
                             ": the library cannot read it: status " +
                             std::to_string(_reader.error()) + "\n";
                return true;
            }
            const nBRAXENFORMAT100::tLanguage none;
            const nBRAXENFORMAT100::tLanguage& language =
                _options.messages != nullptr ? *_options.messages : none;
            if (!appendMessage(_reader, _report.form, language, _sink.out)) {
                _sink.out +=
                    "! at offset " + std::to_string(offset) + ": no memory for the message\n";
                ++_report.findings;
            }
            return true;
        }
        return scanned(bytes, offset);
    }

    // Scans bytes at `offset` and reports their items; false when the scan stopped in them.
    bool scanned(std::span<const std::uint8_t> bytes, std::size_t offset) {
        tNodeStore* const store = _options.plainWriters ? nullptr : &_store;
        tScan scan = scanStream(bytes, _report.form, offset, _count, store);
        for (std::size_t i = 0; i < scan.items.size(); ++i) {
            tNode& node = scan.items[i];
            if (scan.lastItemPartial && i + 1 == scan.items.size()) {
                _writer->item(node, nullptr);
                break;
            }
            const std::span<const std::uint8_t> itemBytes =
                bytes.subspan(node.offset - offset, node.size);
            tVerdict verdict = libraryVerdict(itemBytes, node, _report.form, _options);
            if (verdict.state == tVerdict::tState::kDiffers ||
                verdict.state == tVerdict::tState::kRefused) {
                ++_report.findings;
            }
            // Only a walk finds mismatches.
            _report.findings += _options.walk ? countMismatches(node) : 0;
            _writer->item(node, &verdict);
            ++_count;
        }
        if (store != nullptr) {
            store->recycle(scan.items);
        }
        if (scan.failed) {
            fail(scan.errorOffset, std::move(scan.errorMessage));
            return false;
        }
        return true;
    }

    // The bytes the reader stopped in: the scanner says where and why.
    void tail() {
        const std::size_t offset = static_cast<std::size_t>(_reader.offset());
        const std::span<const std::uint8_t> bytes(_reader.bufferedBytes(), _reader.bytesBuffered());
        if (_options.messagesOnly) {
            tScan scan = scanStream(bytes, _report.form, offset, _count);
            fail(scan.failed ? scan.errorOffset : offset,
                 scan.failed
                     ? std::move(scan.errorMessage)
                     : "the library cannot read it: status " + std::to_string(_reader.error()));
            return;
        }
        if (scanned(bytes, offset)) {
            fail(offset, "the library cannot read it: status " + std::to_string(_reader.error()));
        }
    }

    void fail(std::size_t offset, std::string message) {
        _report.failed = true;
        _report.errorOffset = offset;
        _report.errorMessage = std::move(message);
    }

    int finish() {
        if (_sink.failed) {
            if (_sink.pipeClosed) {
                return kExitDecoded;
            }
            _err += std::string("braxen-inspect: cannot write the report: ") +
                    std::strerror(_sink.error) + "\n";
            return kExitWriteFailed;
        }
        if (_report.failed) {
            _err += "braxen-inspect: error at offset " + std::to_string(_report.errorOffset) +
                    ": " + _report.errorMessage + "\n";
            return kExitBadStream;
        }
        if (_report.findings != 0) {
            _err += "braxen-inspect: " + std::to_string(_report.findings) +
                    (_report.findings == 1 ? " finding" : " findings") + " (marked \"!\")\n";
            return kExitFindings;
        }
        return kExitDecoded;
    }

    tInput& _input;
    const tOptions& _options;
    tSink& _sink;
    std::string& _err;
    tReportWriter::tStyle _style;
    tReport _report;
    nBRAXENFORMAT100::tStatusReader _reader;
    tReportWriter* _writer = nullptr;
    std::size_t _count = 0; // top-level items reported
    tNodeStore _store;      // what the items reported leave for the next ones' nodes
};

} // namespace

namespace {

// The tool's one boundary for what the standard containers throw (and for text the formatting
// library could not make): memory that ran out ends the run with the usage exit and a line.
template <class Work> int guarded(std::string& err, Work&& work) noexcept {
    try {
        return work();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    try {
        err += "braxen-inspect: out of memory\n";
    } catch (...) {
    }
    return kExitUsage;
}

} // namespace

namespace {

int inspectUnguarded(std::span<const std::uint8_t> bytes, const tOptions& options, std::string& out,
                     std::string& err) {
    tInput input;
    input.memory = bytes;
    input.inMemory = true;
    input.name = "the input";
    tSink sink{out};
    return tInspection(input, options, sink, err).run(bytes.size(), true);
}

int runUnguarded(std::span<const char* const> arguments, std::string& out, std::string& err,
                 std::FILE* stream) {
    tOptions options;
    std::string error;
    if (!parseArguments(arguments, options, error)) {
        err += "braxen-inspect: " + error + "\nTry 'braxen-inspect --help'.\n";
        return kExitUsage;
    }
    if (options.help) {
        out += usageText();
        return kExitDecoded;
    }
    if (options.version) {
        out += versionText();
        return kExitDecoded;
    }
    nBRAXENFORMAT100::tCatalog catalog;
    nBRAXENFORMAT100::tLanguage language;
    if (!options.catalogPath.empty()) {
        if (catalog.loadFile(options.catalogPath.c_str(), error) < 0) {
            err += "braxen-inspect: " + error + "\n";
            return kExitUsage;
        }
        language = catalog.language(options.language);
        options.messages = &language;
    }
    tInput input;
    const bool standardInput = options.path.empty() || options.path == "-";
    std::FILE* file = nullptr;
    // Closed however the run ends, also when memory runs out in the middle of it.
    std::unique_ptr<std::FILE, decltype(&std::fclose)> closing(nullptr, &std::fclose);
    if (standardInput) {
#if defined(_WIN32)
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        input.descriptor = fileno(stdin);
        input.name = "standard input";
    } else {
        file = std::fopen(options.path.c_str(), "rb");
        if (file == nullptr) {
            err += "braxen-inspect: cannot open '" + options.path + "': " + std::strerror(errno) +
                   "\n";
            return kExitUsage;
        }
        closing.reset(file);
        input.descriptor = fileno(file);
        input.name = "'" + options.path + "'";
    }
    // A regular file's size is known before it is read, unless it is followed as it grows.
    std::size_t size = 0;
    bool sizeKnown = false;
#if defined(_WIN32)
    struct _stat64 about;
    if (_fstat64(input.descriptor, &about) == 0 && (about.st_mode & _S_IFREG) != 0) {
#else
    struct stat about;
    if (fstat(input.descriptor, &about) == 0 && S_ISREG(about.st_mode)) {
#endif
        size = static_cast<std::size_t>(about.st_size);
        sizeKnown = !options.follow;
    }
    tSink sink{out, stream};
    return tInspection(input, options, sink, err).run(size, sizeKnown);
}

} // namespace

int inspect(std::span<const std::uint8_t> bytes, const tOptions& options, std::string& out,
            std::string& err) {
    return guarded(err, [&] { return inspectUnguarded(bytes, options, out, err); });
}

int run(std::span<const char* const> arguments, std::string& out, std::string& err,
        std::FILE* stream) {
    return guarded(err, [&] { return runUnguarded(arguments, out, err, stream); });
}

} // namespace nBRAXENINSPECT
