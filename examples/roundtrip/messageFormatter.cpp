/*
 * Turns a status into text: a first line with severity, code and origin, then indented lines for
 * its description. formatStatus asks the description which class it is and hands it to the
 * matching printer. For the generic classes, tGenericWalk goes through the control elements in
 * order and draws their values from one tCursor per value vector, so a walk is good for a single
 * pass from first element to last. Numbers found on the way become words through lookUp and the
 * tables, and values become text through the text overloads.
 */
#include "messageFormatter.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "braxen/tVariantAttributeData.h"
#include "driverStatuses.h"

namespace nRoundtrip {

using namespace nBRAXEN100;

namespace {

// --- the driver's catalog ----------------------------------------------------------------------

struct tName {
    std::int32_t value;
    const char* text;
};

constexpr tName kUsageLabels[] = {
    {kUsageTypeAttributeName, "Attribute"}, {kUsageTypeCorrespondingValue, "Requested value"},
    {kUsageTypeMinimum, "Minimum"},         {kUsageTypeMaximum, "Maximum"},
    {kUsageTypeChannelName, "Channel"},     {kUsageTypeDevice, "Device"},
    {kUsageTypeSuggestion, "Suggestion"},   {kUsageTypeSupportedValues, "Supported values"},
    {kUsageTypeRangeEnd, "Range"},
};

constexpr tName kAttributeNames[] = {
    {kAttributeSampleRate, "Sampling Rate"},     {kAttributeInputMode, "Input Mode"},
    {kAttributeMaximumVoltage, "Maximum Value"}, {kAttributeMinimumVoltage, "Minimum Value"},
    {kAttributeChannelName, "Physical Channel"},
};

constexpr tName kEnumValueNames[] = {
    {kInputModeDifferential, "Differential"},
    {kInputModeReferenced, "Referenced"},
};

// The first match wins. A number without an entry still yields readable text: attribute 999
// becomes "attribute 999", with `kind` as the leading word.
template <std::size_t N>
std::string lookUp(const tName (&names)[N], std::int32_t value, const char* kind) {
    for (const tName& name : names) {
        if (name.value == value) {
            return name.text;
        }
    }
    return std::string(kind) + " " + std::to_string(value);
}

// --- values as text ----------------------------------------------------------------------------

std::string utf8(const nSTL::wstring& text) {
    // The input is read as UTF-16 code units, so one character may take two turns of `text`.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // The ++i consumes the low half, so the loop does not meet it again as a lone
            // surrogate. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            // A surrogate without its partner has no UTF-8 form, so the replacement character
            // stands in for it.
            c = 0xFFFD;
        }
        // The lead byte carries the top bits and each following byte six more: U+00E9 becomes C3
        // A9.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string text(std::int32_t value) {
    return std::to_string(value);
}
std::string text(std::uint32_t value) {
    return std::to_string(value);
}
std::string text(std::uint64_t value) {
    return std::to_string(value);
}
std::string text(double value) {
    // %g keeps six significant digits, so 1234567 prints as 1.23457e+06; even with a sign and a
    // three-digit exponent it fits the buffer.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}
std::string text(const nSTL::wstring& value) {
    return "\"" + utf8(value) + "\"";
}
std::string text(const nVELKAN100::tGUID& value) {
    const _GUID& g = value.getValue();
    // The text takes 38 characters with its braces and dashes, plus the terminating null. Widening
    // the format means enlarging this buffer.
    char buffer[40];
    std::snprintf(buffer, sizeof buffer,
                  "{%08" PRIX32 "-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<std::uint32_t>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buffer;
}

// --- the walk over a generic description -----------------------------------------------------

// One read position in a value vector. take() hands out the next entries, at most as many as
// the vector still holds, and tells how many were missing.
template <class Value> class tCursor {
public:
    // The vector is borrowed and must outlive the cursor unchanged. Null counts as an empty
    // vector.
    explicit tCursor(const nSTL::vector<Value>* values) : _values(values) {}

    template <class Print> std::uint64_t take(std::uint64_t wanted, Print&& print) {
        const std::size_t size = _values != nullptr ? _values->size() : 0;
        // _position never passes size, so the subtraction cannot wrap. The comparison is made in
        // 64 bits, so a huge count from a stream is not cut down first. With 3 entries, position 2
        // and 5 wanted, one is printed and 4 are returned as missing.
        const std::uint64_t available = std::min<std::uint64_t>(wanted, size - _position);
        for (std::uint64_t i = 0; i < available; ++i) {
            print((*_values)[_position++]);
        }
        return wanted - available;
    }

private:
    const nSTL::vector<Value>* _values;
    std::size_t _position = 0;
};

class tGenericWalk {
public:
    // `f64` is null for a description without doubles; F64 elements then report all their values
    // as missing. The description is held by reference and must outlive the walk.
    tGenericWalk(const tGenericStatusDescription& d, const nSTL::vector<double>* f64)
        : _d(d), _i32(&d.getI32Vector()), _u32(&d.getU32Vector()), _u64(&d.getU64Vector()),
          _guid(&d.getGUIDVector()), _strings(&d.getWideStringVector()), _f64(f64) {}

    std::string lines() {
        std::string out;
        // Element order matters: elements of one data type share a cursor, so each one's values
        // begin where the previous one's ended. A second call would continue from the used-up
        // positions.
        for (const _tUsageAndDataType& element : _d.getUsageAndDataTypeVector()) {
            out += "  " + lookUp(kUsageLabels, element.usageType, "usage type") + ":" +
                   values(element) + "\n";
        }
        return out;
    }

private:
    std::string values(const _tUsageAndDataType& element) {
        std::string out;
        const char* separator = " ";
        // The first value follows a space and later ones a comma, so 5 and 6 become " 5, 6".
        auto list = [&](const std::string& value) {
            out += separator + value;
            separator = ", ";
        };
        std::uint64_t missing = 0;
        switch (element.dataType) {
        case kDataTypeNone:
            break;
        case kDataTypeI32:
            missing = _i32.take(element.count, [&](std::int32_t v) { list(text(v)); });
            break;
        case kDataTypeU32:
            missing = _u32.take(element.count, [&](std::uint32_t v) { list(text(v)); });
            break;
        case kDataTypeF64:
            missing = _f64.take(element.count, [&](double v) { list(text(v)); });
            break;
        case kDataTypeGUID:
            missing = _guid.take(element.count, [&](const nVELKAN100::tGUID& v) { list(text(v)); });
            break;
        case kDataTypeWideString:
            missing = _strings.take(element.count, [&](const nSTL::wstring& v) { list(text(v)); });
            break;
        case kDataTypeU64:
            missing = _u64.take(element.count, [&](std::uint64_t v) { list(text(v)); });
            break;
        // IDs live in the same vector as plain I32 values and move the same cursor.
        case kDataTypeAttributeID:
        case kDataTypeAttributeName:
            missing = _i32.take(element.count, [&](std::int32_t id) {
                list(lookUp(kAttributeNames, id, "attribute"));
            });
            break;
        case kDataTypeEnumAttrValue: {
            // The attribute's ID (the element before names it), then its values.
            missing = _i32.take(1, [](std::int32_t) {});
            missing += _i32.take(element.count, [&](std::int32_t value) {
                list(lookUp(kEnumValueNames, value, "value"));
            });
            break;
        }
        default:
            // No cursor moves here, as the vector such an element would read from is not known.
            // Later elements go on from the current positions.
            return " (data type " + std::to_string(element.dataType) + " is unknown)";
        }
        if (missing != 0) {
            // Values that were there stay in the line: count 3 with only a 7 left gives " 7 (2
            // values missing)".
            out += " (" + std::to_string(missing) + " values missing)";
        }
        return out;
    }

    const tGenericStatusDescription& _d;
    tCursor<std::int32_t> _i32;
    tCursor<std::uint32_t> _u32;
    tCursor<std::uint64_t> _u64;
    tCursor<nVELKAN100::tGUID> _guid;
    tCursor<nSTL::wstring> _strings;
    tCursor<double> _f64;
};

// --- the other descriptions ------------------------------------------------------------------

template <class T> const T* as(const nDRAVIK100::iStatus2Description& description) {
    // The class ID decides whether the object is a T; the static_cast only gives the untyped
    // answer its type. Callers take null as "not this class".
    return static_cast<const T*>(description.___CPPKRLDynamicCast(&T::___classID));
}

// Leaves `out` untouched when the value is not a T, so that calls can be chained until one fits. A
// new T also needs a text overload.
template <class T> bool appendValue(const iVariantData& value, std::string& out) {
    const auto* typed = static_cast<const tVariantAttributeData<T>*>(
        value.___CPPKRLDynamicCast(&tVariantAttributeData<T>::___classID));
    if (typed != nullptr) {
        out += text(typed->getValue());
    }
    return typed != nullptr;
}

std::string conflictingLines(const tConflictingAttributesStatusDescription& d) {
    std::string out = "  Conflicting attributes:\n";
    for (const auto& [attributeID, value] : d.getAttributeData()) {
        out += "    " + lookUp(kAttributeNames, attributeID, "attribute") + " = ";
        // The null test must come first, since the attempts dereference the value. The chain stops
        // at the first type that fits, so one value is appended at most; a value of none of these
        // types also prints as "(no value)".
        if (value == nullptr ||
            !(appendValue<std::int32_t>(*value, out) || appendValue<std::uint32_t>(*value, out) ||
              appendValue<std::uint64_t>(*value, out) || appendValue<double>(*value, out) ||
              appendValue<nSTL::wstring>(*value, out))) {
            out += "(no value)";
        }
        out += "\n";
    }
    return out;
}

} // namespace

std::string formatStatus(const nDRAVIK100::tStatus2& status) {
    const std::int32_t code = status.getCode();
    // The sign of the code sets the severity: -71010 is an error, 71020 a warning, 0 a success.
    std::string out = std::string(code < 0   ? "Error "
                                  : code > 0 ? "Warning "
                                             : "Success ") +
                      std::to_string(code);
    if (status.hasImplementationObject()) {
        const std::string file = status.getFile();
        // Only the file name is kept: "src/a.cpp" becomes "a.cpp". Without a separator
        // find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole string.
        out += " from " + std::string(status.getComponent()) + " (" +
               file.substr(file.find_last_of("/\\") + 1) + ":" + std::to_string(status.getLine()) +
               ")";
    }
    out += "\n";
    const nDRAVIK100::iStatus2Description* description = status.getDescription();
    if (description == nullptr) {
        return out;
    }
    // The F64 class has to be tried first because such a description also answers as the generic
    // class; the other way round its doubles would be reported as missing.
    if (const auto* f64 = as<tGenericStatusDescriptionWithF64>(*description)) {
        out += tGenericWalk(*f64, &f64->getF64Vector()).lines();
    } else if (const auto* generic = as<tGenericStatusDescription>(*description)) {
        out += tGenericWalk(*generic, nullptr).lines();
    } else if (const auto* conflicting =
                   as<tConflictingAttributesStatusDescription>(*description)) {
        out += conflictingLines(*conflicting);
    } else if (const auto* device = as<tDeviceGUIDStatusDescription>(*description)) {
        out += "  Device: " + text(device->getGUID()) + "\n";
    } else {
        out += "  (a description this formatter does not know)\n";
    }
    return out;
}

} // namespace nRoundtrip
