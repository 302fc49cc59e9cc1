/*
 * Decodes a stream of serialized objects, or of bare status records, into a tree of nodes that
 * carry the offset and size of what they were read from. scanStream runs one scanner over the
 * bytes and moves out its items and error state. An object's header selects its fields by class,
 * and the field readers append nodes while sharing one position, one limit and one failure flag,
 * so the first failure stops the scan and keeps what was decoded before it. An optional tNodeStore
 * lends out storage that recycle has collected from earlier trees.
 */
#include "inspectorScanner.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "_compiler.h"
#include "inspectorClasses.h"
#include "inspectorText.h"
#include "velkan/velkanStream.h"

namespace nBRAXENINSPECT {
namespace {

using nVELKAN100::tMemoryObjectReader;

// What an object read in a slot is expected to be; an object of another kind is decoded all
// the same, with a note that the library refuses it there.
enum class tSlot : std::uint8_t { kAny, kVariantValue, kDescription };

// The bytes one value of a kind takes.
std::size_t widthOf(tKind kind) {
    // Meaningful for the fixed-width scalar kinds alone: any kind not named here falls to 4, so a
    // new 8-byte kind has to be added to the test.
    return kind == tKind::kU64 || kind == tKind::kF64 ? 8 : 4;
}

// The words open the "needs N bytes" part of a read error, as in "a u64 needs 8 bytes, 3 are
// left". A status code is named as the i32 it is stored as.
const char* articleAndKind(tKind kind) {
    switch (kind) {
    case tKind::kI32:
    case tKind::kStatusCode:
        return "an i32";
    case tKind::kU32:
        return "a u32";
    case tKind::kU64:
        return "a u64";
    case tKind::kF64:
        return "an f64";
    default:
        return "a value";
    }
}

// Path segments keep a pointer to this string, not a copy, so it needs a lifetime longer than any
// scope.
const std::string kStatusTitle = "status";

// The most elements of a vector that room is made for before they are decoded.
constexpr std::uint64_t kReservedElements = 1024;

// Positions and limits are offsets in the whole stream, not in `_bytes`, so each access subtracts
// `_base`. With `base` 100, the byte at offset 103 is `_bytes[3]`. Once `_failed` is set, `need`
// refuses everything, which lets the field readers run on after a failure without adding nodes or
// moving the position.
class tScanner {
public:
    // `bytes` begin at offset `base` of the stream, with item number `firstIndex`.
    tScanner(std::span<const std::uint8_t> bytes, std::size_t base, std::size_t firstIndex,
             tNodeStore* store)
        : _bytes(bytes), _base(base), _end(base + bytes.size()), _first(firstIndex),
          _position(base), _limit(_end), _store(store) {
        // The path vector is borrowed for the scanner's lifetime to reuse its capacity; the
        // destructor hands it back.
        if (_store != nullptr) {
            _path = std::move(_store->path);
            _path.clear();
        }
    }
    ~tScanner() {
        if (_store != nullptr) {
            _store->path = std::move(_path);
        }
    }
    tScanner(const tScanner&) = delete;
    tScanner& operator=(const tScanner&) = delete;

    void objects(tNode& root) {
        if (_bytes.empty()) {
            fail(0, "the stream is empty");
            return;
        }
        // Every object that succeeds takes at least its marker byte, so the loop ends. Labels
        // count from `_first`, so that errors name the item's number in the stream even when these
        // bytes are a later piece of it.
        for (std::size_t i = 0; _position < _end && !_failed; ++i) {
            object(root, {nullptr, _first + i}, tSlot::kAny);
            // `object` appends its node only once the marker is accepted, so the count tells
            // whether the failed item left one. For the third item (i = 2), a bad marker leaves 2
            // children and the flag false; a name cut short leaves 3 and sets it.
            _lastItemPartial = _failed && root.children.size() > i;
        }
    }

    void statuses(tNode& root) {
        if (_bytes.empty()) {
            fail(0, "the stream is empty");
            return;
        }
        for (std::size_t i = 0; _position < _end && !_failed; ++i) {
            statusRecord(root, {nullptr, _first + i}, &kStatusTitle);
            // Unlike `object`, `statusRecord` appends its node before it reads anything, so a
            // failed record is always in the tree as a partial item.
            _lastItemPartial = _failed;
        }
    }

