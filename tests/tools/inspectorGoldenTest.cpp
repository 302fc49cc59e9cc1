// braxen-inspect on streams written here: by the library's own writer (one stream per
// class, a bare status, a stream cut short) and by hand (control elements that do not match
// their values, objects the library refuses or reads differently, unknown classes). Each
// run's output, error line and exit status are compared with a file in golden/; run the
// test with BRAXEN_UPDATE_GOLDEN=1 to rewrite the files after a deliberate change.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <regex>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "braxen/stl/string.h"
#include "braxen/stl/vector.h"
#include "braxen/tConflictingAttributesStatusDescription.h"
#include "braxen/tDeviceGUIDStatusDescription.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxen/tGenericStatusDescriptionWithF64.h"
#include "braxen/tVariantAttributeData.h"
#include "braxen/versions.h"
#include "braxenTestSupport/descriptionTestSupport.h"
#include "braxenTestSupport/failingNew.h"
#include "dravik/dravikStatus.h"
#if defined(BRAXEN_EXAMPLE_CATALOG)
#include "driverStatuses.h"
#endif
#include "braxen/format/catalog.h"
#include "braxen/format/formatter.h"
#include "braxen/format/text.h"
#include "inspector.h"
#include "inspectorScanner.h"
#include "inspectorText.h"
#include "keel/keelTesting.h"
#include "velkan/velkanStream.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

using namespace nBRAXEN100;
using nBRAXEN100::nTESTSUPPORT::makeGUID;
using nBRAXEN100::nTESTSUPPORT::tByteBuilder;
using nBRAXEN100::nTESTSUPPORT::tBytes;
using nVELKAN100::iExternalizable;
using nVELKAN100::tGUID;

const char* const kGeneric = "nBRAXEN100::tGenericStatusDescription";
const char* const kConflicting = "nBRAXEN100::tConflictingAttributesStatusDescription";
const char* const kDeviceGUID = "nBRAXEN100::tDeviceGUIDStatusDescription";
const char* const kVariantI32 = "nBRAXEN100::tVariantAttributeData<i32>";

// --- streams ---------------------------------------------------------------------------------

// Objects written one after the other with the library's writer.
tBytes objectStream(std::initializer_list<const iExternalizable*> objects) {
    nVELKAN100::tMemoryObjectWriter writer;
    std::int32_t status = 0;
    for (const iExternalizable* object : objects) {
        writer.writeObject(object, status);
    }
    EXPECT_EQ(status, 0);
    return tBytes(writer.data(), writer.data() + writer.size());
}

// A frame as writeObject lays it out, around a body built by hand.
tBytes frame(const char* className, const tBytes& body) {
    return tByteBuilder()
        .u8(1)
        .narrow(className)
        .u32(static_cast<std::uint32_t>(body.size()))
        .bytes(body)
        .get();
}

struct tObjectDeleter {
    void operator()(nVELKAN100::tObject* object) const {
        std::int32_t status = 0;
        object->getClass(status).deleteInstance(object, status);
    }
};

// A variant value made through its class, as the library makes them.
template <class T> std::unique_ptr<tVariantAttributeData<T>, tObjectDeleter> newValue(T value) {
    std::int32_t status = 0;
    nVELKAN100::tObject* object =
        nVELKAN100::tClass(&tVariantAttributeData<T>::___myClassImplementation).newInstance(status);
    EXPECT_EQ(status, 0);
    auto* typed = static_cast<tVariantAttributeData<T>*>(
        object->___CPPKRLDynamicCast(&tVariantAttributeData<T>::___classID));
    typed->initialize(std::move(value));
    return std::unique_ptr<tVariantAttributeData<T>, tObjectDeleter>(typed);
}

nSTL::wstring wide(std::u16string_view text) {
    return nSTL::wstring(text.data(), text.size());
}

template <class T> tBytes variantStream(T value) {
    auto object = newValue<T>(std::move(value));
    return objectStream({object.get()});
}

// A description as a driver component builds one: every kind of setter.
void fill(tGenericStatusDescription& description) {
    description.setAttributeAndCorrespondingValue(1250, std::int32_t{-3});
    description.setAttributeAndCorrespondingValue(1251, std::uint32_t{4000000000u});
    description.set(tUsageType(200), std::numeric_limits<std::uint64_t>::max());
    description.set(tUsageType(201), tGUID(makeGUID(1)));
    description.set(tUsageType(202), wide(u"tab\there, line\nfeed, return\r"));
    description.setWithAttributeID(tUsageType(203), 1300);
    description.setWithEnumAttrValue(tUsageType(204), 1301, nSTL::vector<std::int32_t>{1, 2, 3});
    description.set(tUsageType(205));
}

tBytes genericStream() {
    tGenericStatusDescription description;
    fill(description);
    return objectStream({&description});
}

tBytes genericWithF64Stream() {
    tGenericStatusDescriptionWithF64 description;
    description.setAttributeAndCorrespondingValue(1260, 2.5);
    description.set(tUsageType(210), nSTL::vector<double>{std::numeric_limits<double>::quiet_NaN(),
                                                          -0.0, 1e300, 0.1});
    description.set(tUsageType(211), nSTL::vector<std::uint32_t>{7, 8});
    return objectStream({&description});
}

tBytes conflictingStream() {
    tConflictingAttributesStatusDescription description;
    description.set(1, std::int32_t{-1});
    description.set(2, std::uint32_t{2});
    description.set(3, std::uint64_t{3});
    description.set(4, 4.25);
    description.set(5, wide(u"five"));
    return objectStream({&description});
}

tBytes deviceGUIDStream() {
    const tDeviceGUIDStatusDescription description{tGUID(makeGUID(2))};
    return objectStream({&description});
}

// Statuses as the status library sends them on: one located, with a description, then a
// plain warning.
tBytes statusesStream() {
    tGenericStatusDescription description;
    description.setAttributeAndCorrespondingValue(1250, std::uint32_t{12});
    nDRAVIK100::tStatus2 located;
    located._allocateImplementationObject(kStatusOutOfMemory, "braxenu",
                                          "tGenericStatusDescription.cpp", 120, &description);
    nVELKAN100::tMemoryObjectWriter writer;
    std::int32_t streamStatus = 0;
    located.writeExternal(writer, streamStatus);
    writer.writeI32(3, streamStatus);
    writer.writeU32(0, streamStatus);
    EXPECT_EQ(streamStatus, 0);
    return tBytes(writer.data(), writer.data() + writer.size());
}

tBytes truncatedStream() {
    tBytes bytes = genericStream();
    bytes.resize(bytes.size() - 40);
    return bytes;
}

