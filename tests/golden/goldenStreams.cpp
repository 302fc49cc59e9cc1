#include "goldenStreams.h"

#include <cstring>
#include <string_view>

#include "braxen/stringUtilities.h"
#include "braxen/tConflictingAttributesStatusDescription.h"
#include "braxen/tDeviceGUIDStatusDescription.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxen/tGenericStatusDescriptionWithF64.h"
#include "braxen/tVariantAttributeData.h"
#include "dravik/dravikStatus.h"
#include "keel/keelGUID.h"

namespace nGOLDEN {
namespace {

using namespace std::string_view_literals;
using nBRAXEN100::tConflictingAttributesStatusDescription;
using nBRAXEN100::tDeviceGUIDStatusDescription;
using nBRAXEN100::tGenericStatusDescription;
using nBRAXEN100::tGenericStatusDescriptionWithF64;
using nBRAXEN100::tUsageType;
using nBRAXEN100::tVariantAttributeData;
using nDRAVIK100::tStatus2;
using nVELKAN100::iExternalizable;
using nVELKAN100::iObjectReader;
using nVELKAN100::iObjectWriter;
using nVELKAN100::tClass;
using nVELKAN100::tGUID;
using nVELKAN100::tObject;

// Owns a broker object and destroys it through its class, as every owner in the library does.
class tOwned {
public:
    // Takes over the object. Null is allowed, so an owner can be set up before the caller checks
    // what it got.
    explicit tOwned(tObject* object = nullptr) noexcept : _object(object) {}
    // A copy would delete the same object a second time.
    tOwned(const tOwned&) = delete;
    tOwned& operator=(const tOwned&) = delete;
    ~tOwned() {
        if (_object != nullptr) {
            // A destructor has no way to report a failure, so this status stays local.
            std::int32_t status = 0;
            _object->getClass(status).deleteInstance(_object, status);
        }
    }

private:
    tObject* _object;
};

// A new instance of the class registered as `name`, made by the registry as a stream reader
// makes it, or null.
template <class T> T* newByName(const char* name, std::int32_t& status) {
    // The name must be spelled as it was registered, since the class is looked up by text and not
    // by its C++ type.
    tObject* object = tClass::forName(name, status).newInstance(status);
    // Null is passed on before the member call. The cast goes by class ID, through the object's
    // own cast function. The caller owns the result.
    return object == nullptr ? nullptr
                             : static_cast<T*>(object->___CPPKRLDynamicCast(&T::___classID));
}

// Used for failure texts only, hence the local status that is not passed on.
std::string className(const tObject& object) {
    std::int32_t status = 0;
    return object.getClass(status).getName(status);
}

// --- the objects ---------------------------------------------------------------------------

_GUID guidOf(std::uint32_t data1) {
    // Every byte differs from its neighbours, so a swapped or misplaced field shows.
    _GUID value{};
    // The one field the caller chooses, so two GUIDs made here differ in it and nowhere else.
    value.Data1 = data1;
    value.Data2 = 0xB1B2;
    value.Data3 = 0xC3C4;
    const std::uint8_t tail[8] = {0xD0, 0xD1, 0xE2, 0xE3, 0xF4, 0xF5, 0x06, 0x17};
    std::memcpy(value.Data4, tail, sizeof tail);
    return value;
}

// The view carries its length, so an embedded zero does not end the text, provided the view was
// made with its length, as kWideText is by the sv suffix.
nSTL::wstring wide(std::u16string_view text) {
    return nSTL::wstring(text);
}

// Astral characters (surrogate pairs), characters beyond Latin-1 and an embedded zero: the
// stream holds UTF-16 code units whatever the platform's wchar_t.
constexpr std::u16string_view kWideText = u"Gr\u00FC\u00DFe \u03A9 \u20AC \U0001D11E\0end"sv;

// Only declared: a value type without a specialization below fails to compile. Each specialization
// pairs the registered class name with the value to be streamed.
template <class T> struct tVariantCase;
template <> struct tVariantCase<std::int32_t> {
    static constexpr const char* kName = "nBRAXEN100::tVariantAttributeData<i32>";
    static std::int32_t value() { return -123456789; }
};
template <> struct tVariantCase<std::uint32_t> {
    static constexpr const char* kName = "nBRAXEN100::tVariantAttributeData<u32>";
    // Above INT32_MAX, so reading it as signed would give another value.
    static std::uint32_t value() { return 0xFEDCBA98u; }
};
template <> struct tVariantCase<std::uint64_t> {
    static constexpr const char* kName = "nBRAXEN100::tVariantAttributeData<u64>";
    // Eight different bytes, so a changed byte order or swapped halves show in the stream.
    static std::uint64_t value() { return 0x0123456789ABCDEFull; }
};
template <> struct tVariantCase<double> {
    static constexpr const char* kName = "nBRAXEN100::tVariantAttributeData<f64>";
    // A hexadecimal literal fixes the exact bits without any decimal rounding, and its 13 digits
    // after the point fill all 52 bits of the fraction.
    static double value() { return -0x1.23456789ABCDEp-700; }
};
template <> struct tVariantCase<nSTL::wstring> {
    // The registered name says _STL where the C++ type is spelled nSTL; the lookup needs the
    // registered spelling.
    static constexpr const char* kName = "nBRAXEN100::tVariantAttributeData<_STL::wstring>";
    static nSTL::wstring value() { return wide(kWideText); }
};

// Goes through the registry and then sets the value, so the written object is made in the same way
// as one that a reader makes. Returns null when that fails, with the reason left to status; the
// caller owns the object.
template <class T> tVariantAttributeData<T>* buildVariant(std::int32_t& status) {
    auto* value = newByName<tVariantAttributeData<T>>(tVariantCase<T>::kName, status);
    if (value != nullptr) {
        value->initialize(tVariantCase<T>::value());
    }
    return value;
}

template <class T>
std::string differ(const tVariantAttributeData<T>& read, const tVariantAttributeData<T>& built) {
    // The type is compared first, so that a wrong one is reported as such and not as a wrong
    // value.
    if (read.getDataType() != built.getDataType()) {
        return "data type " + std::to_string(read.getDataType()) + ", expected " +
               std::to_string(built.getDataType());
    }
    const T a = read.getValue();
    const T b = built.getValue();
    // Decided at compile time because comparing raw bytes suits a double but not a string object,
    // whose bytes may hold pointers.
    if constexpr (std::is_same_v<T, double>) {
        // Bit for bit: numeric equality would let -0.0 pass for 0.0.
        return std::memcmp(&a, &b, sizeof a) == 0 ? "" : "another double";
    } else {
        return a == b ? "" : "another value";
    }
}

constexpr auto kUsage = static_cast<tUsageType>(1001);

// The order of the calls is the order of the elements in the stream, so adding, removing or moving
// one changes the golden bytes. Most setters appear with a single value and with a list, and the
// attribute IDs differ so that a mix-up shows.
void fillGeneric(tGenericStatusDescription& d) {
    using nSTL::vector;
    d.set(static_cast<tUsageType>(1000));
    d.set(kUsage, std::int32_t{-2});
    d.set(kUsage, vector<std::int32_t>{INT32_MIN, 0, INT32_MAX});
    d.set(kUsage, std::uint32_t{0x80000001u});
    d.set(kUsage, vector<std::uint32_t>{1u, 0xFFFFFFFFu});
    // Above INT64_MAX, so a detour through a signed type would show.
    d.set(kUsage, std::uint64_t{0xFFFFFFFFFFFFFFFEull});
    d.set(kUsage, vector<std::uint64_t>{0x8000000000000000ull, 3ull});
    d.set(kUsage, tGUID(guidOf(0xA0A1A2A3u)));
    // Equal except for the first field, so the two also reveal a wrong step from one GUID to the
    // next.
    d.set(kUsage, vector<tGUID>{tGUID(guidOf(1u)), tGUID(guidOf(0xFFFFFFFFu))});
    // Stored with the tab and the line feed turned into blanks.
    d.set(kUsage, wide(u"tab\there\nnext \u00E9\U0001F600"sv));
    // An empty string next to one with a zero inside: neither end can be found by looking for a
    // terminator, so the lengths have to be kept.
    d.set(kUsage, vector<nSTL::wstring>{wide(u""), wide(kWideText)});
    // Narrow text is widened byte by byte with sign extension: 0xE9 becomes U+FFE9.
    d.set(kUsage, nSTL::string("caf\xE9\0!"sv));
    // By the same widening 0x80 becomes U+FF80 and 0xFF becomes U+FFFF. The view keeps the length
    // of the two bytes.
    d.set(kUsage, vector<nSTL::string>{nSTL::string("a"), nSTL::string("\x80\xFF"sv)});
    d.setWithAttributeID(kUsage, 1150001);
    d.setWithAttributeID(kUsage, vector<std::int32_t>{1150002, 1150003});
    d.setWithEnumAttrValue(kUsage, 1150004, 7);
    d.setWithEnumAttrValue(kUsage, 1150005, vector<std::int32_t>{-1, 5});
    d.setAttributeAndCorrespondingValue(1150006, std::int32_t{-9});
    d.setAttributeAndCorrespondingValue(1150007, vector<std::int32_t>{4, -4});
    d.setAttributeAndCorrespondingValue(1150008, std::uint32_t{42u});
    // An empty list: the attribute is given with no value at all, between neighbours that have
    // some.
    d.setAttributeAndCorrespondingValue(1150009, vector<std::uint32_t>{});
    // Bit 40 alone, so a value cut to 32 bits would arrive as 0.
    d.setAttributeAndCorrespondingValue(1150010, std::uint64_t{1ull << 40});
    d.setAttributeAndCorrespondingValue(1150011, vector<std::uint64_t>{7ull});
    d.setAttributeAndCorrespondingValue(1150012, wide(u"\u00B5s"));
    d.setAttributeAndCorrespondingValue(1150013, vector<nSTL::wstring>{wide(u"x"), wide(u"y")});
    // The number texts, so that both platforms render them alike: "%.16le" with a two-digit
    // exponent where two digits suffice, and the integers in plain decimal.
    tStatus2 status;
    // 17 significant digits and a negative two-digit exponent: -3.3333333333333331e-01.
    d.set(kUsage, nBRAXEN100::convertToWideString(-1.0 / 3.0, status));
    d.set(kUsage, nBRAXEN100::convertToWideString(1.0, status));
    // Here the exponent needs three digits: 1.0000000000000001e+300.
    d.set(kUsage, nBRAXEN100::convertToWideString(1e300, status));
    // The smallest positive double, which a platform that flushes subnormal numbers would turn
    // into 0.
    d.set(kUsage, nBRAXEN100::convertToWideString(4.9406564584124654e-324, status));
    d.set(kUsage, nBRAXEN100::convertToWideString(INT32_MIN, status));
    d.set(kUsage, nBRAXEN100::convertToWideString(std::uint32_t{4294967295u}, status));
    d.set(kUsage, nBRAXEN100::convertToWideString(std::uint64_t{18446744073709551615ull}, status));
}

// A null object is returned as it is, with the reason in status; the same holds for the other
// builders below.
tGenericStatusDescription* buildGeneric(std::int32_t& status) {
    auto* d = newByName<tGenericStatusDescription>("nBRAXEN100::tGenericStatusDescription", status);
    if (d != nullptr) {
        fillGeneric(*d);
    }
    return d;
}

tGenericStatusDescriptionWithF64* buildGenericWithF64(std::int32_t& status) {
    auto* d = newByName<tGenericStatusDescriptionWithF64>(
        "nBRAXEN100::tGenericStatusDescriptionWithF64", status);
    if (d != nullptr) {
        d->set(kUsage, 0.1);
        // Negative zero, the smallest and the largest double: values whose bits are easily lost
        // when numbers are converted on the way.
        d->set(kUsage, nSTL::vector<double>{-0.0, 4.9406564584124654e-324, 1.7976931348623157e308});
        d->setAttributeAndCorrespondingValue(1150020, -2.5);
        d->setAttributeAndCorrespondingValue(1150021, nSTL::vector<double>{1e-300, 6.02214076e23});
        // Values of other types go into the derived class too, so its stream has to carry the base
        // class's vectors along with the doubles.
        d->set(kUsage, std::uint32_t{9u});
        d->setAttributeAndCorrespondingValue(1150022, wide(u"V"));
    }
    return d;
}

// Serves two streams, the description on its own and the one inside a status, so a change here
// affects both golden files. The first five pairs cover the five value types.
void fillConflicting(tConflictingAttributesStatusDescription& d) {
    d.set(1150030, std::int32_t{-5});
    d.set(1150031, std::uint32_t{0xC0000000u});
    d.set(1150032, std::uint64_t{0x1122334455667788ull});
    d.set(1150033, 2.5);
    d.set(1150034, wide(kWideText));
    // The same attribute again: the pairs keep their order.
    d.set(1150030, std::int32_t{6});
}

tConflictingAttributesStatusDescription* buildConflicting(std::int32_t& status) {
    auto* d = newByName<tConflictingAttributesStatusDescription>(
        "nBRAXEN100::tConflictingAttributesStatusDescription", status);
    if (d != nullptr) {
        fillConflicting(*d);
    }
    return d;
}

tDeviceGUIDStatusDescription* buildDeviceGUID(std::int32_t& status) {
    auto* d =
        newByName<tDeviceGUIDStatusDescription>("nBRAXEN100::tDeviceGUIDStatusDescription", status);
    if (d != nullptr) {
        d->setGUID(tGUID(guidOf(0x12345678u)));
    }
    return d;
}

// Leaves the decision to the class's own operator== and adds the class name for the failure text.
// It has the signature that tObjectStream expects of its comparison.
template <class T> std::string differByEquality(const T& read, const T& built) {
    return read == built ? "" : "unequal to the built " + className(built);
}

// --- registered classes: framed by writeObject ---------------------------------------------

template <class T, T* (*Build)(std::int32_t&), std::string (*Differ)(const T&, const T&)>
struct tObjectStream {
    // Static, so its address fits the table as a plain function. If the build fails nothing is
    // written and status carries the reason.
    static void write(iObjectWriter& writer, std::int32_t& status) {
        T* object = Build(status);
        // Set up before the null check, so both ways out of the function release the object.
        const tOwned owner(object);
        if (object == nullptr) {
            return;
        }
        writer.writeObject(object, status);
    }

