// The program of docs/guide.md. Its code is the guide's C++ blocks, in the guide's order: each
// block is a region of this file between "[guide:<name>]" and "[guide:end]", and outside the
// regions there are only comments. examples/guide/checkGuide.py checks that the guide shows
// the regions verbatim and that the program prints what the guide shows;
// tools/check-guide.sh builds the blocks as they stand on the page against an installed
// braxen.
// [guide:includes]
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>

#include "braxen/tConflictingAttributesStatusDescription.h"
#include "braxen/tDeviceGUIDStatusDescription.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxen/tGenericStatusDescriptionWithF64.h"
#include "braxen/tVariantAttributeData.h"
#include "braxen/versions.h"

#include "dravik/dravikStatus.h"
#include "velkan/velkanStream.h"

using namespace nBRAXEN100;
// [guide:end]

// [guide:vocabulary]
// The driver's own vocabulary: attribute IDs and the usage types its message formatter knows.
// The description stores any usage type unchanged; only 43 and 83 are the library's own.
constexpr std::int32_t kAttributeSampleRate = 501;
constexpr std::int32_t kAttributeInputMode = 502;
constexpr std::int32_t kInputModeDifferential = 601;
constexpr std::int32_t kAttributePhysicalChannel = 506;
constexpr tUsageType kUsageTypeChannelName = static_cast<tUsageType>(1001);
constexpr tUsageType kUsageTypeMinimum = static_cast<tUsageType>(1002);
constexpr tUsageType kUsageTypeMaximum = static_cast<tUsageType>(1003);
constexpr tUsageType kUsageTypeDevice = static_cast<tUsageType>(1004);
constexpr tUsageType kUsageTypeSuggestion = static_cast<tUsageType>(1005);

// The driver's status code for "the value is out of range".
constexpr std::int32_t kStatusValueOutOfRange = -71010;

// The device the statuses below name.
const _GUID kDeviceGuid = {
    0x6b29fc40, 0xca47, 0x1067, {0xb3, 0x1d, 0x00, 0xdd, 0x01, 0x06, 0x62, 0xda}};
// [guide:end]

// [guide:generic]
void describeSampleRateOutOfRange(tGenericStatusDescription& description) {
    // {43, 8, 1} with the attribute ID, then {83, 1, 1} with the value.
    description.setAttributeAndCorrespondingValue(kAttributeSampleRate, std::uint32_t{250000});
    description.set(kUsageTypeMinimum, std::uint32_t{1000});
    description.set(kUsageTypeMaximum, std::uint32_t{100000});
    // Tab and line feed are stored as spaces.
    description.set(kUsageTypeChannelName, nSTL::wstring(u"devA/ch0	ref"));
    description.set(kUsageTypeDevice, nVELKAN100::tGUID(kDeviceGuid));
    // A usage type without values: {1005, -1, 0}.
    description.set(kUsageTypeSuggestion);
}
// [guide:end]

// [guide:generic-f64]
void describeRangeInVolts(tGenericStatusDescriptionWithF64& description) {
    description.setAttributeAndCorrespondingValue(kAttributeSampleRate, 12.5);
    description.set(kUsageTypeMinimum, nSTL::vector<double>{-10.0, -5.0});
    description.set(kUsageTypeMaximum, nSTL::vector<double>{10.0, 5.0});
    // Everything the generic description takes works here too.
    description.set(kUsageTypeChannelName, nSTL::wstring(u"devA/ch1"));
}
// [guide:end]

// [guide:conflicting]
void describeConflict(tConflictingAttributesStatusDescription& description) {
    // One pair per attribute, in the order given; the value's type picks its variant class.
    description.set(kAttributeSampleRate, 250000.0);
    description.set(kAttributeInputMode, std::int32_t{kInputModeDifferential});
    description.set(kAttributePhysicalChannel, nSTL::wstring(u"devA/ch0"));
}
// [guide:end]