// A generic description whose control elements do not match its values: each element
// below misses in its own way, and one value is taken by none.
tBytes mismatchedStream() {
    tByteBuilder body;
    body.u32(1).i32(1250);         // _i32Vector
    body.u32(0);                   // _u32Vector
    body.u32(1).u64(99);           // _u64Vector
    body.u32(0);                   // _guidVector
    body.u32(1).wide(u"only one"); // _wideStringVector
    body.u32(6);                   // _usageAndDataTypeVector:
    body.i32(43).i32(8).u32(1);    //   takes 1250: matches
    body.i32(83).i32(1).u32(1);    //   a u32, but there is none
    body.i32(300).i32(4).u32(2);   //   two strings, one is there
    body.i32(301).i32(5).u32(1);   //   code 5: no vector
    body.i32(302).i32(2).u32(1);   //   doubles in the base class
    body.i32(303).i32(-1).u32(3);  //   no values, but a count
    body.plainStatus(0);           // _internalStatus
    return frame(kGeneric, body.get());
}

// A failed description (its internal status an error) whose one element misses its values:
// a formatter does not walk it, so the walk shows the mismatch without counting it.
tBytes failedDescriptionStream() {
    tByteBuilder body;
    body.u32(0).u32(0).u32(0).u32(0).u32(0); // no values
    body.u32(1).i32(230).i32(0).u32(2);      // two i32 values
    body.i32(kStatusOutOfMemory).u32(1).narrow("braxenu").narrow("x.cpp").u32(5).u8(0);
    return frame(kGeneric, body.get());
}

// A stream whose first object's class the inspector does not know, then a null object.
tBytes unknownClassStream() {
    tBytes bytes = frame("test::tSample", tByteBuilder().u32(7).wide(u"Hi").get());
    bytes.push_back(0);
    return bytes;
}

// What the library accepts but would never write: a variant whose tag is not its class's, a
// device GUID description whose validity word is 0.
tBytes unusualValuesStream() {
    tBytes bytes = frame(kVariantI32, tByteBuilder().i32(7).i32(42).get());
    const tBytes device = frame(kDeviceGUID, tByteBuilder().u32(0).guid(makeGUID(3)).get());
    bytes.insert(bytes.end(), device.begin(), device.end());
    return bytes;
}

// A conflicting-attributes description whose pair holds a device GUID description where a
// variant value belongs: the library refuses the whole object.
tBytes refusedStream() {
    const tBytes value = frame(kDeviceGUID, tByteBuilder().u32(1).guid(makeGUID(4)).get());
    const tBytes body = tByteBuilder().u32(1).i32(77).u32(1).bytes(value).plainStatus(0).get();
    return frame(kConflicting, body);
}

// A pair whose flag is 2: the library reads it as a pair without a value, as a stream with
// flag 0 would be.
tBytes flagTwoStream() {
    const tBytes body = tByteBuilder().u32(1).i32(78).u32(2).plainStatus(0).get();
    return frame(kConflicting, body);
}

// A description whose internal status carries a warning with a location.
tBytes locatedWarningStream() {
    nTESTSUPPORT::tProbe<tGenericStatusDescription> description;
    description.set(tUsageType(220), std::int32_t{5});
    description.internalStatus()._allocateImplementationObject(17, "braxenu", "probe.cpp", 9,
                                                               nullptr);
    return objectStream({&description});
}

#if defined(BRAXEN_EXAMPLE_CATALOG)
// The example's statuses, as its writer sends them.
tBytes exampleStream() {
    nVELKAN100::tMemoryObjectWriter writer;
    std::int32_t status = 0;
    for (const nROUNDTRIP::tDriverStatus& raised : nROUNDTRIP::kDriverStatuses) {
        nDRAVIK100::iStatus2Description* description =
            nROUNDTRIP::newDriverDescription(raised.kind, status);
        nDRAVIK100::tStatus2 driverStatus;
        driverStatus._allocateImplementationObject(raised.code, nROUNDTRIP::kDriverComponent,
                                                   "examples/roundtrip/writer.cpp", 48,
                                                   description);
        if (description != nullptr) {
            nROUNDTRIP::destroyByClass(description);
        }
        driverStatus.writeExternal(writer, status);
    }
    EXPECT_EQ(status, 0);
    return tBytes(writer.data(), writer.data() + writer.size());
}

// Descriptions on their own, with the example's attribute IDs: what a formatter makes of a
// lone surrogate, and of values a conflicting pair could not keep.
tBytes exampleObjectsStream() {
    tGenericStatusDescription text;
    text.setAttributeAndCorrespondingValue(nROUNDTRIP::kAttributeSampleRate,
                                           std::uint32_t{2500000});
    text.set(nROUNDTRIP::kUsageTypeChannelName, wide(u"dev\u00C4/ch0 lone \xD800 end"));
    tConflictingAttributesStatusDescription conflicting;
    conflicting.set(nROUNDTRIP::kAttributeMinimumVoltage, 0.1);
    conflicting.set(nROUNDTRIP::kAttributeChannelName, wide(u"devA/ch\xDC00"));
    const tDeviceGUIDStatusDescription device{tGUID(makeGUID(5))};
    auto value = newValue<std::int32_t>(7);
    return objectStream({&text, &conflicting, &device, value.get()});
}
#endif

// --- running the inspector -------------------------------------------------------------------

std::filesystem::path streamPath(const std::string& name) {
    const std::filesystem::path folder = BRAXEN_STREAM_DIR;
    std::filesystem::create_directories(folder);
    return folder / (name + ".bin");
}

void writeFile(const std::filesystem::path& path, const tBytes& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << path;
}

struct tRun {
    std::string out;
    std::string err;
    int exitStatus = -1;

    std::string transcript() const {
        return out + "--- stderr\n" + err + "--- exit status " + std::to_string(exitStatus) + "\n";
    }
};

tRun runInspector(const std::vector<std::string>& arguments) {
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    tRun run;
    run.exitStatus = nBRAXENINSPECT::run(pointers, run.out, run.err);
    return run;
}

tRun inspectBytes(const tBytes& bytes, const nBRAXENINSPECT::tOptions& options = {}) {
    tRun run;
    run.exitStatus = nBRAXENINSPECT::inspect(bytes, options, run.out, run.err);
    return run;
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::erase(text, '\r');
    return text;
}

