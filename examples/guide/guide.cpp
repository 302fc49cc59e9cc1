// The program of docs/guide.md. Its code is the guide's C++ blocks, in the guide's order: each
// block is a region of this file between "[guide:<name>]" and "[guide:end]", and outside the
// regions there are only comments. examples/guide/checkGuide.py checks that the guide shows
// the regions verbatim and that the program prints what the guide shows;
// tools/check-guide.sh builds the blocks as they stand on the page against an installed
// braxen.
// [guide:includes]
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "braxen/descriptionCast.h"
#include "braxen/format/catalog.h"
#include "braxen/format/errorCode.h"
#include "braxen/format/formatter.h"
#include "braxen/format/statusReader.h"
#include "braxen/format/walker.h"
#include "braxen/raise.h"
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
const _GUID kDeviceGUID = {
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
    description.set(kUsageTypeDevice, nVELKAN100::tGUID(kDeviceGUID));
    // A usage type without values: {1005, -1, 0}.
    description.set(kUsageTypeSuggestion);
}
// [guide:end]

// [guide:generic-f64]
void describeRangeInVolts(tGenericStatusDescriptionWithF64& description) {
    description.setAttributeAndCorrespondingValue(kAttributeSampleRate, 12.5);
    description.set(kUsageTypeMinimum, nSTL::vector<double>{-10.0, -5.0});
    description.set(kUsageTypeMaximum, nSTL::vector<double>{10.0, 5.0});
    // Everything the generic description takes works here too: UTF-8 text, for one.
    description.setUtf8(kUsageTypeChannelName, "devA/ch1 (shunt 10 Ω)");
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
    return tDeviceGUIDStatusDescription(nVELKAN100::tGUID(kDeviceGUID));
}
// [guide:end]

// [guide:hand-to-status]
// Raises the driver's status with the description, recording this file and line. The status
// keeps its own clone of the description: the caller's may go away.
std::int32_t raiseOutOfRange(nDRAVIK100::tStatus2& status,
                             const nDRAVIK100::iStatus2Description& description) {
    // Answers 0, or a negative status for a part the status could not keep (the code is
    // set in any case).
    return raise(status, kStatusValueOutOfRange, "mydriver", &description);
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
    return descriptionCast<tGenericStatusDescription>(status.getDescription());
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
    const auto* description = descriptionCast<tDeviceGUIDStatusDescription>(object);
    if (description != nullptr) {
        received = *description;
    }
    // Objects from the broker go back through their class, never through delete.
    nVELKAN100::tObject& read = object->___ORBGetTObject();
    std::int32_t deleteStatus = 0;
    read.getClass(deleteStatus).deleteInstance(&read, deleteStatus);
    return status == 0 && description != nullptr;
}
// [guide:end]

// [guide:catalog]
// The driver's words, as its catalogue file holds them: a template for the status's first
// line, and names for its attributes, enumerated values and usage types. A reader that has the
// file loads it with loadFile.
constexpr std::string_view kCatalog = R"({
  "languages": {
    "en": {
      "statuses": { "-71010": "{severity} {code} from {component}: {attribute} out of range" },
      "attributes": { "501": "Sample Rate", "502": "Input Mode", "506": "Physical Channel" },
      "values": { "502": { "601": "Differential" } },
      "usages": { "43": "Attribute", "83": "Requested value", "1001": "Channel",
                  "1002": "Minimum", "1003": "Maximum", "1004": "Device", "1005": "Suggestion" }
    }
  }
})";

// The message of a status read from a stream, in the catalogue's English words. A warning
// from formatStatus means that the description was not sound (control elements that do not
// match the values, a failed description, a pair without a value): the text says what.
std::string messageOf(const nDRAVIK100::tStatus2& status,
                      const nBRAXENFORMAT100::tCatalog& catalog) {
    std::string text;
    nBRAXENFORMAT100::formatStatus(status, catalog.language("en"), text);
    return text;
}
// [guide:end]

// [guide:walker]
// The value requested for an attribute: the element {83, 1, 1} right after the element
// {43, 8, 1} that names the attribute. The walker bounds every read by its vector; at the
// first element that does not match its values this reader trusts nothing more.
std::optional<std::uint32_t> requestedValue(const tGenericStatusDescription& description,
                                            std::int32_t attributeID) {
    nBRAXENFORMAT100::tWalker walker(description);
    nBRAXENFORMAT100::tVisit visit;
    bool named = false;
    while (walker.next(visit)) {
        if (visit.kind != nBRAXENFORMAT100::tVisitKind::kElement) {
            return std::nullopt;
        }
        if (named && visit.element.usageType == kUsageTypeCorrespondingValue &&
            visit.u32().size() == 1) {
            return visit.u32()[0];
        }
        named = visit.element.usageType == kUsageTypeAttributeName && visit.hasAttribute() &&
                visit.attributeID() == attributeID;
    }
    return std::nullopt;
}
// [guide:end]

