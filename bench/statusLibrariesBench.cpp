// Statuses like the end-to-end example's beside the same content in two status libraries, in
// one run: a status carrying a 10-setter generic description, and one carrying a 3-pair
// conflicting-attributes description.
//
//   braxen    tStatus2 with the description (the status takes its own copy, as a raise
//             does), written to a tMemoryObjectWriter that keeps its storage, read back from
//             a tMemoryObjectReader into a new status, compared code, location and
//             description.
//   protobuf  a message shaped like the common RPC status (code, message, repeated details)
//             whose details are typed messages (statusMessages.proto): heap messages,
//             serialized to a string that keeps its storage, parsed into a new message,
//             compared field by field through the generated accessors. End to end also on an
//             arena, for reference (/protobufArena).
//   absl      absl::Status with the same details as payloads (each a serialized detail under
//             its type URL); it has no stream form, so it is built, copied and compared.
//
// Each phase is timed alone (build, copy, write, read, compare) and end to end (build, write,
// read, compare); buildCopyCompare is the work all three can do. Counters per status:
// "allocs" (every heap allocation: global operator new, counted here, and KEEL's allocation
// calls), "keelAllocs" (KEEL's alone, which braxen's storage takes) and "bytes" (the stream
// form; for absl the payloads with their type URLs). Cases are named <phase>_<kind>/<library>;
// bench/medianRatios.py pairs them. The run fails unless both libraries hold the same content
// and every round trip compares equal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "absl/status/status.h"
#include "absl/strings/cord.h"
#include "benchSupport.h"
#include "braxen/tConflictingAttributesStatusDescription.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxen/tVariantAttributeData.h"
#include "dravik/dravikStatus.h"
#include "google/protobuf/arena.h"
#include "keel/keelTesting.h"
#include "statusMessages.pb.h"
#include "velkan/velkanStream.h"

// --- counting operator new -------------------------------------------------------------------

namespace {
// The bench allocates on one thread only.
std::uint64_t gNewCalls = 0;

// The count rises before the allocation is tried, so a failed request counts as well. A size of 0
// asks malloc for 1 byte, because operator new must answer a non-null pointer even for an empty
// request while malloc(0) may answer null.
void* countedNew(std::size_t size) {
    ++gNewCalls;
    void* memory = std::malloc(size != 0 ? size : 1);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}
} // namespace

// Replaces the global operator new for the whole program, so allocations made inside library code
// that reaches this operator count as well as the bench's own. The memory comes from malloc, so
// the operator delete forms below must hand it to free.
void* operator new(std::size_t size) {
    return countedNew(size);
}
void* operator new[](std::size_t size) {
    return countedNew(size);
}
// The nothrow forms repeat the body of countedNew rather than call it: they are noexcept, so its
// std::bad_alloc would end the program, where a caller of these forms expects null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    ++gNewCalls;
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    ++gNewCalls;
    return std::malloc(size != 0 ? size : 1);
}
// Frees are not counted, as the counters report allocations. Null needs no test here, because free
// ignores it.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
// The size the compiler passes is not needed, since free finds the extent of the block itself.
// This form must be replaced together with the unsized one, so that both release what malloc gave.
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

using namespace nBRAXEN100;
using nDRAVIK100::tStatus2;
using nVELKAN100::tMemoryObjectReader;
using nVELKAN100::tMemoryObjectWriter;

// --- the content -------------------------------------------------------------------------------

constexpr std::int32_t kAttributeSampleRate = 501;
constexpr std::int32_t kAttributeInputMode = 502;
constexpr std::int32_t kAttributeMaximumVoltage = 503;
constexpr std::int32_t kAttributeMinimumVoltage = 504;
constexpr std::int32_t kAttributeChannelName = 505;
constexpr std::int32_t kInputModeDifferential = 601;
constexpr std::int32_t kInputModeReferenced = 602;
constexpr auto kUsageTypeChannelName = static_cast<tUsageType>(1001);
constexpr auto kUsageTypeMinimum = static_cast<tUsageType>(1002);
constexpr auto kUsageTypeMaximum = static_cast<tUsageType>(1003);
constexpr auto kUsageTypeDevice = static_cast<tUsageType>(1004);
constexpr auto kUsageTypeSuggestion = static_cast<tUsageType>(1005);
constexpr auto kUsageTypeSupportedValues = static_cast<tUsageType>(1006);
constexpr auto kUsageTypeDeviceID = static_cast<tUsageType>(1008);
constexpr auto kUsageTypeSamplesLost = static_cast<tUsageType>(1009);
constexpr std::int32_t kStatusValueOutOfRange = -71010;
constexpr std::int32_t kStatusAttributesConflict = -71030;
constexpr const char* kComponent = "exampleDriver";
constexpr const char* kFile = "driver/acquisition.cpp";
constexpr std::uint32_t kLine = 412;
constexpr _GUID kDevice{
    0x6B29FC40u, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};