void expectGolden(const std::string& name, const std::string& actual) {
    const std::filesystem::path path = std::filesystem::path(BRAXEN_GOLDEN_DIR) / (name + ".txt");
    const char* update = std::getenv("BRAXEN_UPDATE_GOLDEN");
    if (update != nullptr && *update != '\0' && *update != '0') {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << actual;
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing";
    EXPECT_EQ(readText(path), actual) << "golden file " << path;
}

// --- golden runs -----------------------------------------------------------------------------

struct tGoldenCase {
    const char* name;   // golden file and stream file name
    tBytes (*stream)(); // the stream, or null for a run without input
    std::vector<std::string> options;
    int exitStatus;
};

const tGoldenCase kGoldenCases[] = {
    {"variantI32", [] { return variantStream(std::int32_t{-5}); }, {}, 0},
    {"variantU32", [] { return variantStream(std::uint32_t{4000000000u}); }, {}, 0},
    {"variantU64", [] { return variantStream(std::uint64_t{1} << 63); }, {}, 0},
    {"variantF64", [] { return variantStream(-0.0); }, {}, 0},
    {"variantWideString",
     [] { return variantStream(wide(u"tab\t lf\n esc\x1B \u00E9 \U0001F600 lone \xD800 \"q\"")); },
     {},
     0},
    {"generic", genericStream, {"--walk"}, 0},
    {"genericJson", genericStream, {"--walk", "--json"}, 0},
    {"genericWithF64", genericWithF64Stream, {"--walk"}, 0},
    {"conflicting", conflictingStream, {}, 0},
    {"conflictingJson", conflictingStream, {"--json"}, 0},
    {"deviceGUID", deviceGUIDStream, {}, 0},
    {"statuses", statusesStream, {"--walk"}, 0},
    {"statusesJson", statusesStream, {"--json"}, 0},
    {"locatedWarning", locatedWarningStream, {}, 0},
    {"truncated", truncatedStream, {}, 1},
    {"truncatedJson", truncatedStream, {"--json"}, 1},
    {"mismatched", mismatchedStream, {"--walk"}, 3},
    {"mismatchedJson", mismatchedStream, {"--walk", "--json"}, 3},
    {"failedDescription", failedDescriptionStream, {"--walk"}, 0},
    {"unknownClass", unknownClassStream, {}, 0},
    {"unusualValues", unusualValuesStream, {}, 0},
    {"refused", refusedStream, {}, 3},
    {"flagTwo", flagTwoStream, {}, 3},
    {"help", nullptr, {"--help"}, 0},
    {"badOption", nullptr, {"--frobnicate"}, 2},
    {"badForm", nullptr, {"--as", "xml"}, 2},
    {"languageWithoutCatalog", nullptr, {"--lang", "de"}, 2},
#if defined(BRAXEN_EXAMPLE_CATALOG)
    // With the example's catalogue: every status's message under it, in the words of the
    // language asked for or of its fallback.
    {"catalogStatuses", exampleStream, {"--catalog", BRAXEN_EXAMPLE_CATALOG}, 0},
    {"catalogStatusesGerman",
     exampleStream,
     {"--catalog=" BRAXEN_EXAMPLE_CATALOG, "--lang=de-AT"},
     0},
    {"catalogStatusesJson",
     exampleStream,
     {"--json", "--catalog", BRAXEN_EXAMPLE_CATALOG, "--lang", "de"},
     0},
    {"catalogObjects",
     exampleObjectsStream,
     {"--catalog", BRAXEN_EXAMPLE_CATALOG, "--lang", "fr"},
     0},
    {"catalogObjectsJson",
     exampleObjectsStream,
     {"--json", "--catalog", BRAXEN_EXAMPLE_CATALOG},
     0},
    // Control elements that run past their vectors: the walk shows where, the message says so.
    {"catalogMismatched", mismatchedStream, {"--walk", "--catalog", BRAXEN_EXAMPLE_CATALOG}, 3},
    {"catalogFailedDescription", failedDescriptionStream, {"--catalog", BRAXEN_EXAMPLE_CATALOG}, 0},
#endif
};

void PrintTo(const tGoldenCase& golden, std::ostream* out) {
    *out << golden.name;
}

class tGolden : public testing::TestWithParam<tGoldenCase> {};

TEST_P(tGolden, OutputMatchesGoldenFile) {
    const tGoldenCase& golden = GetParam();
    std::vector<std::string> arguments = golden.options;
    if (golden.stream != nullptr) {
        const std::filesystem::path path = streamPath(golden.name);
        writeFile(path, golden.stream());
        arguments.push_back(path.string());
    }
    const tRun run = runInspector(arguments);
    EXPECT_EQ(run.exitStatus, golden.exitStatus) << run.err;
    expectGolden(golden.name, run.transcript());
}

INSTANTIATE_TEST_SUITE_P(Streams, tGolden, testing::ValuesIn(kGoldenCases),
                         [](const testing::TestParamInfo<tGoldenCase>& info) {
                             return std::string(info.param.name);
                         });

// --version names the library it runs with and the build it comes from, whose tag starts
// with the same version: version text, UTC date and time, then the build path.
TEST(InspectorVersion, NamesTheLibrarysVersionAndTheBuildTag) {
    std::int32_t status = 0;
    char version[16];
    getCurrentVersion(status).toString(version);
    const tRun run = runInspector({"--version"});
    EXPECT_EQ(run.exitStatus, nBRAXENINSPECT::kExitDecoded);
    EXPECT_TRUE(run.err.empty()) << run.err;
    const std::string head = std::string("braxen-inspect ") + version + "\nbuild tag: " + version;
    ASSERT_EQ(run.out.substr(0, head.size()), head) << run.out;
    // The words as docs/inspector.md shows them: system, processor, compiler with its version,
    // and the build type in lower case.
    const std::regex tail(
        R"( \d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} braxenu/[a-z0-9]+/[a-z0-9_]+/[a-z]+[0-9.]+/(debug|release|relwithdebinfo|minsizerel)\n)");
    EXPECT_TRUE(std::regex_match(run.out.substr(head.size()), tail)) << run.out;
}

// A catalogue that does not load ends the run before the input is read, with the one line
// that says where and what is wrong.
TEST(InspectorCatalog, ACatalogueThatDoesNotLoadIsAUsageErrorOfOneLine) {
    const struct {
        const char* what;
        const char* json;
    } cases[] = {
        {"syntax", "{\"languages\": {\"en\": {\"attributes\": {\"501\": \"Rate\",}}}}"},
        {"type", "{\"languages\": {\"en\": {\"attributes\": {\"501\": 5}}}}"},
        {"placeholder", "{\"languages\": {\"en\": {\"statuses\": {\"-1\": \"{nonsense}\"}}}}"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.what);
        // A file of its own in the temporary folder, so that no run leaves files behind in
        // the folder it ran from and runs side by side do not share one.
        const std::string name = (std::filesystem::temp_directory_path() /
                                  ("braxen-inspect-" + std::to_string(std::random_device{}()) +
                                   "-bad-" + bad.what + ".json"))
                                     .string();
        {
            std::ofstream file(name, std::ios::binary | std::ios::trunc);
            file << bad.json;
        }
        const tRun run = runInspector({"--catalog", name, "no-such-stream.bin"});
        std::filesystem::remove(name);
        EXPECT_EQ(run.exitStatus, nBRAXENINSPECT::kExitUsage);
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_TRUE(run.err.starts_with("braxen-inspect: " + name + ":1:")) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    const tRun missing = runInspector({"--catalog", "no-such-catalog.json", "-"});
    EXPECT_EQ(missing.exitStatus, nBRAXENINSPECT::kExitUsage);
    EXPECT_NE(missing.err.find("no-such-catalog.json"), std::string::npos) << missing.err;
}

// --- input -----------------------------------------------------------------------------------

TEST(InspectorInput, StandardInputIsReadLikeAFile) {
    const std::filesystem::path path = streamPath("standardInput");
    writeFile(path, genericStream());
    const tRun fromFile = runInspector({path.string()});
    ASSERT_NE(std::freopen(path.string().c_str(), "rb", stdin), nullptr);
    const tRun fromStandardInput = runInspector({"-"});
    EXPECT_EQ(fromStandardInput.transcript(), fromFile.transcript());
}

TEST(InspectorInput, MissingFileIsAUsageError) {
    const tRun run =
        runInspector({(std::filesystem::path(BRAXEN_STREAM_DIR) / "none.bin").string()});
    EXPECT_EQ(run.exitStatus, nBRAXENINSPECT::kExitUsage);
    EXPECT_NE(run.err.find("cannot open"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
}

TEST(InspectorInput, MoreThanOneFileIsAUsageError) {
    const tRun run = runInspector({"a.bin", "b.bin"});
    EXPECT_EQ(run.exitStatus, nBRAXENINSPECT::kExitUsage);
    EXPECT_NE(run.err.find("more than one input"), std::string::npos) << run.err;
}

// --- forms -----------------------------------------------------------------------------------

TEST(InspectorForms, AutoReadsStatusesWhoseFirstByteIsAMarker) {
    // Code 1 (a warning) without a location starts with 01, the object marker: read as
    // objects its bytes fail, so they are read as a status.
    const tBytes bytes = tByteBuilder().plainStatus(1).get();
    const tRun run = inspectBytes(bytes);
    EXPECT_EQ(run.exitStatus, nBRAXENINSPECT::kExitDecoded) << run.out << run.err;
    EXPECT_NE(run.out.find("read as statuses"), std::string::npos) << run.out;
}

TEST(InspectorForms, AutoPrefersStatusesToOnlyNullObjects) {
    const tRun run = inspectBytes(tByteBuilder().plainStatus(0).get());
    EXPECT_NE(run.out.find("read as statuses"), std::string::npos) << run.out;
}

// A log longer than the first read, whose first status begins with 00 (code 0, the null object
// marker): wherever that read ends inside a status (in a count, in a string's bytes, at a field's
// start), the log is read as statuses.
TEST(InspectorForms, AutoReadsALongLogOfStatusesWhereverItsFirstReadEnds) {
    for (std::size_t fileLength = 190; fileLength < 240; ++fileLength) {
        tByteBuilder log;
        const std::string file(fileLength, 'f');
        for (int i = 0; i < 1000; ++i) {
            log.i32(0).u32(1).narrow("exampleDriver").narrow(file).u32(7).u8(0);
        }
        const tRun run = inspectBytes(log.get());
        EXPECT_EQ(run.exitStatus, nBRAXENINSPECT::kExitDecoded) << fileLength << run.err;
        EXPECT_NE(run.out.find("read as statuses"), std::string::npos) << fileLength;
    }
}

TEST(InspectorForms, ForcedFormIsKept) {
    nBRAXENINSPECT::tOptions options;
    options.form = nBRAXENINSPECT::tInputForm::kObjects;
    const tRun run = inspectBytes(tByteBuilder().plainStatus(0).get(), options);
    EXPECT_EQ(run.exitStatus, nBRAXENINSPECT::kExitDecoded);
    EXPECT_NE(run.out.find("read as objects"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[7]: null object"), std::string::npos) << run.out;
}

// --- hostile input ---------------------------------------------------------------------------

struct tBadStream {
    const char* what;
    tBytes bytes;
    std::size_t offset;  // where decoding stops
    const char* message; // part of the error message
};

// Where the body of a frame with this class name starts.
std::size_t bodyOffset(std::string_view className) {
    return 1 + 4 + className.size() + 4;
}

// Nested descriptions, each carried in the internal status of the one around it.
tBytes nested(std::size_t depth) {
    tBytes bytes = tByteBuilder().u8(0).get();
    for (std::size_t i = 0; i < depth; ++i) {
        tByteBuilder body;
        body.u32(0).u32(0).u32(0).u32(0).u32(0).u32(0); // empty vectors
        body.i32(-1).u32(1).narrow("c").narrow("f").u32(1).bytes(bytes);
        bytes = frame(kGeneric, body.get());
    }
    return bytes;
}

TEST(InspectorHostileInput, StopsWithTheOffsetAndAReason) {
    const char* const wideVariant = "nBRAXEN100::tVariantAttributeData<_STL::wstring>";
    // The innermost of 65 nested objects starts where the 64 frames around it have their
    // fixed parts: each frame's head and the 32 bytes of fields before its description.
    const std::size_t innermost = 64 * (bodyOffset(kGeneric) + 24 + 4 + 4 + 5 + 5 + 4);
    const tBadStream cases[] = {
        {"bad marker", frame(kConflicting, tByteBuilder().u32(1).i32(1).u32(1).u8(7).get()),
         bodyOffset(kConflicting) + 12, "bad object marker 0x07"},
        {"forged vector count", frame(kGeneric, tByteBuilder().u32(0xFFFFFFFFu).u32(0).get()),
         bodyOffset(kGeneric) + 8, "the count 4294967295 at offset 46 cannot fit"},
        {"forged string count", frame(wideVariant, tByteBuilder().i32(4).u32(0xFFFFFFFFu).get()),
         bodyOffset(wideVariant) + 4, "wide string of 4294967295 units does not fit"},
        {"name too long", tByteBuilder().u8(1).u32(256).get(), 1, "is over the limit of 255"},
        {"NUL in a name", tByteBuilder().u8(1).narrow(std::string_view("a\0b", 3)).u32(0).get(), 5,
         "NUL byte"},
        {"body longer than the stream", tByteBuilder().u8(1).narrow("x").u32(100).get(), 6,
         "body length 100 is larger than the 0 bytes left"},
        {"value cut short", frame(kVariantI32, tByteBuilder().i32(0).u16(1).get()),
         bodyOffset(kVariantI32) + 4, "an i32 needs 4 bytes, 2 are left"},
        {"fields shorter than the body",
         frame(kVariantI32, tByteBuilder().i32(0).i32(1).u32(9).get()), bodyOffset(kVariantI32) + 8,
         "4 bytes before the end of the body"},
        {"bad location flag", tByteBuilder().i32(-5).u32(2).get(), 4, "neither 0 nor 1"},
        {"second status cut short", tByteBuilder().i32(-5).u32(0).u8(9).get(), 8,
         "an i32 needs 4 bytes, 1 is left (in [1] status > code)"},
        {"nested too deep", nested(65), innermost, "objects nested deeper than 64"},
    };
    for (const tBadStream& bad : cases) {
        SCOPED_TRACE(bad.what);
        const tRun run = inspectBytes(bad.bytes);
        EXPECT_EQ(run.exitStatus, nBRAXENINSPECT::kExitBadStream) << run.out;
        EXPECT_NE(run.err.find("error at offset " + std::to_string(bad.offset) + ": "),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(bad.message), std::string::npos) << run.err;
    }
}

TEST(InspectorHostileInput, NestingUpToTheReadersLimitIsDecoded) {
    const tRun run = inspectBytes(nested(64));
    EXPECT_EQ(run.exitStatus, nBRAXENINSPECT::kExitDecoded) << run.err;
}

// Every prefix of a stream stops with an error inside the prefix, and every stream with one
// byte changed is decoded or refused, never more: the inspector must survive any bytes.
TEST(InspectorHostileInput, PrefixesAndChangedBytesEndCleanly) {
    for (const tBytes& stream : {genericStream(), genericWithF64Stream(), conflictingStream(),
                                 statusesStream(), deviceGUIDStream()}) {
        for (std::size_t length = 0; length < stream.size(); ++length) {
            const tBytes prefix(stream.begin(), stream.begin() + length);
            nBRAXENINSPECT::tOptions options;
            options.form = nBRAXENINSPECT::tInputForm::kObjects;
            options.walk = true;
            const tRun run = inspectBytes(prefix, options);
            // No bytes are no objects; any other prefix is cut inside one.
            ASSERT_EQ(run.exitStatus,
                      length == 0 ? nBRAXENINSPECT::kExitDecoded : nBRAXENINSPECT::kExitBadStream)
                << length;
        }
        std::mt19937 random(12345);
        for (int round = 0; round < 300; ++round) {
            tBytes changed = stream;
            changed[random() % changed.size()] = static_cast<std::uint8_t>(random());
            nBRAXENINSPECT::tOptions options;
            options.walk = true;
            options.json = round % 2 == 0;
            const tRun run = inspectBytes(changed, options);
            ASSERT_NE(run.exitStatus, nBRAXENINSPECT::kExitUsage);
            ASSERT_FALSE(run.out.empty());
        }
    }
}

// --- streaming ---------------------------------------------------------------------------------

// A log of `count` rounds of the statuses stream (a located status and a plain warning).
tBytes statusLog(std::size_t count) {
    const tBytes one = statusesStream();
    tBytes bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return bytes;
}

TEST(InspectorStreaming, AnEmptyInputIsZeroStatuses) {
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{}, {"--json"}, {"--jsonl"}, {"--messages"}}) {
        const std::filesystem::path path = streamPath("empty");
        writeFile(path, {});
        std::vector<std::string> arguments = mode;
        arguments.push_back(path.string());
        const tRun run = runInspector(arguments);
        EXPECT_EQ(run.exitStatus, nBRAXENINSPECT::kExitDecoded) << run.transcript();
        EXPECT_TRUE(run.err.empty()) << run.err;
    }
    EXPECT_EQ(inspectBytes({}).out, "stream: 0 bytes, read as statuses\n\n");
}

// Each item is one line, a JSON document with its offset; the items are those of the tree.
TEST(InspectorStreaming, JsonLinesGiveADocumentPerItem) {
    const tBytes bytes = statusLog(3);
    nBRAXENINSPECT::tOptions options;
    options.jsonLines = true;
    const tRun run = inspectBytes(bytes, options);
    EXPECT_EQ(run.exitStatus, nBRAXENINSPECT::kExitDecoded) << run.err;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < run.out.size();) {
        const std::size_t end = run.out.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(run.out.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 6u);
    const std::size_t each = statusesStream().size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const std::size_t offset = i / 2 * each + (i % 2 == 0 ? 0 : each - 8);
        EXPECT_TRUE(lines[i].starts_with("{\"offset\":" + std::to_string(offset) + ",\"size\":"));
        EXPECT_TRUE(lines[i].ends_with("}"));
        EXPECT_NE(lines[i].find("\"index\":" + std::to_string(i)), std::string::npos);
        EXPECT_NE(lines[i].find("\"matches\":true"), std::string::npos);
    }
    // A malformed end is a line of its own, after the items before it.
    tBytes cut = bytes;
    cut.resize(cut.size() - 3);
    const tRun bad = inspectBytes(cut, options);
    EXPECT_EQ(bad.exitStatus, nBRAXENINSPECT::kExitBadStream);
    EXPECT_TRUE(
        bad.out.ends_with("{\"offset\":" + std::to_string(cut.size() - 1) +
                          ",\"error\":\"read past the end of the stream: a u32 needs 4 bytes, 1 is "
                          "left (in [5] status > location)\"}\n"))
        << bad.out;
}

// The writers that put a common node or text in one piece write what the general writers
// write, and the library's objects compared directly with the stream's nodes give what the
// comparison of the library's tree with the stream's gives, on every stream of the golden
// runs, in every style, with and without the walk, and on streams with a byte changed, which
// the library often reads as something else than the bytes say.
TEST(InspectorWriters, OnePieceWritersWriteWhatTheGeneralOnesWrite) {
    for (const tGoldenCase& golden : kGoldenCases) {
        if (golden.stream == nullptr) {
            continue;
        }
        const tBytes bytes = golden.stream();
        for (int style = 0; style < 3; ++style) {
            for (const bool walk : {false, true}) {
                SCOPED_TRACE(std::string(golden.name) + " style " + std::to_string(style) +
                             (walk ? " --walk" : ""));
                nBRAXENINSPECT::tOptions options;
                options.json = style == 1;
                options.jsonLines = style == 2;
                options.walk = walk;
                const tRun fast = inspectBytes(bytes, options);
                options.plainWriters = true;
                const tRun plain = inspectBytes(bytes, options);
                EXPECT_EQ(fast.transcript(), plain.transcript());
            }
        }
    }
    std::mt19937 random(54321);
    for (const tBytes& stream : {genericStream(), genericWithF64Stream(), conflictingStream(),
                                 statusesStream(), deviceGUIDStream()}) {
        for (int round = 0; round < 200; ++round) {
            tBytes changed = stream;
            changed[random() % changed.size()] = static_cast<std::uint8_t>(random());
            nBRAXENINSPECT::tOptions options;
            options.jsonLines = round % 2 == 0;
            const tRun fast = inspectBytes(changed, options);
            options.plainWriters = true;
            EXPECT_EQ(fast.transcript(), inspectBytes(changed, options).transcript()) << round;
        }
    }
    const std::string_view texts[] = {
        "",
        "exampleDriver",
        "examples/roundtrip/writer.cpp",
        "with \"quotes\"",
        "back\\slash",
        "tab\t",
        "del\x7F",
        "caf\xC3\xA9",
        "bad \xFF",
        std::string_view("nul\0x", 5),
        "~ and space",
    };
    for (const std::string_view text : texts) {
        std::string fast = "x";
        std::string plain = "x";
        nBRAXENINSPECT::appendQuoted(fast, text);
        nBRAXENINSPECT::appendQuotedSlow(plain, text);
        EXPECT_EQ(fast, plain) << text;
    }
}

// Two scanned trees hold the same nodes, field by field.
void expectSameTree(const nBRAXENINSPECT::tNode& a, const nBRAXENINSPECT::tNode& b) {
    ASSERT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.name == nullptr ? std::string("-") : std::string(a.name),
              b.name == nullptr ? std::string("-") : std::string(b.name));
    EXPECT_EQ(a.index, b.index);
    EXPECT_EQ(a.offset, b.offset);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.a, b.a);
    EXPECT_EQ(a.b, b.b);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.notes, b.notes);
    ASSERT_EQ(a.object == nullptr, b.object == nullptr);
    if (a.object != nullptr) {
        EXPECT_EQ(a.object->className, b.object->className);
        EXPECT_EQ(a.object->bodyOffset, b.object->bodyOffset);
        EXPECT_EQ(a.object->bodyLength, b.object->bodyLength);
        EXPECT_EQ(a.object->known, b.object->known);
        EXPECT_EQ(a.object->walked, b.object->walked);
        EXPECT_TRUE(a.object->walk.empty() && b.object->walk.empty());
    }
    ASSERT_EQ(a.children.size(), b.children.size());
    for (std::size_t i = 0; i < a.children.size(); ++i) {
        expectSameTree(a.children[i], b.children[i]);
    }
}

