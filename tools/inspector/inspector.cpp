/*
 * Turns the command line of braxen-inspect and the bytes of one stream into a report, an error
 * text and an exit status. run parses the arguments, answers help and version, loads the catalogue
 * and the input, then hands the bytes to inspect. There the scanner splits the stream into items,
 * the library reads the items it can decode a second time, and the two results are compared.
 * Differences, refusals and mismatched walk steps add up in one findings count, which decides the
 * exit status unless the scan itself failed. Output and error text are appended to strings of the
 * caller, so nothing here writes to the console.
 */
#include "inspector.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "braxen/versions.h"
#include "inspectorBuildTag.h"
#include "inspectorLibrary.h"
#include "inspectorRender.h"
#include "inspectorScanner.h"

namespace nBRAXENINSPECT {
namespace {

constexpr const char* kUsage = R"(NAME
    braxen-inspect - show what an object stream holds

SYNOPSIS
    braxen-inspect [--json] [--walk] [--as FORM] [--catalog FILE [--lang TAG]] [FILE]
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
        Print the same content as one JSON document.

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
        (00 or 01) and the bytes read as objects that are not all null, otherwise
        statuses.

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
    0   the stream was decoded and nothing is marked "!"
    1   the stream is malformed: decoding stopped, and the message gives the offset
        where it stopped and what was being read there
    2   bad arguments, or the input could not be read
    3   the stream was decoded, but a line is marked "!" (the library could not read
        an object or holds something else, or a control element does not match its
        values)

EXAMPLES
    roundtrip_writer --out statuses.bin
    braxen-inspect statuses.bin
    braxen-inspect --walk --json < statuses.bin
)";

// True for a scan without items too, which scanInForm relies on for empty input. Looks at the
// top-level items and not at their children.
bool allNull(const tScan& scan) {
    for (const tNode& item : scan.items) {
        if (item.kind != tKind::kNull) {
            return false;
        }
    }
    return true;
}

// Sets chosen on every path, since the caller needs it to read the items the same way later. A
// form the user named is final: if it fails, the other one is not tried.
tScan scanInForm(std::span<const std::uint8_t> bytes, tInputForm form, tForm& chosen) {
    if (form != tInputForm::kAuto) {
        chosen = form == tInputForm::kStatuses ? tForm::kStatuses : tForm::kObjects;
        return scanStream(bytes, chosen);
    }
    // An object starts with marker 0 or 1, so a first byte of, say, 2 settles for statuses without
    // trying objects.
    if (!bytes.empty() && bytes[0] > 1) {
        chosen = tForm::kStatuses;
        return scanStream(bytes, chosen);
    }
    // With a first byte of 0 or 1 both forms are possible. Objects win if they read to the end and
    // at least one is not null; a run of nulls may just as well be a status with zero bytes, so
    // that reading gets its chance first.
    tScan objects = scanStream(bytes, tForm::kObjects);
    if (!objects.failed && !allNull(objects)) {
        chosen = tForm::kObjects;
        return objects;
    }
    if (!bytes.empty()) {
        tScan status = scanStream(bytes, tForm::kStatuses);
        if (!status.failed) {
            chosen = tForm::kStatuses;
            return status;
        }
    }
    // Reached by empty input, by bytes that fail in both forms, and by nulls that do not read as
    // statuses. The error offset and message reported are then those of the objects scan.
    chosen = tForm::kObjects;
    return objects;
}

// Counts the walk steps with a mismatch text in this item and everything nested in it. A walk that
// failed as a whole adds nothing for its own object, but its children are still counted.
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
    // The match is exact and case-sensitive, with "status" as a second spelling of "statuses". An
    // unknown word leaves form as it was.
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

// Has the library read the item from its own bytes alone, then compares the tree it yields with
// the scanned one. Changes item: the walk steps made during the library read are handed over to
// it, so countMismatches has to run after this.
tVerdict libraryVerdict(std::span<const std::uint8_t> bytes, tNode& item, tForm form, bool walk,
                        const nBRAXENFORMAT100::tLanguage* messages) {
    tVerdict verdict;
    tLibraryView view;
    if (form == tForm::kStatuses) {
        view = readStatusThroughLibrary(bytes.subspan(item.offset, item.size),
                                        {item.name, item.index}, walk, messages);
    } else if (item.kind == tKind::kObject && item.object->known) {
        view = readObjectThroughLibrary(bytes.subspan(item.offset, item.size),
                                        {item.name, item.index}, walk, messages);
    } else {
        // Null objects and objects of classes the scanner does not know have nothing to compare,
        // so the verdict keeps its initial state.
        return verdict;
    }
    // Copied before the check below, so that a refused item still carries its status and message.
    verdict.status = view.status;
    verdict.message = std::move(view.message);
    if (!view.read) {
        verdict.state = tVerdict::tState::kRefused;
        return verdict;
    }
    verdict.difference = firstDifference(item, view.tree);
    verdict.state =
        verdict.difference.empty() ? tVerdict::tState::kMatches : tVerdict::tState::kDiffers;
    // The scan is never told about walking; the flag goes to the library read alone. The steps
    // therefore sit in view.tree, which ends with this function. A refused item returns earlier
    // and gets none.
    transferWalks(item, view.tree);
    return verdict;
}

} // namespace