    // Moves the message out, so it is to be called once, after the scan.
    void result(tScan& scan) {
        scan.failed = _failed;
        scan.lastItemPartial = _lastItemPartial;
        scan.ranOut = _ranOut;
        scan.errorOffset = _errorOffset;
        scan.errorMessage = std::move(_errorMessage);
    }

private:
    // Where the scanner is, for error messages: the labels of the nodes it is inside.
    using tSegment = tScanSegment;
    // Holds one segment of the error path for as long as the scanner is inside a node. The class
    // name is kept by pointer and has to outlive the scope. Messages take their path at the moment
    // of failure, before the scopes unwind.
    class tScope {
    public:
        tScope(tScanner& scanner, tLabel label, const std::string* className = nullptr)
            : _scanner(scanner) {
            _scanner._path.push_back({label, className});
        }
        ~tScope() { _scanner._path.pop_back(); }
        tScope(const tScope&) = delete;
        tScope& operator=(const tScope&) = delete;

    private:
        tScanner& _scanner;
    };

    // The path to the item being read: the labels of the nodes the scanner is inside, then
    // the item's own label when there is one.
    std::string pathText(const tLabel* current) const {
        // Named labels print as their name and the others as an index in brackets, so the fourth
        // GUID of an object's vector ends in "_guidVector > [3]".
        std::string text;
        auto add = [&](tLabel label, const std::string* className) {
            if (!text.empty()) {
                text += " > ";
            }
            text += label.name != nullptr ? std::string(label.name)
                                          : "[" + std::to_string(label.index) + "]";
            if (className != nullptr) {
                text += " " + classNameText(*className);
            }
        };
        for (const tSegment& segment : _path) {
            add(segment.label, segment.className);
        }
        if (current != nullptr) {
            add(*current, nullptr);
        }
        return text;
    }

    // The first failure wins: later calls change nothing, so callers may report a more general
    // error after a specific one without a check.
    void fail(std::size_t offset, std::string message) {
        if (_failed) {
            return;
        }
        _failed = true;
        _errorOffset = offset;
        _errorMessage = std::move(message);
    }
    void fail(std::size_t offset, std::string message, tLabel where) {
        failAt(offset, std::move(message), &where);
    }
    // `where` is the label of an item that has no scope yet; null means that the error belongs to
    // the innermost scope, whose label the path already holds.
    void failAt(std::size_t offset, std::string message, const tLabel* where) {
        const std::string path = pathText(where);
        if (!path.empty()) {
            message += " (in " + path + ")";
        }
        fail(offset, std::move(message));
    }

    // Relies on `_position` never passing `_limit`: the subtraction is unsigned and would wrap to
    // a huge number. Every read therefore checks its bytes before it moves the position.
    std::size_t left() const { return _limit - _position; }

    bool need(std::size_t count, const char* what, tLabel where) {
        return need(count, what, &where);
    }
    bool need(std::size_t count, const char* what, const tLabel* where) {
        if (!_failed && count <= left()) {
            return true;
        }
        return needFailed(count, what, where);
    }
    // Out of the way of the bytes that are there: the message of those that are not.
    BRAXEN_COLD bool needFailed(std::size_t count, const char* what, const tLabel* where) {
        if (_failed) {
            return false;
        }
        // Inside a body that the stream cuts short the limit is still `_end`, so running out there
        // counts as the stream's bytes stopping. Meeting the limit of a body that ends earlier
        // does not.
        _ranOut = _limit == _end;
        failAt(_position,
               std::string("read past the end of the ") +
                   (_limit == _end ? "stream" : "object's body") + ": " + what + " needs " +
                   std::to_string(count) + " bytes, " + std::to_string(left()) +
                   (left() == 1 ? " is" : " are") + " left",
               where);
        return false;
    }