// 3 * 2^32, so the value does not fit in 32 bits and must travel through the u64 list on both
// sides; cut to 32 bits it would read as 0.
constexpr std::uint64_t kSamplesLost = 12884901888u;

// Chooses the description a case carries. It also chooses the status code in the braxen and
// protobuf builds, and the type that descriptions are cast to when compared.
enum class tKind { kGeneric, kConflicting };

// The order of these calls is part of the content: the protobuf describe below adds its elements
// in the same order, and sameContentEverywhere compares the two as text. A setter added, moved or
// changed here needs the same change there.
void describe(tGenericStatusDescription& d) {
    // This one call leaves two elements, the attribute's name and then the value, as the peer
    // message spells out: 501 goes in the i32 list and 2500000 in the u32 list.
    d.setAttributeAndCorrespondingValue(kAttributeSampleRate, std::uint32_t{2500000});
    d.set(kUsageTypeMinimum, std::uint32_t{100});
    d.set(kUsageTypeMaximum, std::uint32_t{2000000});
    // The peer message expects a space where this text has a tab, and likewise for the newline in
    // the suggestion below, so the startup check also covers how the description stores such
    // characters.
    d.set(kUsageTypeChannelName, nSTL::wstring(u"devA/ch0\tdevA/ch1"));
    // Given as a narrow string, yet expected back as a wide-string element, so it ends up in the
    // same text list as the channel name.
    d.set(kUsageTypeDevice, nSTL::string("devA"));
    d.setAttributeAndCorrespondingValue(kAttributeInputMode, kInputModeDifferential);
    // Two values but three i32 entries: the attribute ID 502 is held once in front, followed by
    // 602 and 601, while the element's count stays 2.
    d.setWithEnumAttrValue(
        kUsageTypeSupportedValues, kAttributeInputMode,
        nSTL::vector<std::int32_t>{kInputModeReferenced, kInputModeDifferential});
    d.set(kUsageTypeSuggestion, nSTL::wstring(u"Lower the sample rate,\nor read fewer channels."));
    d.set(kUsageTypeDeviceID, nVELKAN100::tGUID(kDevice));
    d.set(kUsageTypeSamplesLost, kSamplesLost);
}

// The attributes go in as 504, 503, 505, which is not ascending. The startup check expects them
// back in this order, so the protobuf describe for this kind must add its pairs in the same
// sequence.
void describe(tConflictingAttributesStatusDescription& d) {
    d.set(kAttributeMinimumVoltage, 5.0);
    d.set(kAttributeMaximumVoltage, -5.0);
    d.set(kAttributeChannelName, nSTL::wstring(u"devA/ch2"));
}

using tPbGeneric = braxen_bench::GenericDescription;
using tPbConflicting = braxen_bench::ConflictingAttributes;

// Adds the control element alone. The values go separately into the list for their type, so a
// caller must follow it with as many values as count says, plus the leading attribute ID for an
// enumerated value; nothing here checks that they match.
void element(tPbGeneric& g, std::int32_t usage, std::int32_t dataType, std::uint32_t count) {
    tPbGeneric::Element* e = g.add_elements();
    e->set_usage(usage);
    e->set_data_type(dataType);
    e->set_count(count);
}

// The generic description's content as the description holds it after the setters above.
void describe(tPbGeneric& g) {
    // The ten setters come to twelve elements, because the two setAttributeAndCorrespondingValue
    // calls leave two each. The i32 list ends as 501, 502, 502, 601, 502, 602, 601, and a reader
    // can split it again only by walking the elements in order.
    element(g, kUsageTypeAttributeName, kDataTypeAttributeName, 1);
    g.add_i32(kAttributeSampleRate);
    element(g, kUsageTypeCorrespondingValue, kDataTypeU32, 1);
    g.add_u32(2500000);
    element(g, kUsageTypeMinimum, kDataTypeU32, 1);
    g.add_u32(100);
    element(g, kUsageTypeMaximum, kDataTypeU32, 1);
    g.add_u32(2000000);
    element(g, kUsageTypeChannelName, kDataTypeWideString, 1);
    g.add_texts("devA/ch0 devA/ch1");
    element(g, kUsageTypeDevice, kDataTypeWideString, 1);
    g.add_texts("devA");
    element(g, kUsageTypeAttributeName, kDataTypeAttributeName, 1);
    g.add_i32(kAttributeInputMode);
    // An i32 value beside its attribute is an enumerated value: the attribute ID, then it.
    element(g, kUsageTypeCorrespondingValue, kDataTypeEnumAttrValue, 1);
    g.add_i32(kAttributeInputMode);
    g.add_i32(kInputModeDifferential);
    // The count leaves out the attribute ID, so three i32 entries follow an element that says 2.
    element(g, kUsageTypeSupportedValues, kDataTypeEnumAttrValue, 2);
    g.add_i32(kAttributeInputMode);
    g.add_i32(kInputModeReferenced);
    g.add_i32(kInputModeDifferential);
    element(g, kUsageTypeSuggestion, kDataTypeWideString, 1);
    g.add_texts("Lower the sample rate, or read fewer channels.");
    element(g, kUsageTypeDeviceID, kDataTypeGUID, 1);
    braxen_bench::Guid* guid = g.add_guids();
    std::uint64_t low;
    // Data4 is copied as it lies in memory, so the number depends on the machine's byte order.
    // contentOf packs its GUIDs the same way, which is what makes the two comparable; change both
    // together.
    std::memcpy(&low, kDevice.Data4, sizeof low);
    // Packs 32, 16 and 16 bits from the top down, so kDevice gives 0x6B29FC40CA471067. Data1 and
    // Data2 are widened to 64 bits before the shift, as shifting a 32-bit value by 32 would be
    // undefined.
    guid->set_high(std::uint64_t{kDevice.Data1} << 32 | std::uint64_t{kDevice.Data2} << 16 |
                   kDevice.Data3);
    guid->set_low(low);
    element(g, kUsageTypeSamplesLost, kDataTypeU64, 1);
    g.add_u64(kSamplesLost);
}