// Nodes made from what the nodes of streams before left in a store are those made anew: over
// streams of every kind one after the other, intact, cut short and with a byte changed, each
// recycled into the same store after its scan.
TEST(InspectorScanner, NodesFromTheStoreAreThoseMadeAnew) {
    std::vector<tBytes> streams;
    for (const tGoldenCase& golden : kGoldenCases) {
        if (golden.stream != nullptr) {
            streams.push_back(golden.stream());
        }
    }
    std::mt19937 random(777);
    const std::size_t intact = streams.size();
    for (std::size_t i = 0; i < intact; ++i) {
        for (int round = 0; round < 20 && !streams[i].empty(); ++round) {
            tBytes changed = streams[i];
            changed[random() % changed.size()] = static_cast<std::uint8_t>(random());
            streams.push_back(changed);
            changed.resize(random() % changed.size());
            streams.push_back(changed);
        }
    }
    nBRAXENINSPECT::tNodeStore store;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        SCOPED_TRACE(i);
        for (const nBRAXENINSPECT::tForm form :
             {nBRAXENINSPECT::tForm::kObjects, nBRAXENINSPECT::tForm::kStatuses}) {
            const nBRAXENINSPECT::tScan fresh = nBRAXENINSPECT::scanStream(streams[i], form, 7, 3);
            nBRAXENINSPECT::tScan kept = nBRAXENINSPECT::scanStream(streams[i], form, 7, 3, &store);
            EXPECT_EQ(kept.failed, fresh.failed);
            EXPECT_EQ(kept.lastItemPartial, fresh.lastItemPartial);
            EXPECT_EQ(kept.errorOffset, fresh.errorOffset);
            EXPECT_EQ(kept.errorMessage, fresh.errorMessage);
            ASSERT_EQ(kept.items.size(), fresh.items.size());
            for (std::size_t k = 0; k < kept.items.size(); ++k) {
                expectSameTree(kept.items[k], fresh.items[k]);
            }
            store.recycle(kept.items);
            EXPECT_TRUE(kept.items.empty());
        }
    }
}