// [guide:device-guid]
tDeviceGUIDStatusDescription describeDevice() {
    return tDeviceGUIDStatusDescription(nVELKAN100::tGUID(kDeviceGuid));
}
// [guide:end]

// [guide:hand-to-status]
// The status keeps its own clone of the description: the caller's may go away.
std::int32_t raiseOutOfRange(nDRAVIK100::tStatus2& status,
                             const nDRAVIK100::iStatus2Description& description) {
    // Answers 0, or a negative status for a part the status could not keep (the code is
    // set in any case).
    return status._allocateImplementationObject(kStatusValueOutOfRange, "mydriver", __FILE__,
                                                __LINE__, &description);
}
// [guide:end]

// [guide:stream]
// Writes the status, its description included, to a memory stream.
bool writeStatus(const nDRAVIK100::tStatus2& status, nVELKAN100::tMemoryObjectWriter& writer) {
    std::int32_t streamStatus = 0;
    status.writeExternal(writer, streamStatus);
    return streamStatus == 0;
}
// [guide:end]

// [guide:read-back]
// Reads a status written by writeStatus from bytes of another component. The reader trusts
// nothing: a short, forged or unknown stream leaves `status` as it was and answers false.
bool readStatus(const std::uint8_t* bytes, std::size_t size, nDRAVIK100::tStatus2& status) {
    nVELKAN100::tMemoryObjectReader reader(bytes, size);
    std::int32_t streamStatus = 0;
    status.readExternal(reader, streamStatus);
    return streamStatus == 0;
}

// The status's description as a generic description, or null when it has none or another.
const tGenericStatusDescription* genericDescriptionOf(const nDRAVIK100::tStatus2& status) {
    const nDRAVIK100::iStatus2Description* description = status.getDescription();
    if (description == nullptr) {
        return nullptr;
    }
    return static_cast<const tGenericStatusDescription*>(
        description->___CPPKRLDynamicCast(&tGenericStatusDescription::___classID));
}
// [guide:end]

// [guide:stream-object]
// A description travels on its own as an object: its class name, then its fields.
bool roundTrip(const tDeviceGUIDStatusDescription& sent, tDeviceGUIDStatusDescription& received) {
    std::int32_t status = 0;
    nVELKAN100::tMemoryObjectWriter writer;
    writer.writeObject(&sent, status);

    nVELKAN100::tMemoryObjectReader reader(writer.data(), writer.size());
    // The reader makes the object by its class name; the caller owns it.
    nVELKAN100::iExternalizable* object = reader.readObject(status);
    if (object == nullptr) {
        return false;
    }
    nVELKAN100::tObject& read = object->___ORBGetTObject();
    const auto* description = static_cast<const tDeviceGUIDStatusDescription*>(
        read.___CPPKRLDynamicCast(&tDeviceGUIDStatusDescription::___classID));
    if (description != nullptr) {
        received = *description;
    }
    // Objects from the broker go back through their class, never through delete.
    std::int32_t deleteStatus = 0;
    read.getClass(deleteStatus).deleteInstance(&read, deleteStatus);
    return status == 0 && description != nullptr;
}
// [guide:end]

// [guide:formatter]
// One value vector and the formatter's read position in it. take() is the only way to reach
// a value, and it refuses to read past the end, so a description from a stream that does not
// keep the walk's promise cannot make the formatter read outside a vector.
template <class Value> class tReadPosition {
public:
    explicit tReadPosition(const nSTL::vector<Value>& values) : _values(values) {}

    // The next `count` values through `use`, or false (nothing taken) when fewer remain.
    template <class Use> bool take(std::uint64_t count, Use&& use) {
        if (count > _values.size() - _position) {
            return false;
        }
        for (std::uint64_t i = 0; i < count; ++i) {
            use(_values[_position++]);
        }
        return true;
    }
    bool atEnd() const { return _position == _values.size(); }

private:
    const nSTL::vector<Value>& _values;
    std::size_t _position = 0;
};