// Each pair holds an attribute and one member of a oneof, so the setter that is called also
// records the value's type, which the comparison later reads through value_case.
void describe(tPbConflicting& c) {
    tPbConflicting::Pair* pair = c.add_pairs();
    pair->set_attribute(kAttributeMinimumVoltage);
    pair->set_f64(5.0);
    pair = c.add_pairs();
    pair->set_attribute(kAttributeMaximumVoltage);
    pair->set_f64(-5.0);
    pair = c.add_pairs();
    pair->set_attribute(kAttributeChannelName);
    pair->set_text("devA/ch2");
}

// --- braxen ------------------------------------------------------------------------------------

template <class Description> void build(tStatus2& status, std::int32_t code) {
    // Lives only until this function returns, so the pointer passed below must not be kept by the
    // status. Its construction, filling and destruction are all part of the timed build.
    Description description;
    describe(description);
    // The status takes its own copy of the description, as a raise does.
    status._allocateImplementationObject(code, kComponent, kFile, kLine, &description);
}

// The code and the description type are chosen together here; buildProtobuf makes the same
// pairing, so a new kind has to be added to both.
void buildBraxen(tStatus2& status, tKind kind) {
    if (kind == tKind::kGeneric) {
        build<tGenericStatusDescription>(status, kStatusValueOutOfRange);
    } else {
        build<tConflictingAttributesStatusDescription>(status, kStatusAttributesConflict);
    }
}

// A null description answers null. Otherwise the object is asked for T by its class ID, and the
// static_cast merely gives the answer its type; it checks nothing itself, so the class ID and T
// must belong together.
template <class T> const T* as(const nDRAVIK100::iStatus2Description* description) {
    return description != nullptr
               ? static_cast<const T*>(description->___CPPKRLDynamicCast(&T::___classID))
               : nullptr;
}

template <class T>
bool sameDescription(const nDRAVIK100::iStatus2Description* a,
                     const nDRAVIK100::iStatus2Description* b) {
    const T* x = as<T>(a);
    const T* y = as<T>(b);
    // A missing description on either side makes the pair unequal, even when both are missing, so
    // a round trip that loses the description cannot pass. The operator's answer is compared with
    // 1u to turn it into a bool.
    return x != nullptr && y != nullptr && (*x == *y) == 1u;
}

// The number fields are compared first and the descriptions last, so a difference in code or line
// ends the comparison before any string or description is looked at. The kind must be the one both
// statuses were built with, or the casts find no description to compare.
bool equal(const tStatus2& a, const tStatus2& b, tKind kind) {
    return a.getCode() == b.getCode() && a.getLine() == b.getLine() &&
           std::strcmp(a.getComponent(), b.getComponent()) == 0 &&
           std::strcmp(a.getFile(), b.getFile()) == 0 &&
           (kind == tKind::kGeneric
                ? sameDescription<tGenericStatusDescription>(a.getDescription(), b.getDescription())
                : sameDescription<tConflictingAttributesStatusDescription>(a.getDescription(),
                                                                           b.getDescription()));
}

// Writing into a writer that keeps its storage, as a sender that writes status after status.
bool writeBraxen(const tStatus2& status, tMemoryObjectWriter& writer) {
    std::int32_t result = 0;
    // Without this the writer would go on growing by one status per call, and a reader starting at
    // its first byte would keep finding the oldest one.
    writer.clear();
    status.writeExternal(writer, result);
    return result == 0;
}

bool readBraxen(const tMemoryObjectWriter& writer, tStatus2& status) {
    // The result goes in as 0 and is tested after the call, as in writeBraxen; any other value,
    // whatever its sign, counts as a failure.
    std::int32_t result = 0;
    // The reader starts at the first byte each time and the writer is const here, so readPhase can
    // read one written status again in every iteration.
    tMemoryObjectReader reader(writer.data(), writer.size());
    status.readExternal(reader, result);
    return result == 0;
}