// What pieces gather, as the output string holds it afterwards.
template <class Write> std::string throughPieces(Write&& write) {
    std::string out = "x";
    auto pieces = std::make_unique<nBRAXENINSPECT::tPieces>(out);
    write(*pieces);
    pieces->flush();
    return out;
}

// The digit-pair writer writes what std::to_chars writes, and the digit count is its length: at
// every power of ten and next to it, at the limits of each width, and at values spread over the
// whole range.
TEST(InspectorWriters, DecimalDigitsAreThoseOfToChars) {
    std::vector<std::uint64_t> unsignedValues = {
        0,
        std::numeric_limits<std::uint32_t>::max(),
        std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1,
        std::numeric_limits<std::int64_t>::max(),
        std::numeric_limits<std::uint64_t>::max() - 1,
        std::numeric_limits<std::uint64_t>::max()};
    for (std::uint64_t power = 1;; power *= 10) {
        unsignedValues.insert(unsignedValues.end(), {power - 1, power, power + 1});
        if (power > std::numeric_limits<std::uint64_t>::max() / 10) {
            break;
        }
    }
    std::mt19937_64 random(2024);
    for (int i = 0; i < 2000; ++i) {
        unsignedValues.push_back(random() >> (random() % 64));
    }
    const auto expectSame = [](auto value) {
        char fast[nBRAXENINSPECT::kMostDecimalChars];
        char plain[32];
        const char* fastEnd = nBRAXENINSPECT::writeDecimalText(fast, value);
        const char* plainEnd = std::to_chars(plain, plain + sizeof plain, value).ptr;
        EXPECT_EQ(std::string_view(fast, static_cast<std::size_t>(fastEnd - fast)),
                  std::string_view(plain, static_cast<std::size_t>(plainEnd - plain)));
        if constexpr (std::is_unsigned_v<decltype(value)>) {
            EXPECT_EQ(nBRAXENINSPECT::decimalLength(value),
                      static_cast<std::size_t>(plainEnd - plain))
                << value;
        }
    };
    for (const std::uint64_t value : unsignedValues) {
        expectSame(value);
        expectSame(static_cast<std::int64_t>(value));
        expectSame(std::int64_t{0} - static_cast<std::int64_t>(value >> 1));
    }
    for (const std::int64_t value :
         {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min() + 1,
          std::int64_t{std::numeric_limits<std::int32_t>::min()},
          std::int64_t{std::numeric_limits<std::int32_t>::min()} - 1, std::int64_t{-1},
          std::int64_t{-10}, std::int64_t{-99999999}, std::int64_t{-100000000}}) {
        expectSame(value);
    }
    // Through the pieces, as the writers use it.
    EXPECT_EQ(throughPieces([](nBRAXENINSPECT::tPieces& out) {
                  out.decimal(std::int32_t{-71010});
                  out.put(' ');
                  out.decimal(std::numeric_limits<std::uint64_t>::max());
              }),
              "x-71010 18446744073709551615");
}