    // Does no check of its own: the caller has already made sure that `width` bytes are there. The
    // bytes 2A 01 00 00 give 0x12A, which is 298, and the position moves on by 4.
    std::uint64_t little(std::size_t width) {
        const std::uint8_t* const bytes = _bytes.data() + (_position - _base);
        _position += width;
        // On a little-endian host the common widths are one load.
        if constexpr (std::endian::native == std::endian::little) {
            if (width == 4) {
                // Copied rather than read through a cast pointer, since a field can start at any
                // alignment.
                std::uint32_t value;
                std::memcpy(&value, bytes, sizeof value);
                return value;
            }
            if (width == 8) {
                std::uint64_t value;
                std::memcpy(&value, bytes, sizeof value);
                return value;
            }
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            value |= std::uint64_t{bytes[i]} << (8 * i);
        }
        return value;
    }

    // Room for `count` children, from the store's vectors when there is one.
    void reserve(tNode& node, std::size_t count) {
        // Only a vector without storage is swapped for a kept one; swapping one in use would take
        // its children away.
        if (_store != nullptr && node.children.capacity() == 0) {
            _store->takeChildren(node.children);
        }
        node.children.reserve(count);
    }

    // A new child of `parent`, made in place.
    tNode& append(tNode& parent, tKind kind, tLabel label) {
        if (_store != nullptr && parent.children.capacity() == 0) {
            _store->takeChildren(parent.children);
        }
        // The reference returned holds until the next append to the same parent, which may move
        // its children. Appending below the new node leaves it in place, and that is what the
        // readers do while they hold it.
        tNode& node = parent.children.emplace_back();
        node.kind = kind;
        node.name = label.name;
        node.index = label.index;
        if (kind == tKind::kObject) {
            if (_store != nullptr) {
                _store->takeObject(node.object);
            }
            // The store leaves the pointer null when it has no object to lend, so one is made
            // here; the code after it uses `node.object` without a test.
            if (node.object == nullptr) {
                node.object = std::make_unique<tObjectInfo>();
            }
        }
        return node;
    }

    void setText(tNode& node, const std::uint8_t* bytes, std::size_t count) {
        // A kept text is taken only when the node's own buffer is too small, so short strings do
        // not use up the store. The lent buffer may still be too small, and `assign` then grows
        // it.
        if (_store != nullptr && count > node.text.capacity()) {
            _store->takeText(node.text);
        }
        node.text.assign(reinterpret_cast<const char*>(bytes), count);
    }

    // A fixed-width value; answers it (sign-extended for i32) or, with the error set, 0.
    std::uint64_t scalar(tNode& parent, tLabel label, tKind kind) {
        const std::size_t width = widthOf(kind);
        if (!need(width, articleAndKind(kind), label)) {
            return 0;
        }
        tNode& node = append(parent, kind, label);
        node.offset = _position;
        node.size = width;
        node.a = little(width);
        if (kind == tKind::kI32 || kind == tKind::kStatusCode) {
            // The bytes FF FF FF FF load as 0xFFFFFFFF, become -1 as an i32 and are stored as
            // 0xFFFFFFFFFFFFFFFF, so that casting `a` back to a signed type gives -1.
            node.a = static_cast<std::uint64_t>(
                static_cast<std::int64_t>(static_cast<std::int32_t>(node.a)));
        }
        return node.a;
    }

