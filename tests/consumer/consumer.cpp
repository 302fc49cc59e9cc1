// A program outside the braxen tree, built against an installed prefix or a braxen source tree
// added to its build. It builds a generic status description, raises a status with it from its
// own line, writes the status and the description itself to an object stream with VELKAN's
// memory writer, reads both back and checks that what came back equals what went in, then
// formats the status read back with braxen::format from a catalogue of its own and prints the
// message. It also checks that the library it runs with is the version that the package
// announced: BRAXEN_EXPECTED_VERSION from the CMake build, or the first argument (pkg-config
// --modversion), and that <tokenizer.h> is its own. Exits non-zero on any mismatch.
#include <tokenizer.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "braxen/descriptionCast.h"
#include "braxen/format/catalog.h"
#include "braxen/format/formatter.h"
#include "braxen/raise.h"
#include "braxen/stl/string.h"
#include "braxen/stl/vector.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxen/versions.h"
#include "dravik/dravikStatus.h"
#include "keel/keelVersion.h"
#include "velkan/velkanObject.h"
#include "velkan/velkanStream.h"

namespace {

using nBRAXEN100::descriptionCast;
using nBRAXEN100::raise;
using nBRAXEN100::tGenericStatusDescription;
using nBRAXEN100::tUsageType;

constexpr std::int32_t kStatusCode = -71010;
constexpr std::int32_t kAttributeSampleRate = 501;
constexpr tUsageType kUsageTypeChannelName = static_cast<tUsageType>(1001);
constexpr tUsageType kUsageTypeDevice = static_cast<tUsageType>(1002);
constexpr tUsageType kUsageTypeLimits = static_cast<tUsageType>(1003);

// The consumer's own words for its status, attribute and usages.
constexpr const char* kCatalog = R"({"languages": {"en": {
    "statuses": {"-71010": "{severity} {code} in {component} at {file}:{line}"},
    "attributes": {"501": "Sample rate"},
    "usages": {"43": "Attribute", "83": "Requested value", "1001": "Channel", "1002": "Device",
               "1003": "Limits"}}}})";

int failures = 0;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "consumer: FAILED: %s\n", what);
        ++failures;
    }
}

void checkVersion(const char* expected) {
    std::int32_t status = 0;
    char text[16];
    nBRAXEN100::getCurrentVersion(status).toString(text);
    const std::size_t expectedLength = std::strlen(expected);
    // "1.11.0f0" begins with the package's "1.11.0", followed by the phase letter.
    check(expectedLength > 0 && std::strncmp(text, expected, expectedLength) == 0 &&
              text[expectedLength] >= 'a' && text[expectedLength] <= 'z',
          "the library's version is the package's");
    nBRAXEN100::compareVersion(nBRAXEN100::getCurrentVersion(status),
                               nBRAXEN100::getOldestCompatibleVersion(status), status, "consumer");
    check(status == 0, "the library accepts its own range");
    std::printf("consumer: libbraxenu %s, package %s\n", text, expected);
}

void buildDescription(tGenericStatusDescription& description) {
    description.setAttributeAndCorrespondingValue(kAttributeSampleRate, std::uint32_t{250000});
    description.set(kUsageTypeChannelName, nSTL::wstring(u"devA/ch0\tdiff"));
    description.set(kUsageTypeDevice,
                    nVELKAN100::tGUID(_GUID{
                        0x6b29fc40, 0xca47, 0x1067, {0xb3, 0x1d, 0, 0xdd, 1, 6, 0x62, 0xda}}));
    description.set(kUsageTypeLimits, nSTL::vector<std::uint64_t>{1000, 100000});
    description.setWithEnumAttrValue(kUsageTypeLimits, kAttributeSampleRate, std::int32_t{-3});
}

} // namespace