    static std::string readAndCompare(iObjectReader& reader, std::int32_t& status) {
        // The reader creates the object and the caller has to release it, which the owner on the
        // next line does even when a check below returns early.
        iExternalizable* read = reader.readObject(status);
        const tOwned readOwner(read);
        if (read == nullptr) {
            return "no object read, status " + std::to_string(status);
        }
        const auto* object = static_cast<const T*>(
            static_cast<const tObject*>(read)->___CPPKRLDynamicCast(&T::___classID));
        // An object was read, but of another class; its name in the text tells a wrong class from
        // a failed read.
        if (object == nullptr) {
            return "read an object of class " + className(*read);
        }
        // Separate from the caller's status, which reports on the read alone and must not be
        // overwritten by the build.
        std::int32_t buildStatus = 0;
        T* built = Build(buildStatus);
        const tOwned builtOwner(built);
        if (built == nullptr) {
            return "cannot build the object, status " + std::to_string(buildStatus);
        }
        return Differ(*object, *built);
    }
};

// One value type picks class, builder and comparison together, so a table row cannot mix them.
template <class T>
using tVariantStream = tObjectStream<tVariantAttributeData<T>, buildVariant<T>, differ<T>>;

// --- a status carrying a description: its own stream form ------------------------------------

// Location texts of the kind the library records, fixed here so the stream is the same on
// every machine.
constexpr std::int32_t kStatusCode = -50104;
constexpr const char* kStatusComponent = "braxenu";
constexpr const char* kStatusFile = "source/keelDevGuidUtils.cpp";
constexpr std::uint32_t kStatusLine = 214;

// The description is a local and gone on return, while callers use the status afterwards, so they
// depend on the status holding a description of its own. Answers true only when the allocation
// returns 0.
bool buildStatus(tStatus2& status) {
    tConflictingAttributesStatusDescription description;
    fillConflicting(description);
    return status._allocateImplementationObject(kStatusCode, kStatusComponent, kStatusFile,
                                                kStatusLine, &description) == 0;
}

void writeStatus(iObjectWriter& writer, std::int32_t& status) {
    tStatus2 carried;
    if (!buildStatus(carried)) {
        // buildStatus() answers only yes or no, so a plain negative code stands for the failure
        // and no stream is written.
        status = -1;
        return;
    }
    // The status writes itself; it is not passed to writeObject as the registered classes are.
    carried.writeExternal(writer, status);
}

std::string readAndCompareStatus(iObjectReader& reader, std::int32_t& status) {
    tStatus2 read;
    read.readExternal(reader, status);
    // Only a negative status ends the comparison; a positive one stays in status for the caller to
    // judge.
    if (status < 0) {
        return "reading the status failed with " + std::to_string(status);
    }
    tStatus2 built;
    if (!buildStatus(built)) {
        return "cannot build the status";
    }
    // The texts of the two statuses may lie at different addresses, so they are compared as views;
    // comparing the pointers would tell nothing about their contents.
    if (read.getCode() != built.getCode() ||
        std::string_view(read.getComponent()) != built.getComponent() ||
        std::string_view(read.getFile()) != built.getFile() || read.getLine() != built.getLine()) {
        // Shows what was read, in the form "status -50104 braxenu
        // source/keelDevGuidUtils.cpp:214".
        return std::string("status ") + std::to_string(read.getCode()) + " " + read.getComponent() +
               " " + read.getFile() + ":" + std::to_string(read.getLine());
    }
    // Has to come before the cast below, which calls a member of the description.
    if (read.getDescription() == nullptr) {
        return "the status carries no description";
    }
    const auto* description = static_cast<const tConflictingAttributesStatusDescription*>(
        static_cast<const tObject*>(read.getDescription())
            ->___CPPKRLDynamicCast(&tConflictingAttributesStatusDescription::___classID));
    if (description == nullptr) {
        return "the status carries a description of class " + className(*read.getDescription());
    }
    const auto* expected = static_cast<const tConflictingAttributesStatusDescription*>(
        static_cast<const tObject*>(built.getDescription())
            ->___CPPKRLDynamicCast(&tConflictingAttributesStatusDescription::___classID));
    return differByEquality(*description, *expected);
}

} // namespace

// The table is built on the first call and kept, so the reference stays valid and begin() and
// end() from two separate calls belong to the same vector. Each file name must match a file in the
// golden directory, so a new row needs its file and a new file its row.
const std::vector<tGoldenStream>& goldenStreams() {
    // iVariantData, the tenth registered class, is abstract: its values stream as the five
    // tVariantAttributeData classes, here alone and inside the conflicting-attributes
    // description.
    static const std::vector<tGoldenStream> streams = {
        {"variantI32.bin", tVariantStream<std::int32_t>::write,
         tVariantStream<std::int32_t>::readAndCompare},
        {"variantU32.bin", tVariantStream<std::uint32_t>::write,
         tVariantStream<std::uint32_t>::readAndCompare},
        {"variantU64.bin", tVariantStream<std::uint64_t>::write,
         tVariantStream<std::uint64_t>::readAndCompare},
        {"variantF64.bin", tVariantStream<double>::write, tVariantStream<double>::readAndCompare},
        {"variantWideString.bin", tVariantStream<nSTL::wstring>::write,
         tVariantStream<nSTL::wstring>::readAndCompare},
        {"genericStatusDescription.bin",
         tObjectStream<tGenericStatusDescription, buildGeneric,
                       differByEquality<tGenericStatusDescription>>::write,
         tObjectStream<tGenericStatusDescription, buildGeneric,
                       differByEquality<tGenericStatusDescription>>::readAndCompare},
        {"genericStatusDescriptionWithF64.bin",
         tObjectStream<tGenericStatusDescriptionWithF64, buildGenericWithF64,
                       differByEquality<tGenericStatusDescriptionWithF64>>::write,
         tObjectStream<tGenericStatusDescriptionWithF64, buildGenericWithF64,
                       differByEquality<tGenericStatusDescriptionWithF64>>::readAndCompare},
        {"conflictingAttributesStatusDescription.bin",
         tObjectStream<tConflictingAttributesStatusDescription, buildConflicting,
                       differByEquality<tConflictingAttributesStatusDescription>>::write,
         tObjectStream<tConflictingAttributesStatusDescription, buildConflicting,
                       differByEquality<tConflictingAttributesStatusDescription>>::readAndCompare},
        {"deviceGUIDStatusDescription.bin",
         tObjectStream<tDeviceGUIDStatusDescription, buildDeviceGUID,
                       differByEquality<tDeviceGUIDStatusDescription>>::write,
         tObjectStream<tDeviceGUIDStatusDescription, buildDeviceGUID,
                       differByEquality<tDeviceGUIDStatusDescription>>::readAndCompare},
        {"statusWithDescription.bin", writeStatus, readAndCompareStatus},
    };
    return streams;
}

tBytes writeGolden(const tGoldenStream& golden, std::int32_t& status) {
    nVELKAN100::tMemoryObjectWriter writer;
    golden.write(writer, status);
    // Copies the bytes, because the writer and its buffer are gone on return. After a failure this
    // is whatever had been written until then, so check status before using the result.
    return tBytes(writer.data(), writer.data() + writer.size());
}

} // namespace nGOLDEN