    // A counted text: a u32 count of units of `unitSize` bytes, then the units.
    void text(tNode& parent, tLabel label, tKind kind) {
        const std::size_t unitSize = kind == tKind::kWideString ? 2 : 1;
        const std::size_t start = _position;
        if (!need(4, kind == tKind::kWideString ? "a wide string's count" : "a string's length",
                  label)) {
            return;
        }
        const std::uint64_t count = little(4);
        // Divides what is left instead of multiplying the count, so the test cannot overflow. With
        // 7 bytes left, 7 / 2 gives room for 3 wide units and a count of 4 is refused. The test
        // comes before the append, so a text that does not fit leaves no node.
        if (count > left() / unitSize) {
            _ranOut = !_failed && _limit == _end;
            fail(start,
                 (kind == tKind::kWideString ? "wide string of " : "string of ") +
                     std::to_string(count) + (unitSize == 2 ? " units" : " bytes") +
                     " does not fit in the " + std::to_string(left()) + " bytes left",
                 label);
            return;
        }
        tNode& node = append(parent, kind, label);
        node.offset = start;
        node.size = 4 + count * unitSize;
        // The units straight into the node's text, in host order as setWideText keeps them: the
        // stream's bytes as they are on a little-endian host.
        setText(node, _bytes.data() + (_position - _base), count * unitSize);
        // On a big-endian host the bytes just copied are overwritten unit by unit in host order,
        // and `little` moves the position as it reads. The other branch has to move it itself.
        if (kind == tKind::kWideString && std::endian::native != std::endian::little) {
            for (std::size_t i = 0; i < count; ++i) {
                const auto unit = static_cast<char16_t>(little(2));
                std::memcpy(node.text.data() + i * sizeof unit, &unit, sizeof unit);
            }
        } else {
            _position += count * unitSize;
        }
    }

    // tGUID's own form: Data1 (u32), Data2 (u16), Data3 (u16), the 8 bytes of Data4.
    void guid(tNode& parent, tLabel label) {
        // One check covers all 16 bytes, so the reads below need none. The first three fields are
        // little-endian numbers and Data4 is plain bytes in order: 78 56 34 12 at the start gives
        // a Data1 of 0x12345678.
        if (!need(16, "a GUID", label)) {
            return;
        }
        tNode& node = append(parent, tKind::kGUID, label);
        node.offset = _position;
        node.size = 16;
        _GUID value;
        value.Data1 = static_cast<std::uint32_t>(little(4));
        value.Data2 = static_cast<std::uint16_t>(little(2));
        value.Data3 = static_cast<std::uint16_t>(little(2));
        for (std::uint8_t& byte : value.Data4) {
            byte = static_cast<std::uint8_t>(little(1));
        }
        setGUID(node, value);
    }

    // A control element: usage (i32), data type (i32), count (u32).
    void element(tNode& parent, tLabel label) {
        if (!need(12, "a control element", label)) {
            return;
        }
        tNode& node = append(parent, tKind::kElement, label);
        node.offset = _position;
        node.size = 12;
        // Read in separate statements because the order in which function arguments are evaluated
        // is not fixed, and each read moves the position.
        const auto usage = static_cast<std::int32_t>(little(4));
        const auto dataType = static_cast<std::int32_t>(little(4));
        const auto count = static_cast<std::uint32_t>(little(4));
        setElement(node, usage, dataType, count);
    }

    // A u32 count, then that many elements, each at least `minSize` bytes. The elements are
    // decoded as they come, so a count that the bytes cannot hold ends at the first element
    // that is not there, with the count named in the message.
    template <class ScanElement>
    void vector(tNode& parent, const char* name, std::size_t minSize, const char* what,
                ScanElement&& scanElement) {
        const std::size_t start = _position;
        if (!need(4, "a count", {name})) {
            return;
        }
        tNode& node = append(parent, tKind::kVector, {name});
        node.offset = start;
        node.a = little(4);
        // Both values are taken before any element is read, since the elements use up the bytes. A
        // count of 5 with a `minSize` of 4 and 18 bytes left does not fit, as 18 / 4 is 4.
        const bool fits = node.a <= left() / minSize;
        const std::size_t room = left();
        // Room for the elements, so that they are not moved as they come: for a count that the
        // bytes can hold, and at most kReservedElements, so that a hostile count whose first
        // element is not there costs no more than a few pages.
        if (fits) {
            reserve(node, std::min<std::uint64_t>(node.a, kReservedElements));
        }
        {
            tScope scope(*this, {name});
            for (std::size_t i = 0; i < node.a && !_failed; ++i) {
                scanElement(node, tLabel{nullptr, i});
            }
        }
        // Set after a failure too, so that a partial vector covers the bytes that were decoded.
        node.size = _position - start;
        // Adds the likely cause to the element's own error. For the count of 5 above, it says that
        // they take at least 20 bytes and 18 were left. The product cannot overflow, as a u32
        // count times a small `minSize` fits in 64 bits.
        if (_failed && !fits) {
            _errorMessage += "; the count " + std::to_string(node.a) + " at offset " +
                             std::to_string(start) + " cannot fit: " + std::to_string(node.a) +
                             " " + what + " take at least " + std::to_string(node.a * minSize) +
                             " bytes, " + std::to_string(room) + " were left";
        }
    }

