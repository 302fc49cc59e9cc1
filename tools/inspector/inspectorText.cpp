/*
 * Turns the codes, GUID bits, doubles and strings held by nodes into text, by two parallel routes:
 * one appends to a std::string, the other fills the room of a tPieces. On the second route, values
 * of bounded length are written in place by writeValueText and text that needs no escape is copied
 * directly. Other values go through out.flush(), which yields a string that the first route can
 * append to. Both routes must give the same text, so a change of format in appendValueText belongs
 * in writeValueText and writeStatusCode too. The choice between copying and escaping rests on
 * tests that read eight bytes at a time.
 */
#include "inspectorText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "_statusRules.h"
#include "braxen/format/text.h"
#include "braxen/tGenericStatusDescription.h"
#include "dravik/dravikStatus.h"
#include "velkan/velkanObject.h"

namespace nBRAXENINSPECT {

using namespace nBRAXEN100;

// A code without a case here is printed as "(unknown)" by both value writers. The length of these
// names counts towards kMostValueText, because writeValueText copies them without checking for
// space.
const char* dataTypeName(std::int32_t dataType) noexcept {
    switch (dataType) {
    case kDataTypeNone:
        return "kDataTypeNone";
    case kDataTypeI32:
        return "kDataTypeI32";
    case kDataTypeU32:
        return "kDataTypeU32";
    case kDataTypeF64:
        return "kDataTypeF64";
    case kDataTypeGUID:
        return "kDataTypeGUID";
    case kDataTypeWideString:
        return "kDataTypeWideString";
    case kDataTypeU64:
        return "kDataTypeU64";
    case kDataTypeAttributeID:
        return "kDataTypeAttributeID";
    case kDataTypeAttributeName:
        return "kDataTypeAttributeName";
    case kDataTypeEnumAttrValue:
        return "kDataTypeEnumAttrValue";
    default:
        return nullptr;
    }
}

const char* usageName(std::int32_t usage) noexcept {
    switch (usage) {
    case kUsageTypeAttributeName:
        return "kUsageTypeAttributeName";
    case kUsageTypeCorrespondingValue:
        return "kUsageTypeCorrespondingValue";
    default:
        return nullptr;
    }
}

// The library's own names are asked for first, so they win if a number were ever shared. Callers
// take null as the sign to describe the code by its sign instead.
const char* codeName(std::int32_t code) noexcept {
    if (const char* name = statusCodeName(code)) {
        return name;
    }
    switch (code) {
    case nVELKAN100::kVelkanStatusUnknownClass:
        return "kVelkanStatusUnknownClass";
    case nVELKAN100::kVelkanStatusEmptyClass:
        return "kVelkanStatusEmptyClass";
    case nVELKAN100::kVelkanStatusEndOfStream:
        return "kVelkanStatusEndOfStream";
    case nVELKAN100::kVelkanStatusBadMarker:
        return "kVelkanStatusBadMarker";
    case nVELKAN100::kVelkanStatusNotExternalizable:
        return "kVelkanStatusNotExternalizable";
    case nVELKAN100::kVelkanStatusNestingTooDeep:
        return "kVelkanStatusNestingTooDeep";
    case nVELKAN100::kVelkanStatusCountTooLarge:
        return "kVelkanStatusCountTooLarge";
    case nVELKAN100::kVelkanStatusFrameMismatch:
        return "kVelkanStatusFrameMismatch";
    case nVELKAN100::kVelkanStatusOutOfMemory:
        return "kVelkanStatusOutOfMemory";
    case nVELKAN100::kVelkanStatusNameTooLong:
        return "kVelkanStatusNameTooLong";
    case nDRAVIK100::kDravikStatusBadStream:
        return "kDravikStatusBadStream";
    case nDRAVIK100::kDravikStatusNotADescription:
        return "kDravikStatusNotADescription";
    default:
        return nullptr;
    }
}

const char* variantTagName(std::int32_t tag) noexcept {
    static constexpr const char* kNames[] = {"i32", "u32", "u64", "f64", "wstring"};
    // The tag is tested on both sides before it indexes the table, since a negative one would read
    // in front of it. Tag 4 gives "wstring"; -1 and 5 give null. The bound 5 must follow the
    // length of kNames.
    return tag >= 0 && tag < 5 ? kNames[tag] : nullptr;
}

void setWideText(tNode& node, const char16_t* units, std::size_t count) {
    // The text's size is then in bytes, not units: three units make six bytes. Code that reads
    // such a node must go by its kind, as nothing in the text tells it from narrow text.
    node.text.assign(reinterpret_cast<const char*>(units), count * sizeof(char16_t));
}

std::u16string wideText(const tNode& node) {
    // The division drops an odd last byte, so five bytes give two units. The bytes are copied
    // rather than read through a cast pointer, because the text's storage is only known to be
    // aligned for char.
    std::u16string units(node.text.size() / sizeof(char16_t), u'\0');
    std::memcpy(units.data(), node.text.data(), units.size() * sizeof(char16_t));
    return units;
}

tGUIDWords guidWords(const _GUID& guid) {
    tGUIDWords words;
    // Data1 and Data2 are widened before the shift, which would otherwise push their bits out. The
    // GUID {6B29FC40-CA47-1067-B31D-00DD010662DA} gives a = 0x6B29FC40CA471067.
    words.a = (std::uint64_t{guid.Data1} << 32) | (std::uint64_t{guid.Data2} << 16) | guid.Data3;
    for (const std::uint8_t byte : guid.Data4) {
        // Shifting before each byte leaves the first one on top after eight passes: the same GUID
        // gives b = 0xB31D00DD010662DA, whatever the host's byte order.
        words.b = (words.b << 8) | byte;
    }
    return words;
}

void setGUID(tNode& node, const _GUID& guid) {
    const tGUIDWords words = guidWords(guid);
    node.a = words.a;
    node.b = words.b;
}

// The inverse of guidWords; the two must change together. The narrowing casts do the masking: for
// the GUID above, a >> 16 is 0x6B29FC40CA47, of which Data2 keeps 0xCA47.
_GUID guidOf(const tNode& node) {
    _GUID guid{};
    guid.Data1 = static_cast<std::uint32_t>(node.a >> 32);
    guid.Data2 = static_cast<std::uint16_t>(node.a >> 16);
    guid.Data3 = static_cast<std::uint16_t>(node.a);
    for (std::size_t i = 0; i < 8; ++i) {
        // The shift runs from 56 for the first byte down to 0 for the eighth.
        guid.Data4[i] = static_cast<std::uint8_t>(node.b >> (56 - 8 * i));
    }
    return guid;
}

std::string guidText(const tNode& node) {
    // The view is copied into a string within the same expression, while the formatting library's
    // temporary result still exists.
    return std::string(nBRAXENFORMAT100::guidText(guidOf(node)).view());
}

std::string doubleText(double value) {
    return std::string(nBRAXENFORMAT100::doubleText(value).view());
}

double doubleOf(const tNode& node) {
    double value;
    // `a` holds the bits of the double, not its value, so they are copied and not converted. 1.0
    // is held as 0x3FF0000000000000; a conversion would give about 4.6e18. Copying also keeps the
    // payload of a NaN.
    std::memcpy(&value, &node.a, sizeof value);
    return value;
}

namespace {

// The formatting library answers memory that ran out with a status and its text cut back; the
// report must not go on without the text, so it becomes the exception the tool's entry points
// turn into their out-of-memory exit.
void textOrThrow(std::int32_t status) {
    // Only negative statuses are failures; zero and positive ones, the warnings, let the text
    // stand.
    if (status < 0) {
        throw std::bad_alloc();
    }
}

} // namespace

void appendQuoted(std::string& out, std::u16string_view units) {
    textOrThrow(nBRAXENFORMAT100::appendQuoted(out, units, nBRAXENFORMAT100::tQuoting::kJson));
}

void appendQuoted(std::string& out, std::string_view bytes) {
    // Names, files and components are nearly always printable ASCII, which stands for itself
    // and is copied in one piece; anything else goes through the formatting library's escapes.
    if (!standsForItself(bytes)) {
        appendQuotedSlow(out, bytes);
        return;
    }
    // The string grows once, for the text and both quotes, and the pointer is taken after that
    // because resize may move the storage. For the same reason `bytes` must not be a view into
    // `out`.
    const std::size_t at = out.size();
    out.resize(at + bytes.size() + 2);
    char* const to = out.data() + at;
    to[0] = '"';
    std::memcpy(to + 1, bytes.data(), bytes.size());
    to[bytes.size() + 1] = '"';
}

void appendQuotedSlow(std::string& out, std::string_view bytes) {
    textOrThrow(nBRAXENFORMAT100::appendQuotedBytes(out, bytes, nBRAXENFORMAT100::tQuoting::kJson));
}

namespace {

// Multiplying this by a byte value repeats it in all eight bytes: times ' ' it is
// 0x2020202020202020.
constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

// Whether any byte of `word` is zero.
constexpr std::uint64_t anyZero(std::uint64_t word) {
    // Subtracting one from a zero byte borrows into its high bit, and ~word discards bytes that
    // had that bit already. The borrow can also mark a 0x01 byte just above a zero one, so the
    // result only tells whether there is a zero, not where.
    return (word - kEachByte) & ~word & kHighBits;
}

// Whether each byte of `word` stands for itself in quoted JSON: from ' ' to '~', neither '"'
// nor '\\'. Below 0x80, a byte below ' ' borrows into its own high bit.
constexpr bool wordStandsForItself(std::uint64_t word) {
    // The terms reject, in order, bytes from 0x80, bytes below ' ', and 0x7F, '"' and '\\', which
    // the XOR turns into zero bytes. For 0x1F, subtracting 0x20 gives 0xFF, whose high bit rejects
    // it; ' ' itself gives 0 and passes. A borrow can mark a good byte only when a lower byte is
    // bad, so the answer for the word stays right.
    return ((word & kHighBits) | ((word - kEachByte * ' ') & ~word & kHighBits) |
            anyZero(word ^ (kEachByte * 0x7F)) | anyZero(word ^ (kEachByte * '"')) |
            anyZero(word ^ (kEachByte * '\\'))) == 0;
}

std::uint64_t wordAt(const char* bytes) {
    std::uint64_t word;
    // The copy allows any alignment, which the overlapping last word of everyWord needs.
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Whether `test` holds for each word of the `size` bytes at `bytes`, eight or more: the whole
// words, then the last eight bytes, which may overlap the words before.
template <class Test> bool everyWord(const char* bytes, std::size_t size, Test&& test) {
    for (std::size_t at = 0; at + 8 <= size; at += 8) {
        if (!test(wordAt(bytes + at))) {
            return false;
        }
    }
    // For 13 bytes the loop tests bytes 0 to 7 and this tests 5 to 12. Below eight bytes size - 8
    // would wrap around, so callers handle short text themselves. For UTF-16 the size is even, so
    // the last word still starts on a whole unit: at byte 2 of 10.
    return size % 8 == 0 || test(wordAt(bytes + size - 8));
}

// A word of bytes of a text shorter than eight bytes (and not empty), overlapping where the
// text is shorter than the word: each byte of it is one of the text's.
std::uint64_t shortTextWord(const char* bytes, std::size_t count) {
    // Two reads of four bytes cover four to seven: with five bytes they take 0 to 3 and 1 to 4.
    if (count >= 4) {
        std::uint32_t low;
        std::uint32_t high;
        std::memcpy(&low, bytes, sizeof low);
        std::memcpy(&high, bytes + count - 4, sizeof high);
        return low | (std::uint64_t{high} << 32);
    }
    // With one to three bytes, count / 2 is 0, 1 and 1, so first, middle and last touch every
    // byte. They are repeated to fill the word, since a byte left at zero would fail the test as a
    // control character. The casts to unsigned char keep bytes from 0x80 from spreading their sign
    // over the rest of the word.
    const std::uint64_t first = static_cast<unsigned char>(bytes[0]);
    const std::uint64_t middle = static_cast<unsigned char>(bytes[count / 2]);
    const std::uint64_t last = static_cast<unsigned char>(bytes[count - 1]);
    return first | (middle << 8) | (last << 16) | (first << 24) | (middle << 32) | (last << 40) |
           (first << 48) | (last << 56);
}

// The same of UTF-16 units, of which the text has one to three.
std::uint64_t shortUnitsWord(const char* bytes, std::size_t units) {
    // Units are read and placed whole, so that each fills one 16-bit part of the word. As with
    // short text, units / 2 is 0, 1 and 1 for one to three units, and the fourth place repeats the
    // first.
    std::uint16_t first;
    std::uint16_t last;
    std::memcpy(&first, bytes, sizeof first);
    std::memcpy(&last, bytes + 2 * (units - 1), sizeof last);
    std::uint16_t middle;
    std::memcpy(&middle, bytes + 2 * (units / 2), sizeof middle);
    return first | (std::uint64_t{middle} << 16) | (std::uint64_t{last} << 32) |
           (std::uint64_t{first} << 48);
}

} // namespace

bool standsForItself(std::string_view bytes) noexcept {
    const std::size_t size = bytes.size();
    if (size < 8) {
        // Empty text must be settled before shortTextWord, which reads the first and last byte.
        return size == 0 || wordStandsForItself(shortTextWord(bytes.data(), size));
    }
    return everyWord(bytes.data(), size, wordStandsForItself);
}

bool unitsStandForThemselves(std::string_view unitBytes) noexcept {
    // The high byte of each unit must be zero; with it set to a byte that stands for itself,
    // the low bytes are checked as narrow text.
    constexpr std::uint64_t kHighOfEach =
        std::endian::native == std::endian::little ? 0xFF00FF00FF00FF00 : 0x00FF00FF00FF00FF;
    constexpr std::uint64_t kA = kEachByte * 'a';
    // Zero high bytes would fail the narrow test as control characters, hence the 'a' put in their
    // place. On a little-endian host the unit 0x0041 becomes 0x6141 and passes, 0x0022 becomes
    // 0x6122 and fails on the quote, and 0x0141 already fails the first condition.
    const auto wordStands = [](std::uint64_t word) {
        return (word & kHighOfEach) == 0 && wordStandsForItself(word | (kA & kHighOfEach));
    };
    // Rounding down to whole units leaves an odd last byte out of the test, as appendQuotedWide
    // leaves it out of the text.
    const std::size_t units = unitBytes.size() / sizeof(char16_t);
    const std::size_t size = units * sizeof(char16_t);
    if (size < 8) {
        return units == 0 || wordStands(shortUnitsWord(unitBytes.data(), units));
    }
    return everyWord(unitBytes.data(), size, wordStands);
}

void appendQuoted(tPieces& out, std::string_view bytes) {
    if (!standsForItself(bytes)) {
        appendQuotedSlow(out.flush(), bytes);
        return;
    }
    // room is never asked for more than kRoom, so longer text goes through put, quotes apart.
    if (bytes.size() + 2 > tPieces::kRoom) {
        out.put('"');
        out.put(bytes);
        out.put('"');
        return;
    }
    char* const to = out.room(bytes.size() + 2);
    to[0] = '"';
    std::memcpy(to + 1, bytes.data(), bytes.size());
    to[bytes.size() + 1] = '"';
    out.took(to + bytes.size() + 2);
}

void appendQuotedWide(tPieces& out, std::string_view unitBytes) {
    const std::size_t count = unitBytes.size() / sizeof(char16_t);
    if (!unitsStandForThemselves(unitBytes)) {
        // The formatting library takes real char16_t units, so the bytes are first copied into
        // storage aligned for them.
        std::u16string units(count, u'\0');
        std::memcpy(units.data(), unitBytes.data(), count * sizeof(char16_t));
        appendQuoted(out.flush(), units);
        return;
    }
    // Each unit is one byte of ASCII; the text goes in pieces that fit the room.
    out.put('"');
    // `done` counts units, each of which takes two bytes of input and one of output. Empty text
    // skips the loop and leaves just the two quotes.
    for (std::size_t done = 0; done < count;) {
        const std::size_t now = std::min(count - done, tPieces::kRoom);
        char* const to = out.room(now);
        for (std::size_t i = 0; i < now; ++i) {
            char16_t unit;
            std::memcpy(&unit, unitBytes.data() + (done + i) * sizeof unit, sizeof unit);
            to[i] = static_cast<char>(unit);
        }
        out.took(to + now);
        done += now;
    }
    out.put('"');
}

void appendClassName(tPieces& out, const std::string& className) {
    // Printable ASCII without '"' or '\\' is tested a word at a time; only a name with one of
    // those is tested a byte at a time.
    const bool plain = standsForItself(className)
                           ? className.find(' ') == std::string::npos
                           : std::all_of(className.begin(), className.end(),
                                         [](char c) { return c > ' ' && c <= '~'; });
    // A name such as a"b stays unquoted, because only spaces and bytes outside printable ASCII
    // call for quotes here.
    if (!plain) {
        appendQuoted(out, className);
        return;
    }
    // An empty name counts as plain, and is shown as two quotes so that it stays visible in the
    // report.
    if (className.empty()) {
        out.put("\"\"");
    } else {
        out.put(className);
    }
}

std::string classNameText(const std::string& className) {
    for (const char c : className) {
        // Where char is signed, bytes from 0x80 are negative and fail the first comparison; where
        // it is unsigned they fail the second. The rule must stay that of appendClassName.
        if (c <= ' ' || c > '~') {
            std::string quoted;
            appendQuoted(quoted, className);
            return quoted;
        }
    }
    return className.empty() ? std::string("\"\"") : className;
}

namespace {

template <class Integer> void appendInteger(std::string& out, Integer value) {
    // The longest 64-bit number takes 20 characters, sign included, so to_chars cannot run out of
    // space and its error code needs no test.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

} // namespace

void appendValueText(std::string& out, const tNode& node) {
    switch (node.kind) {
    case tKind::kI32:
    case tKind::kStatusCode:
        appendInteger(out, signedValue(node));
        break;
    case tKind::kU32:
    case tKind::kU64:
        appendInteger(out, node.a);
        break;
    case tKind::kF64: {
        const double value = doubleOf(node);
        out += nBRAXENFORMAT100::doubleText(value).view();
        // NaNs with different bits can share one text, so the bits are added, as in
        // (0x7FF8000000000000). With the leading space and the ending zero they take 22 of the 24
        // bytes.
        if (std::isnan(value)) {
            char bits[24];
            std::snprintf(bits, sizeof bits, " (0x%016llX)",
                          static_cast<unsigned long long>(node.a));
            out += bits;
        }
        break;
    }
    case tKind::kWideString:
        appendQuoted(out, wideText(node));
        break;
    case tKind::kString:
        appendQuoted(out, node.text);
        break;
    case tKind::kGUID:
        out += guidText(node);
        break;
    case tKind::kElement: {
        const std::int32_t usage = elementUsage(node);
        const std::int32_t dataType = elementDataType(node);
        out += "{usage ";
        appendInteger(out, usage);
        // A usage without a name is shown as its number alone, whereas an unnamed data type is
        // marked "(unknown)".
        if (const char* name = usageName(usage)) {
            out += ' ';
            out += name;
        }
        out += ", data type ";
        appendInteger(out, dataType);
        const char* name = dataTypeName(dataType);
        out += ' ';
        out += name != nullptr ? name : "(unknown)";
        out += ", count ";
        appendInteger(out, elementCount(node));
        out += '}';
        break;
    }
    case tKind::kObject:
        out += "object ";
        // An object node must have its record here; an absent object has the kind kNull.
        out += classNameText(node.object->className);
        break;
    case tKind::kNull:
        out += "null object";
        break;
    case tKind::kVector:
        out += "count ";
        appendInteger(out, node.a);
        break;
    case tKind::kRecord:
    case tKind::kRaw:
        break;
    }
    // The number is already written by the switch; this adds what it means. The sign is described
    // only when the code has no name.
    if (node.kind == tKind::kStatusCode) {
        const auto code = static_cast<std::int32_t>(signedValue(node));
        if (const char* name = codeName(code)) {
            out += ' ';
            out += name;
        } else {
            out += code == 0 ? " (success)" : code > 0 ? " (warning)" : " (error)";
        }
    }
}

namespace {

// The names of codes are the inspector's own, at most 40 bytes.
char* writeStatusCode(char* to, std::int32_t code) {
    // At most 11 characters of number, a space and 40 of name, 52 in all, well within the
    // kMostValueText that callers provide.
    to = writeDecimalText(to, std::int64_t{code});
    if (const char* name = codeName(code)) {
        *to = ' ';
        return copy(to + 1, name);
    }
    return code == 0  ? copy(to, " (success)")
           : code > 0 ? copy(to, " (warning)")
                      : copy(to, " (error)");
}

} // namespace

void appendStatusCode(tPieces& out, std::int32_t code) {
    // The length is not known beforehand, so room for the longest value is asked for and took is
    // given the true end.
    out.took(writeStatusCode(out.room(kMostValueText), code));
}

bool valueTextIsBounded(tKind kind) noexcept {
    // These kinds must match the cases of writeValueText: one listed here without a case there
    // would print nothing. Strings and class names stay out because the stream sets their length;
    // doubles and GUIDs because the formatting library writes them.
    switch (kind) {
    case tKind::kI32:
    case tKind::kStatusCode:
    case tKind::kU32:
    case tKind::kU64:
    case tKind::kElement:
    case tKind::kNull:
    case tKind::kVector:
        return true;
    default:
        return false;
    }
}

// Nothing here checks for space: `to` must have kMostValueText bytes free.
char* writeValueText(char* to, const tNode& node) noexcept {
    switch (node.kind) {
    case tKind::kI32:
        return writeDecimalText(to, signedValue(node));
    case tKind::kStatusCode:
        return writeStatusCode(to, static_cast<std::int32_t>(signedValue(node)));
    case tKind::kU32:
    case tKind::kU64:
        return writeDecimalText(to, node.a);
    // The longest case. With 11 characters for each code, 28 and 22 for the longest names and even
    // 20 digits for the count, it comes to 122 bytes. Longer names or more fields must be weighed
    // against kMostValueText.
    case tKind::kElement: {
        const std::int32_t usage = elementUsage(node);
        const std::int32_t dataType = elementDataType(node);
        to = copy(to, "{usage ");
        to = writeDecimalText(to, std::int64_t{usage});
        if (const char* name = usageName(usage)) {
            *to = ' ';
            to = copy(to + 1, name);
        }
        to = copy(to, ", data type ");
        to = writeDecimalText(to, std::int64_t{dataType});
        const char* name = dataTypeName(dataType);
        *to = ' ';
        to = copy(to + 1, name != nullptr ? name : "(unknown)");
        to = copy(to, ", count ");
        to = writeDecimalText(to, std::uint64_t{elementCount(node)});
        *to = '}';
        return to + 1;
    }
    case tKind::kNull:
        return copy(to, "null object");
    case tKind::kVector:
        to = copy(to, "count ");
        return writeDecimalText(to, node.a);
    default:
        return to;
    }
}

void appendValueText(tPieces& out, const tNode& node) {
    if (valueTextIsBounded(node.kind)) {
        out.took(writeValueText(out.room(kMostValueText), node));
        return;
    }
    switch (node.kind) {
    case tKind::kWideString:
        appendQuotedWide(out, node.text);
        break;
    case tKind::kString:
        appendQuoted(out, node.text);
        break;
    case tKind::kGUID:
        out.put(nBRAXENFORMAT100::guidText(guidOf(node)).view());
        break;
    case tKind::kObject:
        out.put("object ");
        appendClassName(out, node.object->className);
        break;
    default:
        // Doubles arrive here, along with records and raw bytes, for which the string version
        // appends nothing.
        appendValueText(out.flush(), node);
        break;
    }
}

std::string valueText(const tNode& node) {
    std::string text;
    appendValueText(text, node);
    return text;
}

void appendLabel(std::string& out, const tNode& node) {
    // A name wins over the index, which is used only when the name is null. It is written as it
    // stands, without quotes or escapes.
    if (node.name != nullptr) {
        out += node.name;
        return;
    }
    out += '[';
    appendInteger(out, node.index);
    out += ']';
}

void appendLabel(tPieces& out, const tNode& node) {
    if (node.name != nullptr) {
        out.put(std::string_view(node.name));
        return;
    }
    out.put('[');
    out.decimal(node.index);
    out.put(']');
}

std::string labelText(const tNode& node) {
    std::string text;
    appendLabel(text, node);
    return text;
}

} // namespace nBRAXENINSPECT