// The test of eight bytes at a time answers what the test of each byte answers, for every byte
// and every unit of note at every place of texts of every length up to two words and more.
TEST(InspectorWriters, TextStandsForItselfAsEachOfItsBytesDoes) {
    const auto byteStands = [](unsigned c) {
        return c >= ' ' && c <= '~' && c != '"' && c != '\\';
    };
    for (std::size_t length = 1; length <= 19; ++length) {
        for (std::size_t place = 0; place < length; ++place) {
            for (unsigned value = 0; value < 256; ++value) {
                std::string text(length, 'k');
                text[place] = static_cast<char>(value);
                EXPECT_EQ(nBRAXENINSPECT::standsForItself(text), byteStands(value))
                    << length << " " << place << " " << value;
            }
        }
    }
    EXPECT_TRUE(nBRAXENINSPECT::standsForItself(""));
    std::vector<char16_t> units;
    for (unsigned value = 0; value < 0x200; ++value) {
        units.push_back(static_cast<char16_t>(value));
    }
    for (const char16_t value : {u'\u2022', u'\u2200', u'\u5C00', u'\u7F00', u'\u00A0', u'\uFF41',
                                 char16_t{0xD800}, char16_t{0xDC00}, u'\uFFFF'}) {
        units.push_back(value);
    }
    for (std::size_t length = 1; length <= 9; ++length) {
        for (std::size_t place = 0; place < length; ++place) {
            for (const char16_t value : units) {
                std::u16string text(length, u'k');
                text[place] = value;
                nBRAXENINSPECT::tNode node;
                nBRAXENINSPECT::setWideText(node, text.data(), text.size());
                EXPECT_EQ(nBRAXENINSPECT::unitsStandForThemselves(node.text), byteStands(value))
                    << length << " " << place << " " << unsigned{value};
            }
        }
    }
    EXPECT_TRUE(nBRAXENINSPECT::unitsStandForThemselves(""));
}