    // Reads a marker byte, a u32 name length, the name, a u32 body length and the body. A problem
    // in the framing is a failure, while an unexpected class in the slot only adds a note and
    // decoding goes on.
    void object(tNode& parent, tLabel label, tSlot slot) {
        const std::size_t start = _position;
        if (!need(1, "an object marker", label)) {
            return;
        }
        const std::uint8_t marker = _bytes[_position - _base];
        if (marker > 1) {
            char text[64];
            std::snprintf(text, sizeof text,
                          "bad object marker 0x%02X (00 is a null object, 01 an object)", marker);
            fail(start, text, label);
            return;
        }
        ++_position;
        if (marker == 0) {
            tNode& node = append(parent, tKind::kNull, label);
            node.offset = start;
            node.size = 1;
            if (slot == tSlot::kVariantValue) {
                node.notes.emplace_back("the flag says a value follows, but it is the null object; "
                                        "the library refuses the pair (kStatusWrongClass)");
            }
            return;
        }
        tNode& node = append(parent, tKind::kObject, label);
        node.offset = start;
        // Covers the marker alone until the body length is known, so an object that fails in its
        // header still has a size.
        node.size = 1;
        // `_depth` counts the bodies being decoded around this object. Objects can hold objects,
        // so this limit also bounds the scanner's own recursion.
        if (_depth >= tMemoryObjectReader::kMaxNesting) {
            fail(start,
                 "objects nested deeper than " + std::to_string(tMemoryObjectReader::kMaxNesting),
                 label);
            return;
        }
        const std::size_t nameLengthOffset = _position;
        if (!need(4, "a class name's length", label)) {
            return;
        }
        const std::uint64_t nameLength = little(4);
        // Tested before the bytes are asked for, so an absurd length is reported as over the limit
        // and not as a stream that ends too soon.
        if (nameLength > tMemoryObjectReader::kMaxClassNameLength) {
            fail(nameLengthOffset,
                 "class name length " + std::to_string(nameLength) + " is over the limit of " +
                     std::to_string(tMemoryObjectReader::kMaxClassNameLength),
                 label);
            return;
        }
        if (!need(nameLength, "the class name", label)) {
            return;
        }
        std::string& className = node.object->className;
        className.assign(reinterpret_cast<const char*>(_bytes.data() + (_position - _base)),
                         nameLength);
        if (className.find('\0') != std::string::npos) {
            fail(_position, "the class name holds a NUL byte", label);
            return;
        }
        _position += nameLength;
        // From here on the path holds this object with its class, so later errors pass no label;
        // passing it would name the object twice. The name lives in the separately allocated
        // object info, so the pointer stays good if nodes move.
        tScope scope(*this, label, &className);
        const std::size_t bodyLengthOffset = _position;
        if (!need(4, "a body length", nullptr)) {
            return;
        }
        const std::uint64_t bodyLength = little(4);
        // A body longer than what is left (a stream cut short, mostly) is refused by the
        // reader at its length; its fields are still decoded as far as the bytes go, so
        // that the tree shows where they stop.
        const bool cutShort = bodyLength > left();
        const std::size_t bodyEnd = cutShort ? _limit : _position + bodyLength;
        node.object->bodyOffset = _position;
        node.object->bodyLength = bodyLength;
        node.size = bodyEnd - start;
        const std::string cutShortMessage = cutShort ? "body length " + std::to_string(bodyLength) +
                                                           " is larger than the " +
                                                           std::to_string(left()) + " bytes left"
                                                     : std::string();
        if (cutShort) {
            node.notes.push_back(cutShortMessage);
        }

        const tClassId id = classIdOf(className);
        // The notes go on the object's own node, and the class found, not the one expected,
        // decides how the body is read.
        if (slot == tSlot::kVariantValue && !isVariant(id)) {
            node.notes.emplace_back("not a variant attribute value: the library refuses the pair "
                                    "(kStatusWrongClass)");
        } else if (slot == tSlot::kDescription && !isDescription(id)) {
            node.notes.emplace_back("not a status description: DRAVIK refuses the status "
                                    "(kDravikStatusNotADescription)");
        }
        // An unknown class has no field layout to follow, so its body is kept whole as one raw
        // child and the position jumps to its end, where the next item can be read.
        if (id == tClassId::kUnknown) {
            tNode& raw = append(node, tKind::kRaw, {"body"});
            raw.offset = _position;
            raw.size = bodyEnd - _position;
            setText(raw, _bytes.data() + (_position - _base), raw.size);
            _position = bodyEnd;
            if (cutShort) {
                failAt(bodyLengthOffset, cutShortMessage, nullptr);
            }
            return;
        }
        node.object->known = true;
        reserve(node, kMostObjectFields);

        const std::size_t outerLimit = _limit;
        // Fields may not read past their own body, even when the stream goes on. The outer limit
        // is put back afterwards, on failure as well, since nothing between returns early.
        _limit = bodyEnd;
        ++_depth;
        body(node, id);
        // If a field already ran into the missing bytes, that more exact error stands and this
        // call changes nothing. It takes effect when the fields happen to fit in what is left
        // although the body claimed more.
        if (cutShort) {
            failAt(bodyLengthOffset, cutShortMessage, nullptr);
        } else if (!_failed && _position != bodyEnd) {
            failAt(_position,
                   "the fields end " + std::to_string(bodyEnd - _position) +
                       " bytes before the end of the body; the library refuses the object "
                       "(kVelkanStatusFrameMismatch)",
                   nullptr);
        }
        --_depth;
        _limit = outerLimit;
    }

