/*
 * Writes a report into one output string as indented text, as a single JSON document or as one
 * JSON line per item. Two sets of writers share most names and are told apart by their first
 * parameter: a string or tJson for the plain ones, tPieces for those that gather bytes in a
 * buffer. tReportWriter::item picks the set, and a change to what one set prints needs the same
 * change in the other. Both end in the same string, so gathered pieces are flushed before a plain
 * writer appends. Calls go head, then item for each node, then end, since the JSON document stays
 * open in between.
 */
#include "inspectorRender.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>

#include "braxen/format/text.h"
#include "inspectorClasses.h"
#include "inspectorPieces.h"
#include "inspectorText.h"

namespace nBRAXENINSPECT {
namespace {

// --- text ------------------------------------------------------------------------------------

constexpr std::size_t kNoOffset = static_cast<std::size_t>(-1);

// The start of a line: the offset right-aligned in eight columns (more when it needs them),
// then two spaces and the indentation, written in one piece.
void lineStart(std::string& out, std::size_t offset, std::size_t depth) {
    // Digits fill the array from its end, so the number comes out in reading order without a
    // reversal; 24 places hold the 20 digits of the largest 64-bit offset. The do loop makes
    // offset 0 print as "0", while kNoOffset leaves count at 0 and the column blank.
    char digits[24];
    std::size_t count = 0;
    if (offset != kNoOffset) {
        do {
            digits[sizeof digits - 1 - count++] = static_cast<char>('0' + offset % 10);
            offset /= 10;
        } while (offset != 0);
    }
    // Offset 300 at depth 1 has count 3, so pad is 5 and indent 4: five spaces, "300", four
    // spaces. An offset of nine digits gets no padding and pushes the rest of its line one column
    // to the right.
    const std::size_t pad = count < 8 ? 8 - count : 0;
    const std::size_t indent = 2 + 2 * depth;
    const std::size_t at = out.size();
    // The resize fills the whole start with spaces, so only the digits remain to be copied over
    // them; with no offset the copy is of zero bytes.
    out.resize(at + pad + count + indent, ' ');
    std::memcpy(out.data() + at + pad, digits + sizeof digits - count, count);
}

// The content is taken as it is: a newline inside it would start a line without the offset column,
// which is why messageLines splits its text first.
void line(std::string& out, std::size_t offset, std::size_t depth, std::string_view content) {
    lineStart(out, offset, depth);
    out += content;
    out += '\n';
}

// A line outside the tree, without the offset column.
void plain(std::string& out, std::string_view text) {
    out += text;
    out += '\n';
}

// Dumps raw bytes sixteen to a row, in hexadecimal and as ASCII, each row under the offset of its
// own first byte. Twenty bytes at offset 100 give a row at 100 and one at 116.
void rawLines(std::string& out, const tNode& raw, std::size_t depth) {
    if (raw.text.empty()) {
        line(out, raw.offset, depth, "(no bytes)");
        return;
    }
    // The inner loop runs to sixteen even past the end of the bytes, so that a short last row is
    // still filled up and its ASCII part stays in the same column.
    for (std::size_t start = 0; start < raw.text.size(); start += 16) {
        std::string hex;
        std::string ascii;
        for (std::size_t i = start; i < start + 16; ++i) {
            if (i < raw.text.size()) {
                // Through unsigned char a byte such as 0xF0 prints as "F0"; as a signed char it
                // would be widened to a negative int and print more digits than the array holds.
                const auto byte = static_cast<unsigned char>(raw.text[i]);
                char two[4];
                std::snprintf(two, sizeof two, "%02X ", byte);
                hex += two;
                ascii += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
            } else {
                // Three spaces stand for one missing "XX " group. A last row of four bytes gets
                // twelve of them, 36 spaces in all, before the bar.
                hex += "   ";
            }
        }
        line(out, raw.offset + start, depth, hex + " |" + ascii + "|");
    }
}

// Joins the values a walk step took with commas. A value with a name is marked as an attribute,
// while one known by its index is printed bare.
std::string valuesText(const std::vector<tNode>& values) {
    std::string text;
    for (const tNode& value : values) {
        if (!text.empty()) {
            text += ", ";
        }
        if (value.name != nullptr) {
            text += "attribute ";
        }
        text += valueText(value);
    }
    return text;
}

// Names the positions a step took, both ends included: from 2 with three values gives "[2..4]"
// after the vector's name, and a single value gives "[2]". The step must have a vector, since a
// std::string cannot be built from a null pointer; walkLines asks for the range only for leftovers
// and for steps that have values.
std::string rangeText(const tWalkStep& step) {
    std::string text = step.vector;
    text += "[" + std::to_string(step.from);
    if (step.values.size() > 1) {
        text += ".." + std::to_string(step.from + step.values.size() - 1);
    }
    return text + "]";
}

// Prints one line per step in walk order, with a mismatch one level deeper and marked "! ". The
// lines have no offset, as a step is made from several places of the stream.
void walkLines(std::string& out, const tObjectInfo& info, std::size_t depth) {
    line(out, kNoOffset, depth, "walk of the control elements:");
    if (info.walkOfFailed) {
        line(out, kNoOffset, depth + 1,
             "note: the internal status is an error (isValid 0): a formatter does not walk "
             "this description, and mismatches are to be expected");
    }
    for (const tWalkStep& step : info.walk) {
        std::string text;
        if (step.element == tWalkStep::kLeftover) {
            text = "left over: " + rangeText(step) + ": " + valuesText(step.values);
        } else {
            // An element node is rebuilt from the step's usage, data type and count so that
            // valueText words it just as it words the control element in the tree.
            tNode element = makeNode(tKind::kElement, {nullptr, step.element});
            setElement(element, step.usage, step.dataType, step.count);
            text = "[" + std::to_string(step.element) + "] " + valueText(element) + " takes ";
            if (step.values.empty()) {
                text += "nothing";
            } else {
                text += rangeText(step) + ": " + valuesText(step.values);
            }
        }
        line(out, kNoOffset, depth + 1, text);
        if (!step.mismatch.empty()) {
            line(out, kNoOffset, depth + 2, "! " + step.mismatch);
        }
    }
}

// Prints a node, then its notes, its children and its walk, each one level deeper than the node.
// The title is used for a record only and is not handed on to the children, so the word "status"
// appears on the top record and not on nested ones.
void nodeLines(std::string& out, const tNode& node, std::size_t depth, bool walk,
               const char* title = nullptr) {
    switch (node.kind) {
    case tKind::kObject: {
        const tObjectInfo& info = *node.object;
        std::string text = labelText(node) + ": object " + classNameText(info.className);
        // A body offset of 0 means there is no body to place; the remark about an unknown layout
        // depends on it too, so an object without a body gets neither.
        if (info.bodyOffset != 0) {
            text += ", body of " + std::to_string(info.bodyLength) + " bytes at " +
                    std::to_string(info.bodyOffset);
        }
        if (!info.known && info.bodyOffset != 0) {
            text += " (layout unknown to the inspector: raw bytes)";
        }
        line(out, node.offset, depth, text);
        break;
    }
    case tKind::kRecord:
        lineStart(out, node.offset, depth);
        appendLabel(out, node);
        if (title != nullptr) {
            out += ": ";
            out += title;
        }
        out += '\n';
        break;
    case tKind::kRaw:
        // A raw node has no label line: its rows of bytes take the place of one, at the node's own
        // depth.
        rawLines(out, node, depth);
        break;
    default:
        lineStart(out, node.offset, depth);
        appendLabel(out, node);
        out += ": ";
        appendValueText(out, node);
        out += '\n';
        break;
    }
    for (const std::string& note : node.notes) {
        line(out, kNoOffset, depth + 1, "note: " + note);
    }
    for (const tNode& child : node.children) {
        nodeLines(out, child, depth + 1, walk);
    }
    // The walk follows the children because it refers back to them by position. When a walk was
    // asked for and a generic description was not walked, a line says so, so that the absence is
    // not taken for a walk without steps.
    if (node.kind == tKind::kObject && node.object->walked) {
        walkLines(out, *node.object, depth + 1);
    } else if (walk && node.kind == tKind::kObject &&
               isGeneric(classIdOf(node.object->className))) {
        line(out, kNoOffset, depth + 1,
             "walk of the control elements: none, the library did not read this description");
    }
}

// Wraps the code in a status node to get the wording valueText gives codes in the tree. The node's
// field is unsigned, so the code goes in sign-extended: -5 is stored as 0xFFFFFFFFFFFFFFFB, and
// signedValue reads it back as -5.
std::string statusWithName(std::int32_t status) {
    tNode code = makeNode(tKind::kStatusCode, {});
    code.a = static_cast<std::uint64_t>(static_cast<std::int64_t>(status));
    return valueText(code);
}

// Prints nothing when the library did not read the item. A difference or a refusal starts with "!
// ", as mismatches of a walk do, so that one search finds them all; a match has no such mark.
void verdictLine(std::string& out, const tVerdict& verdict, tForm form) {
    const char* how = form == tForm::kStatuses ? "with tStatus2::readExternal" : "by class name";
    switch (verdict.state) {
    case tVerdict::tState::kNotRead:
        break;
    case tVerdict::tState::kMatches:
        line(out, kNoOffset, 1,
             std::string("library: reads it ") + how + " and holds what the stream holds");
        break;
    case tVerdict::tState::kDiffers:
        line(out, kNoOffset, 1,
             std::string("! library: reads it ") + how + ", but " + verdict.difference);
        break;
    case tVerdict::tState::kRefused:
        line(out, kNoOffset, 1,
             std::string("! library: cannot read it ") + how + ": status " +
                 statusWithName(verdict.status));
        break;
    }
}

// "language de", with the tag asked for when the catalogue answered with another table.
std::string languageText(const tReport& report) {
    // An empty tag stands for the built-in words. The catalogue must be there: head calls this
    // only when report.messages is not null.
    const std::string_view tag = report.messages->tag();
    if (tag.empty()) {
        return "the built-in English words, the catalogue has no table for \"" +
               report.askedLanguage + "\"";
    }
    std::string text = "language " + std::string(tag);
    if (!report.askedLanguage.empty() && report.askedLanguage != tag) {
        text += " (asked for " + report.askedLanguage + ")";
    }
    return text;
}

// Tells three cases apart: no message was made, and nothing is printed; the formatter gave no
// text, and its status is named; or there is text, with the status in the heading when it is not
// 0, as with a warning.
void messageLines(std::string& out, const tMessage& message) {
    if (!message.made) {
        return;
    }
    if (message.text.empty()) {
        line(out, kNoOffset, 1,
             "message: none, the formatter answered " + statusWithName(message.status));
        return;
    }
    line(out, kNoOffset, 1,
         message.status == 0
             ? std::string("message:")
             : "message (the formatter answered " + std::to_string(message.status) + "):");
    // Each line of the message gets its own indentation. An empty line inside the text is kept,
    // but a newline at the very end adds none: "a\n\nb\n" prints "a", an empty line and "b".
    // Without a further newline, find answers npos, and substr takes all that is left.
    std::string_view text = message.text;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        line(out, kNoOffset, 2, text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

// --- JSON ------------------------------------------------------------------------------------

// UTF-8 text as it is inside double quotes, with what JSON must escape escaped.
void appendUtf8Quoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        // The control range is tested on the unsigned value. Bytes of 0x80 and above belong to
        // multi-byte UTF-8 characters and must pass through unchanged; as negative chars they
        // would fall below 0x20 and be escaped one by one.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

// Writes indented JSON; keys and values are given in order, commas come by themselves. It is
// also the plain twin of the one-piece writer of JSON lines.
class tJson {
public:
    // Compact: on one line, for a document per line.
    explicit tJson(std::string& out, bool compact = false) : _out(out), _compact(compact) {}

    // Calls must nest: each begin has its end, and inside an object every value comes right after
    // its key. The class does not check this.
    void beginObject() { open('{', false); }
    void endObject() { close('}'); }
    void beginArray() { open('[', true); }
    void endArray() { close(']'); }

    // The name is copied without escaping, so it must hold no quote, backslash or control
    // character; the keys used here are literals that keep to that. The value must follow next,
    // since _afterKey makes the next call to separate write nothing.
    void key(std::string_view name) {
        separate();
        // One piece: the quotes, the name and the colon.
        const std::size_t at = _out.size();
        // Two characters of the closing literal, the quote and the colon, are used on a compact
        // line; the indented form takes the space as well.
        const std::size_t tail = _compact ? 2 : 3;
        _out.resize(at + 1 + name.size() + tail);
        char* const to = _out.data() + at;
        to[0] = '"';
        std::memcpy(to + 1, name.data(), name.size());
        std::memcpy(to + 1 + name.size(), "\": ", tail);
        _afterKey = true;
    }

    void number(std::int64_t value) { integer(value); }
    void unsignedNumber(std::uint64_t value) { integer(value); }
    void boolean(bool value) { raw(value ? "true" : "false"); }
    void null() { raw("null"); }
    void string(std::string_view text) {
        separate();
        appendQuoted(_out, text);
    }
    // UTF-8 text as it is, with what JSON must escape escaped.
    void utf8String(std::string_view text) {
        separate();
        appendUtf8Quoted(_out, text);
    }
    void wideString(std::u16string_view units) {
        separate();
        appendQuoted(_out, units);
    }
    // A name, or null when there is none.
    void name(const char* text) {
        if (text != nullptr) {
            string(text);
        } else {
            null();
        }
    }
    void raw(std::string_view text) {
        separate();
        _out += text;
    }

private:
    // Twenty-four places hold any 64-bit integer, the longest taking 20 characters with its sign,
    // so to_chars cannot run out of room and its error code is not looked at.
    template <class Integer> void integer(Integer value) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        raw(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    }

    struct tLevel {
        bool array;
        bool any;
    };

    // Comes before every key and value and writes what must stand between it and the one before. A
    // value after its key gets nothing; at the top level there is nothing to write either;
    // otherwise a comma follows an earlier entry, and the indented form starts a new line, two
    // spaces for each open level. With {"a":1 written, the next key adds the comma, not the value
    // before it.
    void separate() {
        if (_afterKey) {
            _afterKey = false;
            return;
        }
        if (!_levels.empty()) {
            if (_levels.back().any) {
                _out += ',';
            }
            _levels.back().any = true;
            if (!_compact) {
                _out += '\n';
                _out.append(2 * _levels.size(), ' ');
            }
        }
    }
    // The separator belongs to the level outside, so it is written before the new level is pushed;
    // the other way round the bracket would be counted as the first entry of its own list.
    void open(char bracket, bool array) {
        separate();
        _out += bracket;
        _levels.push_back({array, false});
    }
    // The level is popped before indenting, so that the closing bracket lines up with the line
    // that opened it. An empty list stays on one line, as "[]". There must be an open level, as
    // back() of an empty vector is undefined.
    void close(char bracket) {
        const bool any = _levels.back().any;
        _levels.pop_back();
        if (any && !_compact) {
            _out += '\n';
            _out.append(2 * _levels.size(), ' ');
        }
        _out += bracket;
    }

    std::string& _out;
    std::vector<tLevel> _levels;
    bool _compact;
    bool _afterKey = false;
};

// Also evaluated while compiling, by makeTypePieces, so it must stay constexpr. With no default in
// the switch, compilers can warn of a kind that was added without a name; the last return is for a
// value outside the enumeration.
constexpr const char* kindName(tKind kind) {
    switch (kind) {
    case tKind::kObject:
        return "object";
    case tKind::kNull:
        return "null";
    case tKind::kVector:
        return "vector";
    case tKind::kRecord:
        return "record";
    case tKind::kI32:
        return "i32";
    case tKind::kU32:
        return "u32";
    case tKind::kU64:
        return "u64";
    case tKind::kF64:
        return "f64";
    case tKind::kWideString:
        return "wstring";
    case tKind::kString:
        return "string";
    case tKind::kGUID:
        return "guid";
    case tKind::kElement:
        return "element";
    case tKind::kStatusCode:
        return "statusCode";
    case tKind::kRaw:
        return "raw";
    }
    return "";
}

// Adds the keys that depend on the kind to a node's open object. Objects, null markers and records
// add none: what they hold comes from jsonNode itself.
void jsonValue(tJson& json, const tNode& node) {
    switch (node.kind) {
    case tKind::kI32:
        json.key("value");
        json.number(signedValue(node));
        break;
    case tKind::kStatusCode:
        json.key("value");
        json.number(signedValue(node));
        json.key("codeName");
        json.name(codeName(static_cast<std::int32_t>(signedValue(node))));
        break;
    case tKind::kU32:
    case tKind::kU64:
        json.key("value");
        json.unsignedNumber(node.a);
        break;
    case tKind::kF64: {
        const double value = doubleOf(node);
        json.key("value");
        // JSON has no number for infinity or NaN, so these are written as strings. Many bit
        // patterns are NaN, so the 16 hexadecimal digits of the stored one follow under "bits" and
        // nothing of it is lost.
        if (std::isfinite(value)) {
            json.raw(doubleText(value));
        } else {
            json.string(doubleText(value));
        }
        if (std::isnan(value)) {
            char bits[24];
            std::snprintf(bits, sizeof bits, "0x%016llX", static_cast<unsigned long long>(node.a));
            json.key("bits");
            json.string(bits);
        }
        break;
    }
    case tKind::kWideString:
        json.key("value");
        json.wideString(wideText(node));
        break;
    case tKind::kString:
        json.key("value");
        json.string(node.text);
        break;
    case tKind::kGUID:
        json.key("value");
        json.string(guidText(node));
        break;
    case tKind::kElement:
        json.key("usage");
        json.number(elementUsage(node));
        json.key("usageName");
        json.name(usageName(elementUsage(node)));
        json.key("dataType");
        json.number(elementDataType(node));
        json.key("dataTypeName");
        json.name(dataTypeName(elementDataType(node)));
        json.key("count");
        json.unsignedNumber(elementCount(node));
        break;
    case tKind::kVector:
        json.key("count");
        json.unsignedNumber(node.a);
        break;
    case tKind::kRaw: {
        std::string hex;
        for (const char byte : node.text) {
            char two[4];
            std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(byte));
            hex += two;
        }
        json.key("hex");
        json.string(hex);
        break;
    }
    case tKind::kObject:
    case tKind::kNull:
    case tKind::kRecord:
        break;
    }
}

// A named field and an element of a vector are told apart by the key: "name" for the one, "index"
// for the other.
void jsonLabel(tJson& json, const tNode& node) {
    if (node.name != nullptr) {
        json.key("name");
        json.string(node.name);
    } else {
        json.key("index");
        json.unsignedNumber(node.index);
    }
}

// Declared ahead because jsonNode writes an object's walk and jsonWalk writes the values taken as
// nodes.
void jsonNode(tJson& json, const tNode& node, bool withOffsets);

void jsonWalk(tJson& json, const tObjectInfo& info) {
    json.key("walk");
    json.beginObject();
    json.key("descriptionFailed");
    json.boolean(info.walkOfFailed);
    json.key("steps");
    json.beginArray();
    for (const tWalkStep& step : info.walk) {
        json.beginObject();
        json.key("element");
        // Leftover values belong to no control element, so "element" is null, "leftOver" is added
        // and the keys of usage, data type and count are left out rather than given as zeros.
        if (step.element == tWalkStep::kLeftover) {
            json.null();
            json.key("leftOver");
            json.boolean(true);
        } else {
            json.unsignedNumber(step.element);
            json.key("usage");
            json.number(step.usage);
            json.key("usageName");
            json.name(usageName(step.usage));
            json.key("dataType");
            json.number(step.dataType);
            json.key("dataTypeName");
            json.name(dataTypeName(step.dataType));
            json.key("count");
            json.unsignedNumber(step.count);
        }
        json.key("vector");
        // A step that takes no values may have no vector; name() then writes null.
        json.name(step.vector);
        json.key("from");
        json.unsignedNumber(step.from);
        json.key("values");
        json.beginArray();
        for (const tNode& value : step.values) {
            // The values are written without offsets and sizes, which the tree's own nodes show.
            jsonNode(json, value, false);
        }
        json.endArray();
        json.key("mismatch");
        if (step.mismatch.empty()) {
            json.null();
        } else {
            json.string(step.mismatch);
        }
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

// The order of the keys here is the order jsonNode for tPieces must write them in: label, offsets,
// type, class and body, value, notes, children, walk.
void jsonNode(tJson& json, const tNode& node, bool withOffsets) {
    json.beginObject();
    jsonLabel(json, node);
    if (withOffsets) {
        json.key("offset");
        json.unsignedNumber(node.offset);
        json.key("size");
        json.unsignedNumber(node.size);
    }
    json.key("type");
    json.string(kindName(node.kind));
    if (node.kind == tKind::kObject) {
        const tObjectInfo& info = *node.object;
        json.key("class");
        json.string(info.className);
        json.key("known");
        json.boolean(info.known);
        json.key("body");
        json.beginObject();
        json.key("offset");
        json.unsignedNumber(info.bodyOffset);
        json.key("length");
        json.unsignedNumber(info.bodyLength);
        json.endObject();
    }
    jsonValue(json, node);
    if (!node.notes.empty()) {
        json.key("notes");
        json.beginArray();
        for (const std::string& note : node.notes) {
            json.string(note);
        }
        json.endArray();
    }
    // Containers write their list even when it is empty, so a reader of the JSON finds "items" or
    // "fields" on every vector, object and record. Other kinds have the key only if they have
    // children.
    if (!node.children.empty() || node.kind == tKind::kObject || node.kind == tKind::kVector ||
        node.kind == tKind::kRecord) {
        json.key(node.kind == tKind::kVector ? "items" : "fields");
        json.beginArray();
        for (const tNode& child : node.children) {
            jsonNode(json, child, withOffsets);
        }
        json.endArray();
    }
    if (node.kind == tKind::kObject && node.object->walked) {
        jsonWalk(json, *node.object);
    }
    json.endObject();
}

// An item that was not read gets no "library" key at all. A refusal has "read" false; a difference
// has "read" true with "matches" false and the text of the difference.
void jsonVerdict(tJson& json, const tVerdict& verdict) {
    if (verdict.state == tVerdict::tState::kNotRead) {
        return;
    }
    json.key("library");
    json.beginObject();
    json.key("read");
    json.boolean(verdict.state != tVerdict::tState::kRefused);
    json.key("status");
    json.number(verdict.status);
    json.key("statusName");
    json.name(codeName(verdict.status));
    json.key("matches");
    json.boolean(verdict.state == tVerdict::tState::kMatches);
    json.key("difference");
    if (verdict.difference.empty()) {
        json.null();
    } else {
        json.string(verdict.difference);
    }
    json.endObject();
}

void jsonMessage(tJson& json, const tMessage& message) {
    if (!message.made) {
        return;
    }
    json.key("message");
    json.beginObject();
    json.key("status");
    json.number(message.status);
    // The text is written even when it is empty; the status beside it then tells why. It goes
    // through utf8String, which leaves UTF-8 characters as they are.
    json.key("text");
    json.utf8String(message.text);
    json.endObject();
}

// --- in one piece ----------------------------------------------------------------------------

// The text tree and JSON lines written through tPieces, the constant parts as literals: the
// same bytes as the writers above, their plain twins, which a report with plainWriters takes
// and the tests compare these with. What is rare (raw bytes, walks, messages) is appended by
// the plain writers after the pieces so far.

// Indentation up to this many columns is part of a line's piece; deeper lines take more.
constexpr std::size_t kLongestPieceIndent = 1024;
// Names up to this long are part of a line's piece.
constexpr std::size_t kLongestLineName = 64;

// The start of a line into pieces, and room for `more` bytes after it, at the place answered.
char* lineStartPiece(tPieces& out, std::size_t offset, std::size_t depth, std::size_t more) {
    // What is written here is not yet taken: the caller goes on at the place answered and calls
    // took() with the end of its line. Any other call on the pieces before that would write over
    // it.
    static constexpr char kSpaces[] = "                ";
    constexpr std::size_t kStep = sizeof kSpaces - 1;
    const std::size_t indent = 2 + 2 * depth;
    // Spaces go in steps of sixteen, the last one past the indentation into the room after it.
    char* at =
        out.room(8 + kMostDecimalChars + std::min(indent, kLongestPieceIndent) + kStep + more);
    // The blank column keeps lines without an offset aligned with the others.
    if (offset == kNoOffset) {
        std::memcpy(at, kSpaces, 8);
        at += 8;
    } else {
        const std::size_t count = decimalLength(offset);
        // Eight spaces go down first and the digits then cover the last of them: for 300 the count
        // is 3 and writing starts five places in. A longer offset needs no spaces and ends
        // wherever its digits end.
        if (count <= 8) {
            std::memcpy(at, kSpaces, 8);
            writeDecimalText(at + 8 - count, std::uint64_t{offset});
            at += 8;
        } else {
            at = writeDecimalText(at, std::uint64_t{offset});
        }
    }
    if (indent <= kLongestPieceIndent) {
        // Indent 6 copies sixteen spaces and moves on by six; the ten too many are overwritten by
        // the text that follows or are never taken. The kStep bytes added to the room are there
        // for this overshoot.
        for (std::size_t done = 0; done < indent; done += kStep) {
            std::memcpy(at + done, kSpaces, kStep);
        }
        return at + indent;
    }
    // From depth 512 on, where the indentation is 1026 columns, the offset is taken first, because
    // spaces() may flush and use the buffer from its start. The old place is then no longer valid,
    // so room is asked for again.
    out.took(at);
    out.spaces(indent);
    return out.room(more);
}

void lineStart(tPieces& out, std::size_t offset, std::size_t depth) {
    out.took(lineStartPiece(out, offset, depth, 0));
}

// The label of a node at `at`, when it fits the line's piece; else null, having written
// nothing.
char* writeLabel(char* at, const tNode& node, tNameLengths& names) {
    if (node.name == nullptr) {
        *at = '[';
        at = writeDecimalText(at + 1, std::uint64_t{node.index});
        *at = ']';
        return at + 1;
    }
    // The length is remembered by the name's address, so names must be literals, or at least stay
    // in place unchanged as long as the writer lives.
    const std::string_view name = names(node.name).text;
    if (name.size() > kLongestLineName) {
        return nullptr;
    }
    std::memcpy(at, name.data(), name.size());
    return at + name.size();
}

// Mirrors the plain nodeLines line by line. The label and a short value go straight into one
// piece; longer values go through the append functions, and raw bytes and walks through the plain
// writers.
void nodeLines(tPieces& out, tNameLengths& names, const tNode& node, std::size_t depth, bool walk,
               const char* title = nullptr) {
    switch (node.kind) {
    case tKind::kObject: {
        const tObjectInfo& info = *node.object;
        lineStart(out, node.offset, depth);
        appendLabel(out, node);
        out.put(": object ");
        appendClassName(out, info.className);
        if (info.bodyOffset != 0) {
            out.put(", body of ");
            out.decimal(info.bodyLength);
            out.put(" bytes at ");
            out.decimal(info.bodyOffset);
        }
        if (!info.known && info.bodyOffset != 0) {
            out.put(" (layout unknown to the inspector: raw bytes)");
        }
        out.put('\n');
        break;
    }
    case tKind::kRecord:
        lineStart(out, node.offset, depth);
        appendLabel(out, node);
        if (title != nullptr) {
            out.put(": ");
            out.put(std::string_view(title));
        }
        out.put('\n');
        break;
    case tKind::kRaw:
        // rawLines appends to the string itself. The pieces gathered so far must be there first,
        // or the bytes would come out ahead of the lines before them.
        rawLines(out.flush(), node, depth);
        break;
    default: {
        // A line of a bounded value in one piece.
        char* at = lineStartPiece(out, node.offset, depth,
                                  kLongestLineName + kMostDecimalChars + 4 + kMostValueText);
        // Both conditions must hold, as the room asked for covers only a short label and a value
        // of at most kMostValueText bytes.
        if (char* end = writeLabel(at, node, names);
            end != nullptr && valueTextIsBounded(node.kind)) {
            std::memcpy(end, ": ", 2);
            end = writeValueText(end + 2, node);
            *end = '\n';
            out.took(end + 1);
            break;
        }
        // Only the start of the line is taken. If writeLabel succeeded but the value is not
        // bounded, the label already lies in the buffer past this place; it was never taken, and
        // appendLabel writes it again over itself.
        out.took(at);
        appendLabel(out, node);
        out.put(": ");
        appendValueText(out, node);
        out.put('\n');
        break;
    }
    }
    for (const std::string& note : node.notes) {
        lineStart(out, kNoOffset, depth + 1);
        out.put("note: ");
        out.put(note);
        out.put('\n');
    }
    for (const tNode& child : node.children) {
        nodeLines(out, names, child, depth + 1, walk);
    }
    if (node.kind == tKind::kObject && node.object->walked) {
        walkLines(out.flush(), *node.object, depth + 1);
    } else if (walk && node.kind == tKind::kObject &&
               isGeneric(classIdOf(node.object->className))) {
        lineStart(out, kNoOffset, depth + 1);
        out.put("walk of the control elements: none, the library did not read this description\n");
    }
}

void verdictLine(tPieces& out, const tVerdict& verdict, tForm form) {
    const std::string_view how =
        form == tForm::kStatuses ? "with tStatus2::readExternal" : "by class name";
    switch (verdict.state) {
    case tVerdict::tState::kNotRead:
        // Returns instead of breaking, since the newline after the switch would otherwise leave an
        // empty line for an item that was not read.
        return;
    case tVerdict::tState::kMatches:
        lineStart(out, kNoOffset, 1);
        out.put("library: reads it ");
        out.put(how);
        out.put(" and holds what the stream holds");
        break;
    case tVerdict::tState::kDiffers:
        lineStart(out, kNoOffset, 1);
        out.put("! library: reads it ");
        out.put(how);
        out.put(", but ");
        out.put(verdict.difference);
        break;
    case tVerdict::tState::kRefused:
        lineStart(out, kNoOffset, 1);
        out.put("! library: cannot read it ");
        out.put(how);
        out.put(": status ");
        appendStatusCode(out, verdict.status);
        break;
    }
    out.put('\n');
}

// A name of the inspector's, or null when there is none.
void jsonName(tPieces& out, const char* name) {
    // Quotes through appendQuoted, which suits names of any content; copyName is the shorter way
    // for names that need no escaping.
    if (name != nullptr) {
        appendQuoted(out, std::string_view(name));
    } else {
        out.put("null");
    }
}

void jsonBoolean(tPieces& out, bool value) {
    if (value) {
        out.put("true");
    } else {
        out.put("false");
    }
}

// ,"type":"..." of each kind, in a fixed-size array so that it is copied in one move.
struct tTypePiece {
    // The head of nine characters, the longest name, "statusCode", of ten, and the closing quote
    // make 20, so 24 places are enough. A kind whose name has more than 14 characters would write
    // past the array, which stops the build, as the pieces are made while compiling.
    char text[24];
    std::uint8_t size;
};

constexpr tTypePiece makeTypePiece(std::string_view name) {
    tTypePiece piece{};
    const std::string_view head = ",\"type\":\"";
    std::size_t at = 0;
    for (const char c : head) {
        piece.text[at++] = c;
    }
    for (const char c : name) {
        piece.text[at++] = c;
    }
    piece.text[at++] = '"';
    piece.size = static_cast<std::uint8_t>(at);
    return piece;
}

// Each kind's piece, in the order of tKind, from the names kindName gives.
constexpr std::size_t kKinds = static_cast<std::size_t>(tKind::kRaw) + 1;
// The table's size comes from kRaw, so that must stay the last kind of tKind: a kind added after
// it would have no entry, and copyType would read past the end.
constexpr std::array<tTypePiece, kKinds> makeTypePieces() {
    std::array<tTypePiece, kKinds> pieces{};
    for (std::size_t kind = 0; kind < kKinds; ++kind) {
        pieces[kind] = makeTypePiece(kindName(static_cast<tKind>(kind)));
    }
    return pieces;
}
constexpr std::array<tTypePiece, kKinds> kTypePieces = makeTypePieces();

// Copies all 24 bytes whatever the kind and moves on by the real size: 14 for "null". The room
// must therefore have 24 bytes left, and the surplus is overwritten by what follows or not taken.
char* copyType(char* to, tKind kind) {
    const tTypePiece& piece = kTypePieces[static_cast<std::size_t>(kind)];
    std::memcpy(to, piece.text, sizeof piece.text);
    return to + piece.size;
}

// A node's head goes in one piece: its label, offsets, type and a value of bounded length.
// A name of up to this many bytes is part of it; a longer one is quoted apart.
constexpr std::size_t kLongestPieceName = 64;
// The bytes kept for all of a head besides a long name. The largest value is an element's: 59
// characters of keys, at most 32 of numbers and two quoted names of up to 42 make 175, which
// leaves ample room for the label's keys, the offset, the size and the 24 bytes of the type.
constexpr std::size_t kNodeHead = 512;

// A name of a code, the inspector's own and printable ASCII (at most 40 bytes), or null.
char* copyName(char* to, const char* name) {
    if (name == nullptr) {
        return copy(to, "null");
    }
    *to = '"';
    to = copy(to + 1, std::string_view(name));
    *to = '"';
    return to + 1;
}

// The kinds whose value copyValue writes, none of it longer than the head has room for.
bool boundedValue(tKind kind) {
    // Must name exactly the kinds copyValue writes and jsonValue for tPieces does not. A kind
    // handled by both would have its value twice, and one handled by neither would lose it without
    // notice.
    switch (kind) {
    case tKind::kI32:
    case tKind::kU32:
    case tKind::kU64:
    case tKind::kStatusCode:
    case tKind::kElement:
    case tKind::kVector:
        return true;
    default:
        return false;
    }
}

// Writes into room the caller has already made and answers the end; it makes no room of its own,
// so a value of unbounded length must not be added here.
char* copyValue(char* to, const tNode& node) {
    switch (node.kind) {
    case tKind::kI32:
        to = copy(to, ",\"value\":");
        return writeDecimalText(to, signedValue(node));
    case tKind::kStatusCode:
        to = copy(to, ",\"value\":");
        to = writeDecimalText(to, signedValue(node));
        to = copy(to, ",\"codeName\":");
        return copyName(to, codeName(static_cast<std::int32_t>(signedValue(node))));
    case tKind::kU32:
    case tKind::kU64:
        to = copy(to, ",\"value\":");
        return writeDecimalText(to, node.a);
    case tKind::kElement:
        to = copy(to, ",\"usage\":");
        // The 32-bit parts are widened to the 64-bit types first, signed for usage and data type,
        // which can be negative, and unsigned for the count.
        to = writeDecimalText(to, std::int64_t{elementUsage(node)});
        to = copy(to, ",\"usageName\":");
        to = copyName(to, usageName(elementUsage(node)));
        to = copy(to, ",\"dataType\":");
        to = writeDecimalText(to, std::int64_t{elementDataType(node)});
        to = copy(to, ",\"dataTypeName\":");
        to = copyName(to, dataTypeName(elementDataType(node)));
        to = copy(to, ",\"count\":");
        return writeDecimalText(to, std::uint64_t{elementCount(node)});
    case tKind::kVector:
        to = copy(to, ",\"count\":");
        return writeDecimalText(to, node.a);
    default:
        return to;
    }
}

// The values of the other kinds, after the head.
void jsonValue(tPieces& out, const tNode& node) {
    // Writes what can be long or needs quoting, piece by piece. For the bounded kinds it does
    // nothing, as their value is already in the head, so jsonNode can call it for every kind.
    switch (node.kind) {
    case tKind::kF64: {
        const double value = doubleOf(node);
        const nBRAXENFORMAT100::tShortText text = nBRAXENFORMAT100::doubleText(value);
        out.put(",\"value\":");
        if (std::isfinite(value)) {
            out.put(text.view());
        } else {
            appendQuoted(out, text.view());
        }
        if (std::isnan(value)) {
            char bits[24];
            std::snprintf(bits, sizeof bits, "0x%016llX", static_cast<unsigned long long>(node.a));
            out.put(",\"bits\":");
            appendQuoted(out, std::string_view(bits));
        }
        break;
    }
    case tKind::kWideString:
        out.put(",\"value\":");
        // Hands over the stored bytes, two for each UTF-16 unit in host order, where the plain
        // writer goes through wideText.
        appendQuotedWide(out, node.text);
        break;
    case tKind::kString:
        out.put(",\"value\":");
        appendQuoted(out, node.text);
        break;
    case tKind::kGUID:
        out.put(",\"value\":");
        appendQuoted(out, nBRAXENFORMAT100::guidText(guidOf(node)).view());
        break;
    case tKind::kRaw: {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out.put(",\"hex\":\"");
        for (const char byte : node.text) {
            // Room is asked for two digits at a time, so raw bytes of any length go through the
            // fixed buffer, flushed whenever it is full.
            char* const to = out.room(2);
            to[0] = kHex[static_cast<unsigned char>(byte) >> 4];
            to[1] = kHex[static_cast<unsigned char>(byte) & 0xF];
            out.took(to + 2);
        }
        out.put('"');
        break;
    }
    default:
        break;
    }
}

void jsonNode(tPieces& out, tNameLengths& names, const tNode& node, bool withOffsets);

// Puts each item by `each`, a comma between two.
template <class Items, class Each>
void commaSeparated(tPieces& out, const Items& items, Each&& each) {
    // The comma goes before each item but the first, so an empty list writes nothing between its
    // brackets.
    bool first = true;
    for (const auto& item : items) {
        if (!first) {
            out.put(',');
        }
        first = false;
        each(item);
    }
}

// The same keys in the same order as the plain jsonWalk. It starts with a comma because it comes
// after other keys of the object that jsonNode has open.
void jsonWalk(tPieces& out, tNameLengths& names, const tObjectInfo& info) {
    out.put(",\"walk\":{\"descriptionFailed\":");
    jsonBoolean(out, info.walkOfFailed);
    out.put(",\"steps\":[");
    commaSeparated(out, info.walk, [&](const tWalkStep& step) {
        out.put("{\"element\":");
        if (step.element == tWalkStep::kLeftover) {
            out.put("null,\"leftOver\":true");
        } else {
            out.decimal(step.element);
            out.put(",\"usage\":");
            out.decimal(step.usage);
            out.put(",\"usageName\":");
            jsonName(out, usageName(step.usage));
            out.put(",\"dataType\":");
            out.decimal(step.dataType);
            out.put(",\"dataTypeName\":");
            jsonName(out, dataTypeName(step.dataType));
            out.put(",\"count\":");
            out.decimal(step.count);
        }
        out.put(",\"vector\":");
        jsonName(out, step.vector);
        out.put(",\"from\":");
        out.decimal(step.from);
        out.put(",\"values\":[");
        commaSeparated(out, step.values,
                       [&](const tNode& value) { jsonNode(out, names, value, false); });
        out.put("],\"mismatch\":");
        if (step.mismatch.empty()) {
            out.put("null");
        } else {
            appendQuoted(out, step.mismatch);
        }
        out.put('}');
    });
    out.put("]}");
}

void jsonNode(tPieces& out, tNameLengths& names, const tNode& node, bool withOffsets) {
    // One call makes room for the head with a name of up to 64 bytes, so the steps down to took()
    // write without checking. Nothing may be put through the pieces while `at` is in use, except
    // in the branch that first takes what is written.
    char* at = out.room(kNodeHead + kLongestPieceName);
    if (node.name != nullptr) {
        const tNameLengths::tName measured = names(node.name);
        const std::string_view name = measured.text;
        // A short name is copied as it is only if it stands for itself; otherwise it is left to
        // appendQuoted.
        if (name.size() <= kLongestPieceName && measured.standsForItself) {
            at = copy(at, "{\"name\":\"");
            at = copy(at, name);
            *at++ = '"';
        } else {
            // The quoted name goes through the pieces and may flush them, so the old place is
            // given up and fresh room made for the rest of the head.
            out.took(copy(at, "{\"name\":"));
            appendQuoted(out, name);
            at = out.room(kNodeHead);
        }
    } else {
        at = copy(at, "{\"index\":");
        at = writeDecimalText(at, std::uint64_t{node.index});
    }
    if (withOffsets) {
        at = copy(at, ",\"offset\":");
        at = writeDecimalText(at, std::uint64_t{node.offset});
        at = copy(at, ",\"size\":");
        at = writeDecimalText(at, std::uint64_t{node.size});
    }
    at = copyType(at, node.kind);
    if (boundedValue(node.kind)) {
        at = copyValue(at, node);
        // The short way for a plain value, the usual leaf: it is closed within the same piece. A
        // vector never takes it, because its "items" list must follow even when empty; notes or
        // children also need the longer way.
        if (node.kind != tKind::kVector && node.notes.empty() && node.children.empty()) {
            *at++ = '}';
            out.took(at);
            return;
        }
    }
    // Takes the head before anything is put after it; without this the next piece would overwrite
    // it.
    out.took(at);
    if (node.kind == tKind::kObject) {
        const tObjectInfo& info = *node.object;
        out.put(",\"class\":");
        appendQuoted(out, info.className);
        out.put(",\"known\":");
        jsonBoolean(out, info.known);
        out.put(",\"body\":{\"offset\":");
        out.decimal(info.bodyOffset);
        out.put(",\"length\":");
        out.decimal(info.bodyLength);
        out.put('}');
    }
    jsonValue(out, node);
    if (!node.notes.empty()) {
        out.put(",\"notes\":[");
        commaSeparated(out, node.notes, [&](const std::string& note) { appendQuoted(out, note); });
        out.put(']');
    }
    // The same condition as in the plain jsonNode decides which nodes show an empty list.
    if (!node.children.empty() || node.kind == tKind::kObject || node.kind == tKind::kVector ||
        node.kind == tKind::kRecord) {
        if (node.kind == tKind::kVector) {
            out.put(",\"items\":[");
        } else {
            out.put(",\"fields\":[");
        }
        commaSeparated(out, node.children,
                       [&](const tNode& child) { jsonNode(out, names, child, withOffsets); });
        out.put(']');
    }
    if (node.kind == tKind::kObject && node.object->walked) {
        jsonWalk(out, names, *node.object);
    }
    out.put('}');
}

// Begins with a comma, as item has written the "node" key before it.
void jsonVerdict(tPieces& out, const tVerdict& verdict) {
    if (verdict.state == tVerdict::tState::kNotRead) {
        return;
    }
    out.put(",\"library\":{\"read\":");
    jsonBoolean(out, verdict.state != tVerdict::tState::kRefused);
    out.put(",\"status\":");
    out.decimal(verdict.status);
    out.put(",\"statusName\":");
    jsonName(out, codeName(verdict.status));
    out.put(",\"matches\":");
    jsonBoolean(out, verdict.state == tVerdict::tState::kMatches);
    out.put(",\"difference\":");
    if (verdict.difference.empty()) {
        out.put("null");
    } else {
        appendQuoted(out, verdict.difference);
    }
    out.put('}');
}

void jsonMessage(tPieces& out, const tMessage& message) {
    if (!message.made) {
        return;
    }
    out.put(",\"message\":{\"status\":");
    out.decimal(message.status);
    out.put(",\"text\":");
    // The message is quoted by the plain writer straight into the string, so flush() must come
    // first; the closing brace then starts a fresh buffer.
    appendUtf8Quoted(out.flush(), message.text);
    out.put('}');
}

} // namespace

// Keeps the report and the output by reference, so both must outlive the writer. The report is
// read anew at each call: its size, findings and error may be filled in while items are written,
// as long as they are settled before end. json and pieces write to the same string, and an item
// uses one or the other for its tree.
struct tReportWriter::tState {
    tState(tStyle style, const tReport& report, std::string& out)
        : style(style), report(report), out(out), json(out, style == tStyle::kJsonLines),
          pieces(out) {}
    tStyle style;
    const tReport& report;
    std::string& out;
    tJson json;
    // The one-piece writers', flushed at the end of each item.
    tPieces pieces;
    // Kept for the whole report, so that a field name met in many nodes is measured once.
    tNameLengths names;
};

tReportWriter::tReportWriter(tStyle style, const tReport& report, std::string& out)
    : _state(std::make_unique<tState>(style, report, out)) {}

// Defined here, where tState is complete, because the unique_ptr's deleter needs the full type.
tReportWriter::~tReportWriter() = default;

// Must be called once, before the first item. In text a size not yet known is left out here and
// printed by end; in JSON "size" is then null and end adds "bytes".
void tReportWriter::head() {
    const tReport& report = _state->report;
    std::string& out = _state->out;
    const char* const form = report.form == tForm::kStatuses ? "statuses" : "objects";
    switch (_state->style) {
    case tStyle::kText:
        plain(out, report.sizeKnown
                       ? "stream: " + std::to_string(report.size) + " bytes, read as " + form
                       : std::string("stream: read as ") + form);
        if (report.messages != nullptr) {
            plain(out, "messages: " + languageText(report));
        }
        plain(out, "");
        break;
    case tStyle::kJson: {
        tJson& json = _state->json;
        json.beginObject();
        json.key("size");
        if (report.sizeKnown) {
            json.unsignedNumber(report.size);
        } else {
            json.null();
        }
        json.key("form");
        json.string(form);
        if (report.messages != nullptr) {
            json.key("messages");
            json.beginObject();
            json.key("language");
            json.string(report.messages->tag());
            json.key("asked");
            json.string(report.askedLanguage);
            json.endObject();
        }
        // The array and the object around it are left open: the items are written into it, and end
        // closes both.
        json.key("items");
        json.beginArray();
        break;
    }
    // Each JSON line is a document of its own, so there is no heading to write.
    case tStyle::kJsonLines:
        break;
    }
}

// Writes one top node with what the library made of it; a null verdict leaves out both the
// library's part and the message.
void tReportWriter::item(const tNode& node, const tVerdict* verdict) {
    const tReport& report = _state->report;
    std::string& out = _state->out;
    // The single JSON document goes through tJson whatever plainWriters says, since only tJson
    // keeps track of its indentation and of the commas between items.
    if (!report.plainWriters && _state->style != tStyle::kJson) {
        tPieces& pieces = _state->pieces;
        if (_state->style == tStyle::kText) {
            nodeLines(pieces, _state->names, node, 0, report.walk,
                      report.form == tForm::kStatuses ? "status" : nullptr);
            if (verdict != nullptr) {
                verdictLine(pieces, *verdict, report.form);
                // messageLines appends to the string directly, so the node and verdict lines must
                // be flushed ahead of it.
                messageLines(pieces.flush(), verdict->message);
            }
        } else {
            pieces.put("{\"offset\":");
            pieces.decimal(node.offset);
            pieces.put(",\"size\":");
            pieces.decimal(node.size);
            if (report.form == tForm::kStatuses) {
                pieces.put(",\"form\":\"statuses\",\"node\":");
            } else {
                pieces.put(",\"form\":\"objects\",\"node\":");
            }
            jsonNode(pieces, _state->names, node, true);
            if (verdict != nullptr) {
                jsonVerdict(pieces, *verdict);
                jsonMessage(pieces, verdict->message);
            }
            pieces.put("}\n");
        }
        // Leaves nothing behind in the buffer: the string is complete after each item, and end,
        // which appends to it directly, comes after the last one.
        pieces.flush();
        return;
    }
    if (_state->style == tStyle::kText) {
        nodeLines(out, node, 0, report.walk, report.form == tForm::kStatuses ? "status" : nullptr);
        if (verdict != nullptr) {
            verdictLine(out, *verdict, report.form);
            messageLines(out, verdict->message);
        }
        return;
    }
    tJson& json = _state->json;
    json.beginObject();
    // A line must be understood alone, so it repeats the form and gives the item's place up front;
    // in the single document the form stands at the head and the place in the node.
    if (_state->style == tStyle::kJsonLines) {
        json.key("offset");
        json.unsignedNumber(node.offset);
        json.key("size");
        json.unsignedNumber(node.size);
        json.key("form");
        json.string(report.form == tForm::kStatuses ? "statuses" : "objects");
    }
    json.key("node");
    jsonNode(json, node, true);
    if (verdict != nullptr) {
        jsonVerdict(json, *verdict);
        jsonMessage(json, verdict->message);
    }
    json.endObject();
    // Closing the object left no level open, so the next item starts a new document without a
    // comma.
    if (_state->style == tStyle::kJsonLines) {
        out += '\n';
    }
}

// Comes last, once the report holds its final findings, size and error. In text each part that
// applies follows an empty line, and a count of zero findings is not mentioned.
void tReportWriter::end() {
    const tReport& report = _state->report;
    std::string& out = _state->out;
    switch (_state->style) {
    case tStyle::kText:
        if (report.findings != 0) {
            plain(out, "");
            plain(out, "findings: " + std::to_string(report.findings));
        }
        if (report.failed) {
            plain(out, "");
            plain(out, "error at offset " + std::to_string(report.errorOffset) + ": " +
                           report.errorMessage);
        }
        if (!report.sizeKnown) {
            plain(out, "");
            plain(out, "stream: " + std::to_string(report.size) + " bytes");
        }
        break;
    case tStyle::kJson: {
        tJson& json = _state->json;
        // Closes the "items" array that head opened; the object around it is closed below, after
        // the findings, the error and perhaps the size.
        json.endArray();
        json.key("findings");
        json.unsignedNumber(report.findings);
        json.key("error");
        if (report.failed) {
            json.beginObject();
            json.key("offset");
            json.unsignedNumber(report.errorOffset);
            json.key("message");
            json.string(report.errorMessage);
            json.endObject();
        } else {
            json.null();
        }
        // "size" was written as null at the head and cannot be changed any more, so the number of
        // bytes gets a key of its own.
        if (!report.sizeKnown) {
            json.key("bytes");
            json.unsignedNumber(report.size);
        }
        json.endObject();
        out += '\n';
        break;
    }
    case tStyle::kJsonLines:
        // Only an error has a line of its own: the items have said the rest.
        if (report.failed) {
            // The error line has "offset" and "error" but no "node", which is how a reader tells
            // it from an item.
            tJson& json = _state->json;
            json.beginObject();
            json.key("offset");
            json.unsignedNumber(report.errorOffset);
            json.key("error");
            json.string(report.errorMessage);
            json.endObject();
            out += '\n';
        }
        break;
    }
}

} // namespace nBRAXENINSPECT
