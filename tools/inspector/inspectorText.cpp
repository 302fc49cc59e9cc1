/*
 * Turns nodes and bare codes into the text the inspector shows, and packs and unpacks the values a
 * node keeps in raw form. valueText() ties it together: it chooses by the node's kind and calls
 * the unpacking, quoting and name functions. The packing pairs must agree on their layout,
 * setWideText() with wideText() and setGUID() with guidText(). Name lookups answer null for a code
 * they do not know, and the caller decides what to print instead. No state is kept between calls.
 */
#include "inspectorText.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "braxen/format/text.h"
#include "braxen/tGenericStatusDescription.h"
#include "dravik/dravikStatus.h"
#include "statusRules.h"
#include "velkan/velkanObject.h"

namespace nBRAXENINSPECT {

using namespace nBRAXEN100;

// The null answer matters to valueText(), which then prints "(unknown)" after the number.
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

// An unnamed usage is not an error, so valueText() prints just its number.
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

const char* codeName(std::int32_t code) noexcept {
    // The library's own names come first; the switch is reached only for codes it has no name for.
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
    // The range test comes before the index, so a tag read from a stream, negative or too large,
    // is harmless here: 0 gives "i32", 4 gives "wstring", 5 and -1 give null.
    return tag >= 0 && tag < 5 ? kNames[tag] : nullptr;
}

// Keeps the units as raw bytes in the host's byte order, two for each unit, so five units fill 10
// bytes. Such a text has to be read back through wideText(), not as characters.
void setWideText(tNode& node, const char16_t* units, std::size_t count) {
    node.text.assign(reinterpret_cast<const char*>(units), count * sizeof(char16_t));
}

std::u16string wideText(const tNode& node) {
    std::u16string units(node.text.size() / sizeof(char16_t), u'\0');
    // Copied as bytes because the string's buffer is an array of char and need not be aligned for
    // 16-bit units.
    std::memcpy(units.data(), node.text.data(), units.size() * sizeof(char16_t));
    return units;
}

void setGUID(tNode& node, const _GUID& guid) {
    // Packs the GUID into two 64-bit words in the order it is printed:
    // {6B29FC40-CA47-1067-B31D-00DD010662DA} gives a = 0x6B29FC40CA471067 and b =
    // 0xB31D00DD010662DA.
    node.a = (std::uint64_t{guid.Data1} << 32) | (std::uint64_t{guid.Data2} << 16) | guid.Data3;
    node.b = 0;
    for (const std::uint8_t byte : guid.Data4) {
        node.b = (node.b << 8) | byte;
    }
}

std::string guidText(const tNode& node) {
    _GUID guid{};
    // The casts cut off the fields that lie above the wanted one after the shift.
    guid.Data1 = static_cast<std::uint32_t>(node.a >> 32);
    guid.Data2 = static_cast<std::uint16_t>(node.a >> 16);
    guid.Data3 = static_cast<std::uint16_t>(node.a);
    for (std::size_t i = 0; i < 8; ++i) {
        // The first byte was pushed in first and sits highest, so it is taken with a shift of 56
        // and the last with 0.
        guid.Data4[i] = static_cast<std::uint8_t>(node.b >> (56 - 8 * i));
    }
    return std::string(nBRAXENFORMAT100::guidText(guid).view());
}

std::string doubleText(double value) {
    return std::string(nBRAXENFORMAT100::doubleText(value).view());
}

double doubleOf(const tNode& node) {
    double value;
    // Takes the bit pattern as it is; a conversion from the integer would give another number.
    // 0x3FF8000000000000 becomes 1.5.
    std::memcpy(&value, &node.a, sizeof value);
    return value;
}

void appendQuoted(std::string& out, std::u16string_view units) {
    nBRAXENFORMAT100::appendQuoted(out, units, nBRAXENFORMAT100::tQuoting::kJson);
}

void appendQuoted(std::string& out, std::string_view bytes) {
    nBRAXENFORMAT100::appendQuotedBytes(out, bytes, nBRAXENFORMAT100::tQuoting::kJson);
}

std::string classNameText(const std::string& className) {
    for (const char c : className) {
        // Bytes from 0x80 up are caught whether char is signed or not: they are either negative,
        // and so below the space, or above '~'. A space is caught too, since unquoted it would
        // blur where the name ends.
        if (c <= ' ' || c > '~') {
            std::string quoted;
            appendQuoted(quoted, className);
            return quoted;
        }
    }
    // An empty name passes the loop untouched and is shown as a pair of quotes, so that it does
    // not vanish from the output.
    return className.empty() ? std::string("\"\"") : className;
}

std::string valueText(const tNode& node) {
    std::string text;
    switch (node.kind) {
    case tKind::kI32:
    case tKind::kStatusCode:
        text = std::to_string(signedValue(node));
        break;
    case tKind::kU32:
    case tKind::kU64:
        text = std::to_string(node.a);
        break;
    case tKind::kF64: {
        const double value = doubleOf(node);
        text = doubleText(value);
        // The word for a NaN does not tell which one it is, so the 16 hex digits of its bits
        // follow. The text takes 21 characters and the terminator, within the 24 of the buffer.
        if (std::isnan(value)) {
            char bits[24];
            std::snprintf(bits, sizeof bits, " (0x%016llX)",
                          static_cast<unsigned long long>(node.a));
            text += bits;
        }
        break;
    }
    case tKind::kWideString:
        appendQuoted(text, wideText(node));
        break;
    case tKind::kString:
        appendQuoted(text, node.text);
        break;
    case tKind::kGUID:
        text = guidText(node);
        break;
    case tKind::kElement: {
        const std::int32_t usage = elementUsage(node);
        const std::int32_t dataType = elementDataType(node);
        text = "{usage " + std::to_string(usage);
        if (const char* name = usageName(usage)) {
            text += std::string(" ") + name;
        }
        text += ", data type " + std::to_string(dataType);
        const char* name = dataTypeName(dataType);
        // With usage 7, data type 99 and count 3, and no name for either code, the result is
        // "{usage 7, data type 99 (unknown), count 3}".
        text += name != nullptr ? std::string(" ") + name : std::string(" (unknown)");
        text += ", count " + std::to_string(elementCount(node)) + "}";
        break;
    }
    case tKind::kObject:
        text = "object " + classNameText(node.object->className);
        break;
    case tKind::kNull:
        text = "null object";
        break;
    case tKind::kVector:
        text = "count " + std::to_string(node.a);
        break;
    case tKind::kRecord:
    // These have no value of their own, and the text stays empty.
    case tKind::kRaw:
        break;
    }
    if (node.kind == tKind::kStatusCode) {
        const auto code = static_cast<std::int32_t>(signedValue(node));
        if (const char* name = codeName(code)) {
            text += std::string(" ") + name;
        } else {
            // Without a name the sign still tells the outcome: an unnamed -5 becomes "-5 (error)",
            // an unnamed 5 becomes "5 (warning)".
            text += code == 0 ? " (success)" : code > 0 ? " (warning)" : " (error)";
        }
    }
    return text;
}

// The name wins when there is one; the index is used only for nodes whose name is null, such as
// vector elements.
std::string labelText(const tNode& node) {
    return node.name != nullptr ? std::string(node.name) : "[" + std::to_string(node.index) + "]";
}

} // namespace nBRAXENINSPECT