    void body(tNode& node, tClassId id) {
        switch (id) {
        case tClassId::kVariantI32:
        case tClassId::kVariantU32:
        case tClassId::kVariantU64:
        case tClassId::kVariantF64:
        case tClassId::kVariantWideString:
            variant(node, id);
            break;
        case tClassId::kGenericWithF64:
            vector(node, "_f64Vector", 8, "doubles",
                   [&](tNode& v, tLabel l) { scalar(v, l, tKind::kF64); });
            generic(node);
            break;
        case tClassId::kGeneric:
            generic(node);
            break;
        case tClassId::kConflicting:
            conflicting(node);
            break;
        case tClassId::kDeviceGUID:
            deviceGUID(node);
            break;
        case tClassId::kUnknown:
            break;
        }
    }

    // A wrong tag is only noted: the class name, not the tag, decides which type the value is read
    // as.
    void variant(tNode& node, tClassId id) {
        const auto tag = static_cast<std::int32_t>(scalar(node, {"_dataType"}, tKind::kI32));
        if (_failed) {
            return;
        }
        if (tag != variantTag(id)) {
            node.children.back().notes.push_back(
                "not the tag of this class, " + std::to_string(variantTag(id)) + " (" +
                variantTagName(variantTag(id)) + "); the library keeps the tag as read");
        }
        switch (id) {
        case tClassId::kVariantI32:
            scalar(node, {"_value"}, tKind::kI32);
            break;
        case tClassId::kVariantU32:
            scalar(node, {"_value"}, tKind::kU32);
            break;
        case tClassId::kVariantU64:
            scalar(node, {"_value"}, tKind::kU64);
            break;
        case tClassId::kVariantF64:
            scalar(node, {"_value"}, tKind::kF64);
            break;
        default:
            text(node, {"_value"}, tKind::kWideString);
            break;
        }
    }