// The quoting in pieces writes what the general quoting writes: plain ASCII, quotes and
// backslashes, control characters, DEL and C1 controls, UTF-8 valid and not, surrogates paired
// and lone, and texts longer than the pieces' room.
TEST(InspectorWriters, QuotingInPiecesIsTheGeneralQuoting) {
    const std::string longAscii(3 * nBRAXENINSPECT::tPieces::kRoom + 5, 'a');
    const std::string longEndingInByte = longAscii + "\xC3\xA9";
    const std::string_view narrow[] = {
        "",
        "exampleDriver",
        "with \"quotes\"",
        "back\\slash",
        "tab\t, line\nfeed, return\r, escape\x1B",
        "del\x7F",
        "c1 \xC2\x85",
        "caf\xC3\xA9",
        "bad \xFF and cut \xE2\x82",
        std::string_view("nul\0x", 5),
        "~ and space",
        longAscii,
        longEndingInByte,
    };
    for (const std::string_view text : narrow) {
        SCOPED_TRACE(text.substr(0, 40));
        std::string plain = "x";
        nBRAXENINSPECT::appendQuotedSlow(plain, text);
        EXPECT_EQ(throughPieces([&](nBRAXENINSPECT::tPieces& out) {
                      nBRAXENINSPECT::appendQuoted(out, text);
                  }),
                  plain);
    }
    const std::u16string longWide(3 * nBRAXENINSPECT::tPieces::kRoom + 5, u'w');
    const std::u16string wide[] = {
        u"",
        u"devA/ch0 devA/ch1",
        u"with \"quotes\" and back\\slash",
        u"tab\there, line\nfeed, return\r",
        u"del\u007F, c1 \u0085 \u009F",
        u"caf\u00E9 \u4E2D\u6587",
        u"pair \U0001F600",
        std::u16string(u"lone high \xD800 x"),
        std::u16string(u"lone low \xDC00"),
        std::u16string(u"nul\0x", 5),
        longWide,
        longWide + u"\u00E9",
    };
    for (const std::u16string& units : wide) {
        SCOPED_TRACE(units.size());
        std::string plain = "x";
        nBRAXENFORMAT100::appendQuoted(plain, units, nBRAXENFORMAT100::tQuoting::kJson);
        nBRAXENINSPECT::tNode node;
        nBRAXENINSPECT::setWideText(node, units.data(), units.size());
        EXPECT_EQ(throughPieces([&](nBRAXENINSPECT::tPieces& out) {
                      nBRAXENINSPECT::appendQuotedWide(out, node.text);
                  }),
                  plain);
    }
}

// The text tree's values in pieces are those of the general writer, for every kind of node.
TEST(InspectorWriters, ValueTextInPiecesIsTheGeneralOne) {
    using nBRAXENINSPECT::tKind;
    using nBRAXENINSPECT::tNode;
    std::vector<tNode> nodes;
    const auto add = [&](tKind kind, std::uint64_t a, std::uint64_t b = 0) -> tNode& {
        tNode& node = nodes.emplace_back(nBRAXENINSPECT::makeNode(kind, {"field"}));
        node.a = a;
        node.b = b;
        return node;
    };
    for (const std::int64_t value :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{std::numeric_limits<std::int32_t>::min()},
          std::int64_t{std::numeric_limits<std::int32_t>::max()}}) {
        add(tKind::kI32, static_cast<std::uint64_t>(value));
    }
    for (const std::int64_t code :
         {std::int64_t{0}, std::int64_t{5}, std::int64_t{-71010}, std::int64_t{kStatusWrongClass},
          std::int64_t{nVELKAN100::kVelkanStatusEndOfStream},
          std::int64_t{std::numeric_limits<std::int32_t>::min()}}) {
        add(tKind::kStatusCode, static_cast<std::uint64_t>(code));
    }
    add(tKind::kU32, std::numeric_limits<std::uint32_t>::max());
    add(tKind::kU64, std::numeric_limits<std::uint64_t>::max());
    add(tKind::kVector, 12);
    add(tKind::kNull, 0);
    for (const double value : {2.5, -0.0, std::numeric_limits<double>::quiet_NaN()}) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        add(tKind::kF64, bits);
    }
    nBRAXENINSPECT::setGUID(add(tKind::kGUID, 0), makeGUID(7));
    for (const std::int32_t usage : {std::int32_t{kUsageTypeAttributeName}, std::int32_t{1002}}) {
        for (const std::int32_t dataType : {kDataTypeU32, 77, -1}) {
            nBRAXENINSPECT::setElement(add(tKind::kElement, 0), usage, dataType, 4000000000u);
        }
    }
    add(tKind::kString, 0).text = "examples/roundtrip/writer.cpp";
    add(tKind::kString, 0).text = "caf\xC3\xA9 \"x\"";
    const std::u16string units = u"Lower the sample rate\t\u00E9";
    nBRAXENINSPECT::setWideText(add(tKind::kWideString, 0), units.data(), units.size());
    for (const char* className : {"nBRAXEN100::tGenericStatusDescription", "", "with space",
                                  "with\"quote", "back\\slash", "tab\there", "caf\xC3\xA9"}) {
        add(tKind::kObject, 0).object->className = className;
    }
    add(tKind::kRecord, 0);
    add(tKind::kRaw, 0).text = "\x01\x02";
    for (tNode& node : nodes) {
        for (const bool indexed : {false, true}) {
            node.name = indexed ? nullptr : "field";
            node.index = indexed ? 4294967296u : 0;
            std::string plain = "x";
            nBRAXENINSPECT::appendLabel(plain, node);
            plain += ": ";
            nBRAXENINSPECT::appendValueText(plain, node);
            EXPECT_EQ(throughPieces([&](nBRAXENINSPECT::tPieces& out) {
                          nBRAXENINSPECT::appendLabel(out, node);
                          out.put(": ");
                          nBRAXENINSPECT::appendValueText(out, node);
                      }),
                      plain);
        }
    }
}