// [guide:conflicting-walk]
// The pairs of a conflicting-attributes description as "ID=value"; a value the pair could not
// keep shows as "?".
std::string formatConflict(const tConflictingAttributesStatusDescription& description) {
    std::string text;
    for (const auto& [attributeID, value] : description.getAttributeData()) {
        text += (text.empty() ? "" : ", ") + std::to_string(attributeID) + '=';
        if (nBRAXENFORMAT100::appendVariantValue(text, value) != 0) {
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
        return raise(status, kStatusValueOutOfRange, "mydriver");
    }
    return raise(status, kStatusValueOutOfRange, "mydriver", &description);
}
// [guide:end]

// [guide:version-check]
// At start-up a component checks that the installed braxen serves the versions it accepts:
// the newest first, then the oldest. Answers success (or a warning) when the ranges overlap,
// and -50000, -50252 or -50253 otherwise, after a trace line through DRAVIK.
std::error_code checkBraxenVersion(tSSVersion newest, tSSVersion oldest) {
    std::int32_t status = 0;
    compareVersion(newest, oldest, status, "mydriver");
    return nBRAXENFORMAT100::toErrorCode(status);
}
// [guide:end]

// [guide:read-log]
// Prints the message of every status of a log (statuses written one after the other), read one
// at a time, so a log of any length costs what its largest status costs. Answers the count, or
// -1 when the log does not end after a whole status.
int printLog(const std::uint8_t* bytes, std::size_t size,
             const nBRAXENFORMAT100::tCatalog& catalog) {
    nBRAXENFORMAT100::tStatusReader reader;
    if (reader.openMemory(bytes, size) != 0) {
        return -1;
    }
    int count = 0;
    std::string text; // reused: the messages after the first few allocate nothing
    nBRAXENFORMAT100::tReadResult result;
    while ((result = reader.next()) == nBRAXENFORMAT100::tReadResult::kItem) {
        text.clear();
        nBRAXENFORMAT100::formatStatus(reader.status(), catalog.language("en"), text);
        std::printf("at byte %llu: %s", static_cast<unsigned long long>(reader.offset()),
                    text.c_str());
        ++count;
    }
    return result == nBRAXENFORMAT100::tReadResult::kEnd ? count : -1;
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

    nBRAXENFORMAT100::tCatalog catalog;
    std::string error;
    if (catalog.loadText(kCatalog, "kCatalog", error) < 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    nDRAVIK100::tStatus2 received;
    if (!readStatus(writer.data(), writer.size(), received)) {
        return 1;
    }
    std::printf("%s", messageOf(received, catalog).c_str());
    if (const tGenericStatusDescription* carried = genericDescriptionOf(received)) {
        const std::optional<std::uint32_t> rate = requestedValue(*carried, kAttributeSampleRate);
        std::printf("requested sample rate: %u\n", rate ? static_cast<unsigned>(*rate) : 0u);
    }

    // A stream cut short is refused, and the status read into stays as it was.
    nDRAVIK100::tStatus2 cut;
    const bool cutRead = readStatus(writer.data(), writer.size() - 1, cut);
    std::printf("cut short: %s, code %d\n", cutRead ? "read" : "refused",
                static_cast<int>(cut.getCode()));

    // A log: statuses written one after the other, read back one at a time.
    nVELKAN100::tMemoryObjectWriter log;
    if (!writeStatus(status, log) || !writeStatus(received, log)) {
        return 1;
    }
    std::printf("log of %d statuses\n", printLog(log.data(), log.size(), catalog));

    tGenericStatusDescriptionWithF64 volts;
    describeRangeInVolts(volts);
    std::string voltsText;
    nBRAXENFORMAT100::formatDescription(volts, catalog.language("en"), voltsText);
    std::printf("with doubles:\n%s", voltsText.c_str());

    tConflictingAttributesStatusDescription conflict;
    describeConflict(conflict);
    std::printf("conflicting: %s\n", formatConflict(conflict).c_str());

    const tDeviceGUIDStatusDescription device = describeDevice();
    tDeviceGUIDStatusDescription deviceRead;
    const bool arrived = roundTrip(device, deviceRead) && (deviceRead == device) == 1;
    std::printf("device GUID description: %s\n", arrived ? "arrived equal" : "lost");

    // Built against these headers, the component accepts their version and every one back to
    // the oldest they are compatible with.
    const std::error_code version =
        checkBraxenVersion(tSSVersion(kCurrentVersion), tSSVersion(kOldestCompatibleVersion));
    std::printf("installed braxen: %s\n",
                version.value() < 0 ? version.message().c_str() : "compatible");
    const std::error_code swapped =
        checkBraxenVersion(tSSVersion(kOldestCompatibleVersion), tSSVersion(kCurrentVersion));
    std::printf("arguments swapped: %d, %s\n", swapped.value(), swapped.message().c_str());
    return 0;
}
// [guide:end]