const char* usageText() noexcept {
    return kUsage;
}

// Two lines: the version comes from a library call at run time, the build tag is fixed when this
// file is compiled.
std::string versionText() {
    std::int32_t status = 0;
    char version[16];
    nBRAXEN100::getCurrentVersion(status).toString(version);
    return std::string("braxen-inspect ") + version + "\nbuild tag: " + BRAXEN_INSPECT_BUILD_TAG +
           "\n";
}

// Expects error to be empty on entry, because a filled error is what ends the loop. On false,
// options may already hold the arguments before the bad one. A repeated option overwrites the
// earlier value, while a second input path is an error.
bool parseArguments(std::span<const char* const> arguments, tOptions& options, std::string& error) {
    bool optionsEnded = false;
    bool havePath = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // A null pointer counts as an empty argument. That ends up as the input path, which
        // readInput takes as standard input.
        const std::string_view argument = arguments[i] != nullptr ? arguments[i] : "";
        // An option with a value, given as "--name VALUE" or "--name=VALUE".
        std::string_view value;
        // Returns true when the argument is this option, even if its value is missing, so callers
        // have to look at error as well. "--as objects" moves i on by one, "--as=objects" does
        // not, and "--asx" returns false and ends as an unknown option.
        const auto withValue = [&](std::string_view name, const char* what) {
            if (optionsEnded || !argument.starts_with(name)) {
                return false;
            }
            if (argument.size() == name.size()) {
                if (i + 1 == arguments.size() || arguments[i + 1] == nullptr) {
                    error = std::string(name) + " needs " + what;
                    return true;
                }
                // Whatever follows is taken as the value, even if it looks like an option:
                // "--catalog --json" names a file "--json".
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
            // From here on each argument is an input path, so a file whose name starts with "-"
            // can be given.
            optionsEnded = true;
        } else if (!optionsEnded && argument == "--json") {
            options.json = true;
        } else if (!optionsEnded && argument == "--walk") {
            options.walk = true;
        } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            options.help = true;
        } else if (!optionsEnded && argument == "--version") {
            options.version = true;
        } else if (withValue("--as", "a form: auto, objects or statuses")) {
            // Without this check parseForm would replace the message about the missing value with
            // one about an unknown form ''.
            if (error.empty()) {
                parseForm(value, options.form, error);
            }
        } else if (withValue("--catalog", "a catalogue file")) {
            options.catalogPath = value;
        } else if (withValue("--lang", "a language tag")) {
            options.language = value;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            // A lone "-" is too short to get here and becomes the input path.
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
    // Checked after the loop so that the two options may come in either order.
    if (!options.language.empty() && options.catalogPath.empty()) {
        error = "--lang needs --catalog";
        return false;
    }
    return true;
}

// Replaces the content of bytes. After a read error it returns false but leaves what was read so
// far in bytes.
bool readInput(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
    const bool standardInput = path.empty() || path == "-";
    std::FILE* file = stdin;
    if (standardInput) {
#if defined(_WIN32)
        // In text mode Windows would turn CR LF into LF and stop at byte 0x1A, which would shift
        // offsets and cut the stream short.
        _setmode(_fileno(stdin), _O_BINARY);
#endif
    } else {
        file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            error = "cannot open '" + path + "': " + std::strerror(errno);
            return false;
        }
    }
    bytes.clear();
    std::uint8_t chunk[65536];
    std::size_t got;
    // A short count does not end the loop, a count of 0 does. That happens at the end of the input
    // and on an error alike, hence the ferror call below.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) != 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // Has to be asked before fclose, after which the stream may no longer be used.
    const bool failed = std::ferror(file) != 0;
    if (!standardInput) {
        std::fclose(file);
    }
    if (failed) {
        error = "cannot read " + (standardInput ? std::string("standard input") : "'" + path + "'");
        return false;
    }
    return true;
}