int main(int argc, char** argv) {
#if defined(BRAXEN_EXPECTED_VERSION)
    const char* expected = BRAXEN_EXPECTED_VERSION;
#else
    const char* expected = argc > 1 ? argv[1] : "";
#endif
    (void)argc;
    (void)argv;
    checkVersion(expected);
    check(consumer::myTokenizer("devA ch0  diff") == 3, "<tokenizer.h> is the consumer's own");

    tGenericStatusDescription description;
    buildDescription(description);
    check(description.isValid() == 1, "the description is valid");
    check(description.getUsageAndDataTypeVector().size() == 6, "six control elements");
    check(description.getWideStringVector().size() == 1 &&
              description.getWideStringVector()[0] == u"devA/ch0 diff",
          "the tab is stored as a space");

    // The status keeps a clone of the description and the line it is raised from.
    nDRAVIK100::tStatus2 status;
    const std::uint32_t raisedAt = __LINE__ + 1;
    const std::int32_t raised = raise(status, kStatusCode, "consumer", &description);
    check(raised == 0, "the status takes the description");
    check(std::strcmp(status.getFile(), __FILE__) == 0 && status.getLine() == raisedAt,
          "the status holds the consumer's own file and line");
    // The first error wins: a second raise leaves the status as it was.
    check(raise(status, kStatusCode - 1, "other") == 0 && status.getCode() == kStatusCode &&
              status.getLine() == raisedAt,
          "a second error does not replace the first");

    std::int32_t streamStatus = 0;
    nVELKAN100::tMemoryObjectWriter writer;
    status.writeExternal(writer, streamStatus);
    writer.writeObject(&description, streamStatus);
    check(streamStatus == 0, "writing succeeds");

    nVELKAN100::tMemoryObjectReader reader(writer.data(), writer.size());
    nDRAVIK100::tStatus2 received;
    received.readExternal(reader, streamStatus);
    nVELKAN100::iExternalizable* object = reader.readObject(streamStatus);
    check(streamStatus == 0 && reader.remaining() == 0, "reading takes the whole stream");

    check(received.getCode() == kStatusCode, "the status code comes back");
    check(std::strcmp(received.getComponent(), "consumer") == 0, "the component comes back");
    check(received.getLine() == raisedAt, "the line comes back");
    const auto* carried = descriptionCast<tGenericStatusDescription>(received.getDescription());
    check(carried != nullptr && (*carried == description) == 1,
          "the status's description comes back equal");
    const tGenericStatusDescription* direct =
        object != nullptr ? descriptionCast<tGenericStatusDescription>(&object->___ORBGetTObject())
                          : nullptr;
    check(direct != nullptr && (*direct == description) == 1,
          "the streamed description comes back equal");

    if (object != nullptr) {
        // An object read from a stream belongs to the reader's caller, who destroys it
        // through its class.
        nVELKAN100::tObject& read = object->___ORBGetTObject();
        std::int32_t deleteStatus = 0;
        read.getClass(deleteStatus).deleteInstance(&read, deleteStatus);
        check(deleteStatus == 0, "the object read is destroyed through its class");
    }

    // The message of the status read back, in the consumer's words.
    nBRAXENFORMAT100::tCatalog catalog;
    std::string error;
    check(catalog.loadText(kCatalog, "consumer.json", error) == 0, error.c_str());
    std::string message;
    check(nBRAXENFORMAT100::formatStatus(received, catalog.language("en"), message) == 0,
          "the status formats");
    const std::string where = ":" + std::to_string(raisedAt) + "\n";
    check(message.find("-71010 in consumer at ") != std::string::npos &&
              message.find(where) != std::string::npos,
          "the message's first line names the code, component and line");
    check(message.find("  Attribute: Sample rate\n  Requested value: 250000\n") !=
                  std::string::npos &&
              message.find("  Channel: \"devA/ch0 diff\"\n") != std::string::npos,
          "the message names the attribute and the channel in the consumer's words");
    std::fputs(message.c_str(), stdout);

    std::printf("consumer: %zu stream bytes, %s\n", writer.size(),
                failures == 0 ? "all checks passed" : "FAILED");
    return failures == 0 ? 0 : 1;
}