#if defined(BRAXEN_EXAMPLE_CATALOG)
// --messages gives what the formatter gives for each status, one after the other.
TEST(InspectorStreaming, MessagesAreTheFormattersOneAStatus) {
    const tBytes bytes = exampleStream();
    const std::filesystem::path path = streamPath("messages");
    writeFile(path, bytes);
    const tRun run = runInspector(
        {"--messages", "--catalog", BRAXEN_EXAMPLE_CATALOG, "--lang", "de", path.string()});
    EXPECT_EQ(run.exitStatus, nBRAXENINSPECT::kExitDecoded) << run.err;
    nBRAXENFORMAT100::tCatalog catalog;
    std::string error;
    ASSERT_EQ(catalog.loadFile(BRAXEN_EXAMPLE_CATALOG, error), 0) << error;
    const nBRAXENFORMAT100::tLanguage german = catalog.language("de");
    std::string expected;
    nVELKAN100::tMemoryObjectReader reader(bytes.data(), bytes.size());
    while (reader.remaining() != 0) {
        std::int32_t status = 0;
        nDRAVIK100::tStatus2 read;
        read.readExternal(reader, status);
        ASSERT_EQ(status, 0);
        ASSERT_GE(nBRAXENFORMAT100::formatStatus(read, german, expected), 0);
    }
    EXPECT_EQ(run.out, expected);
}
#endif

// What the library holds while the inspector reads does not grow with the statuses read.
TEST(InspectorStreaming, LibraryMemoryDoesNotGrowWithTheLog) {
    std::size_t peaks[2];
    std::size_t index = 0;
    for (const std::size_t count : {10, 1000}) {
        const tBytes bytes = statusLog(count);
        nBRAXENINSPECT::tOptions options;
        options.jsonLines = true;
        keelResetPeakBytes();
        const std::size_t before = keelLiveBytes();
        EXPECT_EQ(inspectBytes(bytes, options).exitStatus, nBRAXENINSPECT::kExitDecoded);
        peaks[index++] = keelPeakBytes() - before;
    }
    EXPECT_EQ(peaks[0], peaks[1]);
}

// A report that cannot be written is an error with a message; a reader that went away ends
// the run quietly.
TEST(InspectorStreaming, AFailedWriteIsAnErrorAndAClosedPipeEndsQuietly) {
    const std::filesystem::path path = streamPath("writeFailure");
    writeFile(path, statusLog(2000));
#if !defined(_WIN32)
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::string out;
    std::string err;
    const std::string argument = path.string();
    const char* arguments[] = {argument.c_str()};
    EXPECT_EQ(nBRAXENINSPECT::run(arguments, out, err, full), nBRAXENINSPECT::kExitWriteFailed);
    EXPECT_TRUE(err.starts_with("braxen-inspect: cannot write the report: ")) << err;
    std::fclose(full);

    std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    std::FILE* closed = ::fdopen(ends[1], "w");
    ASSERT_NE(closed, nullptr);
    out.clear();
    err.clear();
    EXPECT_EQ(nBRAXENINSPECT::run(arguments, out, err, closed), nBRAXENINSPECT::kExitDecoded);
    EXPECT_TRUE(err.empty()) << err;
    std::fclose(closed);
#endif
}

// Options are known by their whole names only.
TEST(InspectorOptions, OnlyWholeNamesAreOptions) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--language=de"},
                                                      {"--asx"},
                                                      {"--catalogue", "x"},
                                                      {"--jsonlines"},
                                                      {"--message"},
                                                      {"--json", "--jsonl"}}) {
        SCOPED_TRACE(arguments[0]);
        const tRun run = runInspector(arguments);
        EXPECT_EQ(run.exitStatus, nBRAXENINSPECT::kExitUsage);
        EXPECT_TRUE(run.err.starts_with("braxen-inspect: ")) << run.err;
    }
}

// A stream that turns malformed after an item with findings is malformed, with its error line.
TEST(InspectorExitStatus, MalformedAfterFindingsIsMalformed) {
    tBytes bytes = refusedStream();
    ASSERT_EQ(inspectBytes(bytes).exitStatus, nBRAXENINSPECT::kExitFindings);
    bytes.push_back(7);
    const tRun run = inspectBytes(bytes);
    EXPECT_EQ(run.exitStatus, nBRAXENINSPECT::kExitBadStream) << run.transcript();
    EXPECT_NE(run.err.find("error at offset " + std::to_string(bytes.size() - 1) +
                           ": bad object marker 0x07"),
              std::string::npos)
        << run.err;
}

// --- low memory ------------------------------------------------------------------------------

// The library's reading runs out of memory at each of its allocations in turn: the inspector
// reports what the library made of the object (a refusal, or a failed description that
// differs from the stream), or, when the sequence reader itself finds no memory, says so and
// ends; the library's objects are all released.
TEST(InspectorLowMemory, EveryAllocationFailureIsReportedAndNothingLeaks) {
    for (const tBytes& stream : {genericStream(), conflictingStream(), statusesStream()}) {
        nBRAXENINSPECT::tOptions options;
        options.walk = true;
        const std::uint64_t fired = keelSweepAllocationFailures([&](std::uint64_t n) {
            const tKeelLeakCheck leaks;
            const tRun run = keelRunFailingAt(n, [&] { return inspectBytes(stream, options); });
            if (keelInjectedFailures() != 0 && run.exitStatus == nBRAXENINSPECT::kExitUsage) {
                EXPECT_EQ(run.err, "braxen-inspect: out of memory\n");
            } else if (keelInjectedFailures() != 0 &&
                       run.exitStatus != nBRAXENINSPECT::kExitDecoded) {
                EXPECT_EQ(run.exitStatus, nBRAXENINSPECT::kExitFindings) << run.out << run.err;
                EXPECT_NE(run.out.find("! library:"), std::string::npos) << run.out;
            }
            EXPECT_EQ(leaks.leakedAllocations(), 0) << "failing allocation " << n;
        });
        EXPECT_GT(fired, 0u);
    }
}

// The report's own text runs out of memory anywhere (a failing operator new of this program):
// the run ends with the usage exit and its line, never a crash or a report cut short; a run that
// meets no failure gives the whole report.
TEST(InspectorLowMemory, EveryAllocationOfTheReportCanFail) {
    BRAXEN_SKIP_UNLESS_FAILURES_REACH;
    const tBytes stream = statusesStream();
    for (const bool json : {false, true}) {
        for (const bool lines : {false, true}) {
            nBRAXENINSPECT::tOptions options;
            options.json = json && !lines;
            options.jsonLines = json && lines;
            const tRun whole = inspectBytes(stream, options);
            ASSERT_EQ(whole.exitStatus, nBRAXENINSPECT::kExitDecoded) << whole.err;
            std::size_t failures = 0;
            bool failed = true;
            for (std::size_t n = 1; failed; ++n) {
                tRun run;
                failed = failingAt(n, [&] {
                    run.exitStatus = nBRAXENINSPECT::inspect(stream, options, run.out, run.err);
                });
                if (!failed) {
                    EXPECT_EQ(run.out, whole.out);
                    continue;
                }
                ++failures;
                EXPECT_EQ(run.exitStatus, nBRAXENINSPECT::kExitUsage) << "allocation " << n;
                EXPECT_EQ(run.err, "braxen-inspect: out of memory\n") << "allocation " << n;
            }
            EXPECT_GT(failures, 10u);
        }
    }
}

} // namespace