void appendText(std::string& text, const nSTL::wstring& value) {
    text += '"';
    for (const char16_t unit : value) {
        text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    text += '"';
}

void appendGUID(std::string& text, const nVELKAN100::tGUID& value) {
    const _GUID& g = value.getValue();
    char buffer[40];
    std::snprintf(buffer, sizeof buffer,
                  "{%08" PRIX32 "-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<std::uint32_t>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                  g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    text += buffer;
}

// Walks the control elements in order and builds the message text. `f64Values` is the
// doubles' vector of a tGenericStatusDescriptionWithF64, or an empty vector. Answers false
// for a description that must not be walked: a failed one, an unknown data type, an element
// asking for more values than remain, or values left over at the end.
bool formatMessage(const tGenericStatusDescription& description,
                   const nSTL::vector<double>& f64Values, std::string& text) {
    if (description.isValid() == 0) {
        return false;
    }
    tReadPosition<std::int32_t> i32(description.getI32Vector());
    tReadPosition<std::uint32_t> u32(description.getU32Vector());
    tReadPosition<std::uint64_t> u64(description.getU64Vector());
    tReadPosition<double> f64(f64Values);
    tReadPosition<nVELKAN100::tGUID> guids(description.getGUIDVector());
    tReadPosition<nSTL::wstring> texts(description.getWideStringVector());

    const auto number = [&text](auto value) { text += ' ' + std::to_string(value); };
    const auto word = [&text](const nSTL::wstring& value) {
        text += ' ';
        appendText(text, value);
    };
    const auto guid = [&text](const nVELKAN100::tGUID& value) {
        text += ' ';
        appendGUID(text, value);
    };

    for (const _tUsageAndDataType& element : description.getUsageAndDataTypeVector()) {
        // A real formatter picks a message template by the usage type; this one names it.
        if (element.usageType == kUsageTypeAttributeName) {
            text += text.empty() ? "attribute" : "; attribute";
        } else if (element.usageType == kUsageTypeCorrespondingValue) {
            text += " =";
        } else {
            text +=
                (text.empty() ? "usage " : "; usage ") + std::to_string(element.usageType) + ':';
        }
        bool taken = false;
        switch (element.dataType) {
        case kDataTypeNone:
            taken = element.count == 0;
            break;
        case kDataTypeI32:
        case kDataTypeAttributeID:
        case kDataTypeAttributeName:
            taken = i32.take(element.count, number);
            break;
        case kDataTypeEnumAttrValue:
            // The attribute's ID, then `count` of its values.
            taken = i32.take(std::uint64_t{element.count} + 1, number);
            break;
        case kDataTypeU32:
            taken = u32.take(element.count, number);
            break;
        case kDataTypeU64:
            taken = u64.take(element.count, number);
            break;
        case kDataTypeF64:
            taken = f64.take(element.count, number);
            break;
        case kDataTypeGUID:
            taken = guids.take(element.count, guid);
            break;
        case kDataTypeWideString:
            taken = texts.take(element.count, word);
            break;
        default:
            break;
        }
        if (!taken) {
            return false;
        }
    }
    return i32.atEnd() && u32.atEnd() && u64.atEnd() && f64.atEnd() && guids.atEnd() &&
           texts.atEnd();
}
// [guide:end]

// [guide:conflicting-walk]
// Appends the value as the variant class T, or answers false when it is not one.
template <class T> bool appendVariant(std::string& text, const iVariantData& value) {
    const auto* typed = static_cast<const tVariantAttributeData<T>*>(
        value.___CPPKRLDynamicCast(&tVariantAttributeData<T>::___classID));
    if (typed == nullptr) {
        return false;
    }
    if constexpr (std::is_same_v<T, nSTL::wstring>) {
        appendText(text, typed->getValue());
    } else {
        text += std::to_string(typed->getValue());
    }
    return true;
}

// The pairs of a conflicting-attributes description, as "ID=value" texts.
std::string formatConflict(const tConflictingAttributesStatusDescription& description) {
    std::string text;
    for (const auto& [attributeID, value] : description.getAttributeData()) {
        text += (text.empty() ? "" : ", ") + std::to_string(attributeID) + '=';
        // A pair whose value could not be made, copied or read holds null.
        bool shown = false;
        if (value != nullptr) {
            // The tag names the variant class.
            switch (value->getDataType()) {
            case 0:
                shown = appendVariant<std::int32_t>(text, *value);
                break;
            case 1:
                shown = appendVariant<std::uint32_t>(text, *value);
                break;
            case 2:
                shown = appendVariant<std::uint64_t>(text, *value);
                break;
            case 3:
                shown = appendVariant<double>(text, *value);
                break;
            case 4:
                shown = appendVariant<nSTL::wstring>(text, *value);
                break;
            default:
                break;
            }
        }
        if (!shown) {
            text += '?';
        }
    }
    return text;
}
// [guide:end]

// [guide:is-valid]
// The setters take no status: a description records its own failures (out of memory while
// it was built) in an internal status, which isValid reports and which travels with it.
std::int32_t raiseDescribed(nDRAVIK100::tStatus2& status,
                            const tGenericStatusDescription& description) {
    if (description.isValid() == 0) {
        // Report the status without the broken description rather than not at all.
        return status._allocateImplementationObject(kStatusValueOutOfRange, "mydriver", __FILE__,
                                                    __LINE__, nullptr);
    }
    return status._allocateImplementationObject(kStatusValueOutOfRange, "mydriver", __FILE__,
                                                __LINE__, &description);
}
// [guide:end]

// [guide:version-check]
// At start-up a component checks that the installed braxen serves the range it was built for.
bool braxenIsCompatible() {
    std::int32_t status = 0;
    compareVersion(tSSVersion(0x01B0C000), tSSVersion(0x01004C00), status, "mydriver");
    // 0 (or a warning) when the ranges overlap; -50000, -50252 or -50253 otherwise, with a
    // trace line through DRAVIK.
    return status >= 0;
}
// [guide:end]

// [guide:main]
// A status's whole way: built and raised by the driver, streamed, read back by another
// component and turned into text there.
int main() {
    tGenericStatusDescription description;
    describeSampleRateOutOfRange(description);
    nDRAVIK100::tStatus2 status;
    nVELKAN100::tMemoryObjectWriter writer;
    if (raiseDescribed(status, description) < 0 || !writeStatus(status, writer)) {
        return 1;
    }

    nDRAVIK100::tStatus2 received;
    std::string message;
    const tGenericStatusDescription* carried = nullptr;
    if (readStatus(writer.data(), writer.size(), received)) {
        carried = genericDescriptionOf(received);
    }
    if (carried == nullptr || !formatMessage(*carried, nSTL::vector<double>{}, message)) {
        return 1;
    }
    std::printf("status %d: %s\n", static_cast<int>(received.getCode()), message.c_str());

    // A stream cut short is refused, and the status read into stays as it was.
    nDRAVIK100::tStatus2 cut;
    const bool cutRead = readStatus(writer.data(), writer.size() - 1, cut);
    std::printf("cut short: %s, code %d\n", cutRead ? "read" : "refused",
                static_cast<int>(cut.getCode()));

    tGenericStatusDescriptionWithF64 volts;
    describeRangeInVolts(volts);
    std::string voltsMessage;
    if (formatMessage(volts, volts.getF64Vector(), voltsMessage)) {
        std::printf("with doubles: %s\n", voltsMessage.c_str());
    }

    tConflictingAttributesStatusDescription conflict;
    describeConflict(conflict);
    std::printf("conflicting: %s\n", formatConflict(conflict).c_str());

    const tDeviceGUIDStatusDescription device = describeDevice();
    tDeviceGUIDStatusDescription deviceRead;
    const bool arrived = roundTrip(device, deviceRead) && (deviceRead == device) == 1;
    std::printf("device GUID description: %s\n", arrived ? "arrived equal" : "lost");

    std::printf("installed braxen: %s\n", braxenIsCompatible() ? "compatible" : "incompatible");
    return 0;
}
// [guide:end]