int inspect(std::span<const std::uint8_t> bytes, const tOptions& options, std::string& out,
            std::string& err) {
    tReport report;
    report.size = bytes.size();
    report.walk = options.walk;
    report.messages = options.messages;
    report.askedLanguage = options.language;
    tScan scan = scanInForm(bytes, options.form, report.form);
    report.failed = scan.failed;
    report.errorOffset = scan.errorOffset;
    report.errorMessage = std::move(scan.errorMessage);
    report.items = std::move(scan.items);
    // verdicts[i] belongs to items[i]. Sizing the vector up front also gives items that are
    // skipped below an initial verdict.
    report.verdicts.resize(report.items.size());
    for (std::size_t i = 0; i < report.items.size(); ++i) {
        // The scan stopped inside the last item, so its bytes are incomplete and the library is
        // not asked about them.
        if (scan.lastItemPartial && i + 1 == report.items.size()) {
            break;
        }
        tVerdict& verdict = report.verdicts[i] =
            libraryVerdict(bytes, report.items[i], report.form, options.walk, options.messages);
        // An item adds at most one finding here, plus one for each mismatched step below: one that
        // differs and has two such steps adds 3.
        if (verdict.state == tVerdict::tState::kDiffers ||
            verdict.state == tVerdict::tState::kRefused) {
            ++report.findings;
        }
        report.findings += countMismatches(report.items[i]);
    }

    // Rendered before the failure check, so the items decoded ahead of an error are still shown.
    if (options.json) {
        renderJson(report, out);
    } else {
        renderText(report, out);
    }
    // A malformed stream outranks findings: with both, the exit status is kExitBadStream and the
    // findings count is not written to err.
    if (report.failed) {
        err += "braxen-inspect: error at offset " + std::to_string(report.errorOffset) + ": " +
               report.errorMessage + "\n";
        return kExitBadStream;
    }
    if (report.findings != 0) {
        err += "braxen-inspect: " + std::to_string(report.findings) +
               (report.findings == 1 ? " finding" : " findings") + " (marked \"!\")\n";
        return kExitFindings;
    }
    return kExitDecoded;
}

// All arguments are parsed before any is acted on, so "--help --bogus" is a usage error. With both
// help and version given, help wins.
int run(std::span<const char* const> arguments, std::string& out, std::string& err) {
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
    // Declared at this level because options.messages points to language until inspect returns.
    nBRAXENFORMAT100::tCatalog catalog;
    nBRAXENFORMAT100::tLanguage language;
    if (!options.catalogPath.empty()) {
        // A negative result means failure, with the reason in error. The catalogue is loaded
        // before the input, so a bad one is reported without waiting for standard input.
        if (catalog.loadFile(options.catalogPath.c_str(), error) < 0) {
            err += "braxen-inspect: " + error + "\n";
            return kExitUsage;
        }
        language = catalog.language(options.language);
        options.messages = &language;
    }
    std::vector<std::uint8_t> bytes;
    if (!readInput(options.path, bytes, error)) {
        err += "braxen-inspect: " + error + "\n";
        return kExitUsage;
    }
    return inspect(bytes, options, out, err);
}

} // namespace nBRAXENINSPECT