    // The fields come in stream order, which has to be kept. No check is needed between them,
    // because after a failure each vector stops at its count and `statusRecord` returns at once.
    void generic(tNode& node) {
        vector(node, "_i32Vector", 4, "values of 4 bytes",
               [&](tNode& v, tLabel l) { scalar(v, l, tKind::kI32); });
        vector(node, "_u32Vector", 4, "values of 4 bytes",
               [&](tNode& v, tLabel l) { scalar(v, l, tKind::kU32); });
        vector(node, "_u64Vector", 8, "values of 8 bytes",
               [&](tNode& v, tLabel l) { scalar(v, l, tKind::kU64); });
        vector(node, "_guidVector", 16, "GUIDs of 16 bytes",
               [&](tNode& v, tLabel l) { guid(v, l); });
        vector(node, "_wideStringVector", 4, "wide strings of at least 4 bytes",
               [&](tNode& v, tLabel l) { text(v, l, tKind::kWideString); });
        vector(node, "_usageAndDataTypeVector", 12, "control elements of 12 bytes",
               [&](tNode& v, tLabel l) { element(v, l); });
        statusRecord(node, {"_internalStatus"}, nullptr);
    }

    void conflicting(tNode& node) {
        vector(node, "_attributeData", 8, "pairs of at least 8 bytes", [&](tNode& v, tLabel l) {
            tNode& pair = append(v, tKind::kRecord, l);
            pair.offset = _position;
            tScope scope(*this, l);
            scalar(pair, {"attributeID"}, tKind::kI32);
            const std::uint64_t flag = scalar(pair, {"flag"}, tKind::kU32);
            // The flag reads as 0 when it could not be read, so `_failed` is tested before its
            // value is trusted. A flag of 1 brings a nested object, 0 ends the pair, and any other
            // value ends it with a note on the flag's node.
            if (!_failed) {
                if (flag == 1) {
                    object(pair, {"value"}, tSlot::kVariantValue);
                } else if (flag != 0) {
                    pair.children.back().notes.emplace_back(
                        "not 1: no value follows, and the library keeps the pair without a value");
                }
            }
            pair.size = _position - pair.offset;
        });
        statusRecord(node, {"_internalStatus"}, nullptr);
    }

    void deviceGUID(tNode& node) {
        const std::uint64_t validity = scalar(node, {"_isValid"}, tKind::kU32);
        if (!_failed && validity != 1) {
            node.children.back().notes.emplace_back(
                "not 1, the word the library's constructors set; the library keeps it as read");
        }
        guid(node, {"_guid"});
    }

    // DRAVIK's status form: code (i32), location flag (u32), and with a location the
    // component (string), file (string), line (u32) and description (object).
    // `title` names a status that stands on its own in the stream, for error messages.
    void statusRecord(tNode& parent, tLabel label, const std::string* title) {
        // Needed because the node is appended before the first read; without it a failure in an
        // earlier field would still leave an empty record in the tree.
        if (_failed) {
            return;
        }
        tNode& node = append(parent, tKind::kRecord, label);
        node.offset = _position;
        reserve(node, kStatusFields);
        tScope scope(*this, label, title);
        scalar(node, {"code"}, tKind::kStatusCode);
        const std::size_t flagOffset = _position;
        const std::uint64_t location = scalar(node, {"location"}, tKind::kU32);
        // A flag above 1 is a failure and not a note, since it does not tell whether the location
        // fields follow. A status without a location is 8 bytes, the code and the flag.
        if (!_failed && location > 1) {
            fail(flagOffset,
                 "location flag " + std::to_string(location) +
                     " is neither 0 nor 1; DRAVIK refuses the status (kDravikStatusBadStream)",
                 {"location"});
        }
        if (!_failed && location == 1) {
            text(node, {"component"}, tKind::kString);
            text(node, {"file"}, tKind::kString);
            scalar(node, {"line"}, tKind::kU32);
            object(node, {"description"}, tSlot::kDescription);
        }
        node.size = _position - node.offset;
    }