// --- protobuf ----------------------------------------------------------------------------------

void buildProtobuf(braxen_bench::Status& status, tKind kind) {
    status.set_code(kind == tKind::kGeneric ? kStatusValueOutOfRange : kStatusAttributesConflict);
    // The location is always detail 0 and the description detail 1. sameContentEverywhere reads
    // details(1) by that position, so the order of the add_details calls matters.
    braxen_bench::SourceLocation* location = status.add_details()->mutable_location();
    location->set_component(kComponent);
    location->set_file(kFile);
    location->set_line(kLine);
    if (kind == tKind::kGeneric) {
        describe(*status.add_details()->mutable_generic());
    } else {
        describe(*status.add_details()->mutable_conflicting());
    }
}

bool equal(const braxen_bench::SourceLocation& a, const braxen_bench::SourceLocation& b) {
    return a.line() == b.line() && a.component() == b.component() && a.file() == b.file();
}

// The sizes must be compared first: this form of std::equal takes its length from a alone and
// would read past the end of a shorter b. It serves the number lists and the text list alike.
template <class Repeated> bool sameValues(const Repeated& a, const Repeated& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool equal(const tPbGeneric& a, const tPbGeneric& b) {
    // Both loops below index b with a's count, so these sizes have to match before they start. The
    // other lists get their size check in sameValues.
    if (a.elements_size() != b.elements_size() || a.guids_size() != b.guids_size()) {
        return false;
    }
    for (int i = 0; i < a.elements_size(); ++i) {
        const tPbGeneric::Element& x = a.elements(i);
        const tPbGeneric::Element& y = b.elements(i);
        if (x.usage() != y.usage() || x.data_type() != y.data_type() || x.count() != y.count()) {
            return false;
        }
    }
    for (int i = 0; i < a.guids_size(); ++i) {
        if (a.guids(i).high() != b.guids(i).high() || a.guids(i).low() != b.guids(i).low()) {
            return false;
        }
    }
    return sameValues(a.i32(), b.i32()) && sameValues(a.u32(), b.u32()) &&
           sameValues(a.u64(), b.u64()) && sameValues(a.texts(), b.texts());
}

bool equal(const tPbConflicting& a, const tPbConflicting& b) {
    if (a.pairs_size() != b.pairs_size()) {
        return false;
    }
    for (int i = 0; i < a.pairs_size(); ++i) {
        const tPbConflicting::Pair& x = a.pairs(i);
        const tPbConflicting::Pair& y = b.pairs(i);
        // Once the cases are known to match, the switch can look at x alone and read the same
        // member from both; reading a oneof member that is not set would give its default value
        // instead.
        if (x.attribute() != y.attribute() || x.value_case() != y.value_case()) {
            return false;
        }
        switch (x.value_case()) {
        case tPbConflicting::Pair::kI32:
            if (x.i32() != y.i32()) {
                return false;
            }
            break;
        case tPbConflicting::Pair::kU32:
            if (x.u32() != y.u32()) {
                return false;
            }
            break;
        case tPbConflicting::Pair::kU64:
            if (x.u64() != y.u64()) {
                return false;
            }
            break;
        case tPbConflicting::Pair::kF64:
            // Compared as numbers, not as bits: 0.0 equals -0.0, and a NaN would differ from
            // itself. The content here uses 5.0 and -5.0, which survive the stream exactly.
            if (x.f64() != y.f64()) {
                return false;
            }
            break;
        case tPbConflicting::Pair::kText:
            if (x.text() != y.text()) {
                return false;
            }
            break;
        // Reached when neither pair has a value, as the cases already match. Such pairs count as
        // different, so content lost on both sides is not taken for agreement.
        case tPbConflicting::Pair::VALUE_NOT_SET:
            return false;
        }
    }
    return true;
}

// Compares the kind first, then hands over to the overload for the message that is set. Two
// details with no kind leave the switch by the break and are unequal, in line with the rule for
// pairs without a value.
bool equal(const braxen_bench::Detail& a, const braxen_bench::Detail& b) {
    if (a.kind_case() != b.kind_case()) {
        return false;
    }
    switch (a.kind_case()) {
    case braxen_bench::Detail::kLocation:
        return equal(a.location(), b.location());
    case braxen_bench::Detail::kGeneric:
        return equal(a.generic(), b.generic());
    case braxen_bench::Detail::kConflicting:
        return equal(a.conflicting(), b.conflicting());
    case braxen_bench::Detail::KIND_NOT_SET:
        break;
    }
    return false;
}

// Details are compared by position, so the same details in another order are unequal. The message
// text is included although buildProtobuf leaves it empty.
bool equal(const braxen_bench::Status& a, const braxen_bench::Status& b) {
    if (a.code() != b.code() || a.message() != b.message() ||
        a.details_size() != b.details_size()) {
        return false;
    }
    for (int i = 0; i < a.details_size(); ++i) {
        if (!equal(a.details(i), b.details(i))) {
            return false;
        }
    }
    return true;
}

// --- absl --------------------------------------------------------------------------------------

constexpr const char* kLocationType = "type.googleapis.com/braxen_bench.SourceLocation";
// These URLs are the keys of the payloads. A status holds one payload per URL, so the location and
// the description need different ones, or the second SetPayload would replace the first.
constexpr const char* kGenericType = "type.googleapis.com/braxen_bench.GenericDescription";
constexpr const char* kConflictingType = "type.googleapis.com/braxen_bench.ConflictingAttributes";

absl::Status buildAbsl(tKind kind) {
    // The code must not be OK, because SetPayload does nothing on an OK status. Both kinds use the
    // same code, so unlike the other two libraries the kind shows in the payload alone.
    absl::Status status(absl::StatusCode::kOutOfRange, "");
    braxen_bench::SourceLocation location;
    location.set_component(kComponent);
    location.set_file(kFile);
    location.set_line(kLine);
    // The detail is turned into bytes here, so for absl the cost of serializing falls in the build
    // phase, whereas protobuf pays for it in its write phase.
    status.SetPayload(kLocationType, absl::Cord(location.SerializeAsString()));
    if (kind == tKind::kGeneric) {
        tPbGeneric generic;
        describe(generic);
        status.SetPayload(kGenericType, absl::Cord(generic.SerializeAsString()));
    } else {
        tPbConflicting conflicting;
        describe(conflicting);
        status.SetPayload(kConflictingType, absl::Cord(conflicting.SerializeAsString()));
    }
    return status;
}

// --- the same content on every side ------------------------------------------------------------

std::string narrow(const nSTL::wstring& text) {
    std::string out;
    for (const char16_t c : text.view()) {
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// The protobuf content read off a braxen description through its getters.
tPbGeneric contentOf(const tGenericStatusDescription& d) {
    tPbGeneric g;
    // Order matters within a list but not between lists: the text form that is compared prints a
    // message field by field, whichever list was filled first.
    for (const _tUsageAndDataType& e : d.getUsageAndDataTypeVector()) {
        element(g, e.usageType, e.dataType, e.count);
    }
    for (const std::int32_t v : d.getI32Vector()) {
        g.add_i32(v);
    }
    for (const std::uint32_t v : d.getU32Vector()) {
        g.add_u32(v);
    }
    for (const std::uint64_t v : d.getU64Vector()) {
        g.add_u64(v);
    }
    for (const nVELKAN100::tGUID& v : d.getGUIDVector()) {
        const _GUID& value = v.getValue();
        std::uint64_t low;
        // Must stay the same packing as in the protobuf describe, or equal GUIDs would show up as
        // different content.
        std::memcpy(&low, value.Data4, sizeof low);
        braxen_bench::Guid* guid = g.add_guids();
        guid->set_high(std::uint64_t{value.Data1} << 32 | std::uint64_t{value.Data2} << 16 |
                       value.Data3);
        guid->set_low(low);
    }
    for (const nSTL::wstring& text : d.getWideStringVector()) {
        g.add_texts(narrow(text));
    }
    return g;
}

tPbConflicting contentOf(const tConflictingAttributesStatusDescription& d) {
    tPbConflicting c;
    for (const auto& [attribute, value] : d.getAttributeData()) {
        tPbConflicting::Pair* pair = c.add_pairs();
        pair->set_attribute(attribute);
        // The casts cover the two value types that describe sets, double and wide string. A value
        // of another type would leave its pair without a value, which then differs from the
        // expected text; a new type in describe needs a branch here too.
        if (const auto* f64 = dynamic_cast<const tVariantAttributeData<double>*>(value)) {
            pair->set_f64(f64->getValue());
        } else if (const auto* text =
                       dynamic_cast<const tVariantAttributeData<nSTL::wstring>*>(value)) {
            pair->set_text(narrow(text->getValue()));
        }
    }
    return c;
}

// Fails the run unless braxen and protobuf hold the same content and every round trip
// answers equal.
bool sameContentEverywhere() {
    bool allSame = true;
    // The loop goes on after a mismatch, so one run reports both kinds. absl has no part in it:
    // its payloads are serialized from the same describe functions as the protobuf messages.
    for (const tKind kind : {tKind::kGeneric, tKind::kConflicting}) {
        tStatus2 status;
        buildBraxen(status, kind);
        braxen_bench::Status message;
        buildProtobuf(message, kind);
        // Stays in place when the status has no description of the expected type, so the
        // comparison with the expected text fails and the report says why.
        std::string held = "(no description)";
        std::string expected;
        if (kind == tKind::kGeneric) {
            if (const auto* d = as<tGenericStatusDescription>(status.getDescription())) {
                held = contentOf(*d).DebugString();
            }
            expected = message.details(1).generic().DebugString();
        } else {
            if (const auto* d =
                    as<tConflictingAttributesStatusDescription>(status.getDescription())) {
                held = contentOf(*d).DebugString();
            }
            expected = message.details(1).conflicting().DebugString();
        }
        tMemoryObjectWriter writer;
        tStatus2 back;
        braxen_bench::Status parsed;
        // Runs left to right and stops at the first failure, which the order relies on: the reader
        // needs what writeBraxen has written, and back and parsed are compared only after they
        // have been filled.
        const bool same = held == expected && writeBraxen(status, writer) &&
                          readBraxen(writer, back) && equal(status, back, kind) &&
                          parsed.ParseFromString(message.SerializeAsString()) &&
                          equal(message, parsed);
        if (!same) {
            // Prints what braxen holds, also when the contents agree and a round trip was what
            // failed, so a correct-looking text here points to the writing, reading or comparing.
            std::fprintf(stderr, "statusLibrariesBench: the libraries differ; braxen holds\n%s",
                         held.c_str());
        }
        allSame = allSame && same;
    }
    return allSame;
}

// --- the cases ---------------------------------------------------------------------------------

// Each library as the phases use it: its status and stream buffer types, build, write (into a
// buffer that keeps its storage), read (into a new status), compare, and the bytes a status
// takes (its stream form; absl's payloads).
struct tBraxen {
    using tStatus = tStatus2;
    using tBuffer = tMemoryObjectWriter;
    static void build(tStatus& status, tKind kind) { buildBraxen(status, kind); }
    static bool write(const tStatus& status, tBuffer& buffer) {
        return writeBraxen(status, buffer);
    }
    static bool read(const tBuffer& buffer, tStatus& status) { return readBraxen(buffer, status); }
    static bool same(const tStatus& a, const tStatus& b, tKind kind) { return equal(a, b, kind); }
    static std::size_t size(const tBuffer& buffer) { return buffer.size(); }
};

// Offers the same static functions as tBraxen, so one phase template can be instantiated for
// either. The kind is not needed for comparing, since a protobuf detail records which message it
// holds.
struct tProtobuf {
    using tStatus = braxen_bench::Status;
    using tBuffer = std::string;
    static void build(tStatus& status, tKind kind) { buildProtobuf(status, kind); }
    static bool write(const tStatus& status, tBuffer& buffer) {
        return status.SerializeToString(&buffer);
    }
    static bool read(const tBuffer& buffer, tStatus& status) {
        return status.ParseFromString(buffer);
    }
    static bool same(const tStatus& a, const tStatus& b, tKind) { return equal(a, b); }
    static std::size_t size(const tBuffer& buffer) { return buffer.size(); }
};

// Has no tBuffer, write, read or size, and it is the missing tBuffer that kStreams tests for. Its
// comparison is absl's own operator, which covers code, message and payloads.
struct tAbsl {
    using tStatus = absl::Status;
    static void build(tStatus& status, tKind kind) { status = buildAbsl(kind); }
    static bool same(const tStatus& a, const tStatus& b, tKind) { return a == b; }
};

// True for tBraxen and tProtobuf, false for tAbsl. Used with if constexpr in a template, it keeps
// the write and read calls from being compiled for a side that has none.
template <class Side> constexpr bool kStreams = requires {
    typename Side::tBuffer;
};

// Builds and measures a status of its own, apart from those being timed. The phases call it while
// making their tPerStatus, before the loop starts, so it costs no measured time.
template <class Side> std::size_t bytesPerStatus(tKind kind) {
    typename Side::tStatus status;
    Side::build(status, kind);
    std::size_t bytes = 0;
    if constexpr (kStreams<Side>) {
        typename Side::tBuffer buffer;
        Side::write(status, buffer);
        bytes = Side::size(buffer);
    } else {
        status.ForEachPayload([&](absl::string_view type, const absl::Cord& payload) {
            // The type URL counts because the status stores it beside the payload. For the generic
            // kind the two URLs take 47 + 51 = 98 of the bytes reported.
            bytes += type.size() + payload.size();
        });
    }
    return bytes;
}

// Notes the allocation counters when made; the destructor sets the counters per status.
class tPerStatus {
public:
    // Make it last before the timed loop, so that setup is left out of the counts. The bytes
    // argument is worked out before the counters are noted, so the allocations of bytesPerStatus
    // stay out as well.
    tPerStatus(benchmark::State& state, std::size_t bytes)
        : _state(state), _bytes(bytes), _new(gNewCalls), _keel(keelAllocationCalls()) {}
    ~tPerStatus() {
        // Averages over the iterations: 1000 iterations with 12000 calls of operator new and 3000
        // KEEL calls give allocs 15 and keelAllocs 3. A buffer that first grows inside the loop
        // adds a share that shrinks as the iterations rise.
        const auto n = static_cast<double>(_state.iterations());
        const auto keel = static_cast<double>(keelAllocationCalls() - _keel) / n;
        _state.counters["allocs"] = static_cast<double>(gNewCalls - _new) / n + keel;
        _state.counters["keelAllocs"] = keel;
        _state.counters["bytes"] = static_cast<double>(_bytes);
    }
    // A copy would set the counters a second time from its own destructor, perhaps before the loop
    // has ended.
    tPerStatus(const tPerStatus&) = delete;
    tPerStatus& operator=(const tPerStatus&) = delete;

private:
    benchmark::State& _state;
    std::size_t _bytes;
    std::uint64_t _new;
    std::uint64_t _keel;
};

// Called after the loop, so the phases gather success in a bool and the timed part holds no error
// handling. A failed case is reported as an error rather than with a time.
void failUnless(benchmark::State& state, bool completed) {
    if (!completed) {
        state.SkipWithError("a status did not round-trip");
    }
}

// The phases; each leaves the counters per status when its loop has ended.

template <class Side> void buildPhase(benchmark::State& state, tKind kind) {
    const tPerStatus counters(state, bytesPerStatus<Side>(kind));
    for (auto _ : state) {
        // Declared inside the loop, so making and destroying the status are timed along with
        // filling it.
        typename Side::tStatus status;
        Side::build(status, kind);
        // Passing the address lets the object escape, and the clobber makes the compiler assume
        // its memory is read; together they keep the stores of a status nobody looks at.
        benchmark::DoNotOptimize(&status);
        benchmark::ClobberMemory();
    }
}

template <class Side> void copyPhase(benchmark::State& state, tKind kind) {
    typename Side::tStatus original;
    Side::build(original, kind);
    const tPerStatus counters(state, bytesPerStatus<Side>(kind));
    for (auto _ : state) {
        // What is measured depends on the library: a protobuf copy duplicates the messages, while
        // copies of an absl::Status share one reference-counted representation. The destruction of
        // the copy is timed too.
        const typename Side::tStatus copy(original);
        benchmark::DoNotOptimize(&copy);
        benchmark::ClobberMemory();
    }
}

template <class Side> void writePhase(benchmark::State& state, tKind kind) {
    typename Side::tStatus status;
    Side::build(status, kind);
    typename Side::tBuffer buffer;
    bool written = true;
    const tPerStatus counters(state, bytesPerStatus<Side>(kind));
    for (auto _ : state) {
        // The call stands before the flag, so a failure does not make the later iterations skip
        // their work, and one failure still leaves the flag false to the end.
        written = Side::write(status, buffer) && written;
        benchmark::DoNotOptimize(&buffer);
    }
    failUnless(state, written);
}

template <class Side> void readPhase(benchmark::State& state, tKind kind) {
    typename Side::tStatus status;
    Side::build(status, kind);
    typename Side::tBuffer buffer;
    // One write serves the whole loop. Its result starts the flag, so a failed write fails the
    // case even if the reads succeed.
    bool read = Side::write(status, buffer);
    const tPerStatus counters(state, bytesPerStatus<Side>(kind));
    for (auto _ : state) {
        // A new status for each read, so that none reuses the storage of the one before; its
        // construction and destruction are in the measured time.
        typename Side::tStatus back;
        read = Side::read(buffer, back) && read;
        benchmark::DoNotOptimize(&back);
        benchmark::ClobberMemory();
    }
    failUnless(state, read);
}

// Compares a status with its read-back copy (for absl, with one built alike).
template <class Side> void comparePhase(benchmark::State& state, tKind kind) {
    typename Side::tStatus status;
    Side::build(status, kind);
    typename Side::tStatus other;
    bool same = true;
    if constexpr (kStreams<Side>) {
        typename Side::tBuffer buffer;
        same = Side::write(status, buffer) && Side::read(buffer, other);
    } else {
        // Built separately rather than copied, because an absl copy shares its representation with
        // the original and the comparison could end at the equal pointers without looking at the
        // payloads.
        Side::build(other, kind);
    }
    const tPerStatus counters(state, bytesPerStatus<Side>(kind));
    for (auto _ : state) {
        same = Side::same(status, other, kind) && same;
        benchmark::DoNotOptimize(same);
    }
    failUnless(state, same);
}

template <class Side> void endToEnd(benchmark::State& state, tKind kind) {
    // Outside the loop, so after the first iteration the writes find storage already there; the
    // statuses inside it are made anew each time.
    typename Side::tBuffer buffer;
    bool same = true;
    const tPerStatus counters(state, bytesPerStatus<Side>(kind));
    for (auto _ : state) {
        typename Side::tStatus status;
        Side::build(status, kind);
        same = Side::write(status, buffer) && same;
        typename Side::tStatus back;
        // Read, then compare, then the earlier result: a failed read skips the comparison with a
        // half-filled status, while an earlier failure does not stop this iteration from doing its
        // work.
        same = Side::read(buffer, back) && Side::same(status, back, kind) && same;
        benchmark::DoNotOptimize(same);
    }
    failUnless(state, same);
}

// The same on an arena, for reference: the messages' memory comes from the arena's blocks.
void protobufArenaEndToEnd(benchmark::State& state, tKind kind) {
    std::string bytes;
    bool same = true;
    // The bytes are those of the plain protobuf side, since an arena changes where messages live
    // and not how they are serialized.
    const tPerStatus counters(state, bytesPerStatus<tProtobuf>(kind));
    for (auto _ : state) {
        // A new arena in each iteration, so obtaining and releasing its blocks is part of the
        // time. It owns both messages: they are not deleted by hand and must not be used after the
        // iteration ends.
        google::protobuf::Arena arena;
        auto* message = google::protobuf::Arena::CreateMessage<braxen_bench::Status>(&arena);
        buildProtobuf(*message, kind);
        same = message->SerializeToString(&bytes) && same;
        auto* back = google::protobuf::Arena::CreateMessage<braxen_bench::Status>(&arena);
        same = back->ParseFromString(bytes) && equal(*message, *back) && same;
        benchmark::DoNotOptimize(same);
    }
    failUnless(state, same);
}

// Built, copied and compared with the copy: the work all three libraries can do.
template <class Side> void buildCopyCompare(benchmark::State& state, tKind kind) {
    bool same = true;
    const tPerStatus counters(state, bytesPerStatus<Side>(kind));
    for (auto _ : state) {
        typename Side::tStatus status;
        Side::build(status, kind);
        // Copied while the original is still alive, since the comparison below needs both. There
        // is no stream in this case, which is why tAbsl can take part.
        const typename Side::tStatus copy(status);
        same = Side::same(status, copy, kind) && same;
        benchmark::DoNotOptimize(same);
    }
    failUnless(state, same);
}

using tCase = void (*)(benchmark::State&, tKind);

// One row of the table below: a phase's name and the function that runs it for each library. A
// null entry means that no case is registered for that library.
struct tPhase {
    const char* name;
    tCase braxen;
    tCase protobuf;
    tCase absl; // null where absl has no such phase
    tCase protobufArena;
};

// The absl entries that are null cannot simply be filled in: those templates use Side::tBuffer,
// which tAbsl lacks, so they would not compile. The arena variant exists for the end-to-end phase
// alone.
constexpr tPhase kPhases[] = {
    {"endToEnd", endToEnd<tBraxen>, endToEnd<tProtobuf>, nullptr, protobufArenaEndToEnd},
    {"build", buildPhase<tBraxen>, buildPhase<tProtobuf>, buildPhase<tAbsl>, nullptr},
    {"write", writePhase<tBraxen>, writePhase<tProtobuf>, nullptr, nullptr},
    {"read", readPhase<tBraxen>, readPhase<tProtobuf>, nullptr, nullptr},
    {"compare", comparePhase<tBraxen>, comparePhase<tProtobuf>, comparePhase<tAbsl>, nullptr},
    {"copy", copyPhase<tBraxen>, copyPhase<tProtobuf>, copyPhase<tAbsl>, nullptr},
    {"buildCopyCompare", buildCopyCompare<tBraxen>, buildCopyCompare<tProtobuf>,
     buildCopyCompare<tAbsl>, nullptr},
};

// Registers 19 cases for each kind, 38 in all, with names such as endToEnd_generic/protobufArena.
// The part before the slash must be the same for all libraries in a phase, because the cases are
// paired by it.
void registerAll() {
    for (const auto& [kind, kindName] :
         {std::pair{tKind::kGeneric, "generic"}, std::pair{tKind::kConflicting, "conflicting"}}) {
        for (const tPhase& phase : kPhases) {
            const std::string name = std::string(phase.name) + "_" + kindName + "/";
            const std::pair<const char*, tCase> sides[] = {{"braxen", phase.braxen},
                                                           {"protobuf", phase.protobuf},
                                                           {"absl", phase.absl},
                                                           {"protobufArena", phase.protobufArena}};
            for (const auto& [side, run] : sides) {
                if (run != nullptr) {
                    // The kind is stored with the case and handed to the function as its second
                    // argument at each run, so one function serves both kinds.
                    benchmark::RegisterBenchmark((name + side).c_str(), run, kind);
                }
            }
        }
    }
}

} // namespace

// The content check comes before any registration, so when the libraries disagree the program ends
// with 1 and times nothing. Its allocations do raise the counters, which does no harm, as
// tPerStatus works with differences.
int main(int argc, char** argv) {
    if (!sameContentEverywhere()) {
        return 1;
    }
    registerAll();
    return nBENCHSUPPORT::runRegisteredBenchmarks(argc, argv);
}