    std::span<const std::uint8_t> _bytes;
    std::size_t _base;
    std::size_t _end;
    std::size_t _first;
    std::size_t _position;
    // The end of the innermost body being decoded, or `_end` outside of any; it is never beyond
    // `_end`.
    std::size_t _limit;
    std::uint32_t _depth = 0;
    // May be null, in which case nodes allocate their own storage.
    tNodeStore* _store;
    std::vector<tSegment> _path;
    bool _failed = false;
    bool _lastItemPartial = false;
    bool _ranOut = false; // the failure is only that the stream's bytes stop
    std::size_t _errorOffset = 0;
    std::string _errorMessage;
};

// Vectors of children and texts larger than these are freed rather than kept, and so is
// anything beyond the most of each kind a store keeps.
constexpr std::size_t kMostKeptChildren = 1024;
constexpr std::size_t kMostKeptText = std::size_t{64} << 10;
constexpr std::size_t kMostKept = 4096;
// What a string holds in place.
const std::size_t kShortText = std::string().capacity();

} // namespace

// Collects the storage of a finished tree, children before their parents, since clearing a vector
// destroys its nodes along with whatever was not taken from them. Texts short enough to sit inside
// the string own no buffer and are passed over.
void tNodeStore::recycle(std::vector<tNode>& nodes) {
    for (tNode& node : nodes) {
        if (node.children.capacity() != 0) {
            recycle(node.children);
        }
        if (node.text.capacity() > kShortText) {
            keepText(node.text);
        }
        if (node.object != nullptr) {
            keepObject(node.object);
        }
    }
    nodes.clear();
    if (nodes.capacity() == 0) {
        return;
    }
    // Swapping with a temporary frees the storage, which `clear` would keep.
    if (nodes.capacity() > kMostKeptChildren || _keptChildren == kMostKept) {
        std::vector<tNode>().swap(nodes);
        return;
    }
    // The first `_keptChildren` slots hold storage to lend and those after them are spent ones
    // left by earlier takes, so the list grows only when no spent slot remains.
    if (_keptChildren == _children.size()) {
        _children.emplace_back();
    }
    _children[_keptChildren++].swap(nodes);
}

// A text that is not kept stays with its node and is freed when the node is destroyed. The content
// is left in place here and cleared in `takeText`.
void tNodeStore::keepText(std::string& text) {
    if (text.capacity() > kMostKeptText || _keptTexts == kMostKept) {
        return;
    }
    if (_keptTexts == _texts.size()) {
        _texts.emplace_back();
    }
    _texts[_keptTexts++].swap(text);
}

void tNodeStore::keepObject(std::unique_ptr<tObjectInfo>& object) {
    if (_keptObjects == kMostKept) {
        return;
    }
    // Reset here because `takeObject` lends the object as it is; a field left out would carry its
    // value over into another item. Clearing the name keeps its capacity.
    tObjectInfo& info = *object;
    info.className.clear();
    info.bodyOffset = 0;
    info.bodyLength = 0;
    info.known = false;
    info.walked = false;
    info.walkOfFailed = false;
    info.walk.clear();
    if (_keptObjects == _objects.size()) {
        _objects.emplace_back();
    }
    _objects[_keptObjects++].swap(object);
}

// Lends the storage kept last. With nothing kept, `into` is left as it was, so callers must cope
// with getting no storage, as `reserve` and `append` do by letting the vector allocate.
void tNodeStore::takeChildren(std::vector<tNode>& into) {
    if (_keptChildren != 0) {
        into.swap(_children[--_keptChildren]);
    }
}

void tNodeStore::takeText(std::string& into) {
    if (_keptTexts != 0) {
        into.swap(_texts[--_keptTexts]);
        into.clear();
    }
}

void tNodeStore::takeObject(std::unique_ptr<tObjectInfo>& into) {
    if (_keptObjects != 0) {
        into.swap(_objects[--_keptObjects]);
    }
}

tScan scanStream(std::span<const std::uint8_t> bytes, tForm form, std::size_t base,
                 std::size_t firstIndex, tNodeStore* store) {
    tScan scan;
    tNode root;
    {
        // The scanner lives in its own block so that its destructor has given the path back to the
        // store before the function returns; `result` has to be called before that.
        tScanner scanner(bytes, base, firstIndex, store);
        if (form == tForm::kObjects) {
            scanner.objects(root);
        } else {
            scanner.statuses(root);
        }
        scanner.result(scan);
    }
    // The root only gathers the top-level items and is dropped. After a failure the items still
    // hold all that was decoded, and `lastItemPartial` tells whether the last one is incomplete.
    scan.items = std::move(root.children);
    return scan;
}

} // namespace nBRAXENINSPECT
