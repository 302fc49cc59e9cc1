// Sample objects of the library's streamable classes, built through their public
// operations: the seed corpora are written from them, and the allocation sweep and the thread
// check work on them. Each setter kind appears once in a table, so a description "filled"
// here has used every setter of its class.
//
// The setters' container arguments are built once, on first use (BRAXEN_ONCE), so that an
// allocation failure injected into a setter lands in the setter and not in its arguments;
// call buildSampleArguments() before counting allocations.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "braxen/stl/string.h"
#include "braxen/stl/vector.h"
#include "braxenTestSupport/streamClasses.h"
#include "velkan/velkanStream.h"

namespace nBRAXENFUZZ {

using nBRAXEN100::tUsageType;

// The value of the expression, built on first use and kept: a reference to a static of its
// own for each place of use.
#define BRAXEN_ONCE(...)                                                                           \
    ([]() -> const auto& {                                                                         \
        static const auto value = __VA_ARGS__;                                                     \
        return value;                                                                              \
    }())

// A usage type that the library gives no meaning.
inline constexpr auto kSampleUsage = static_cast<tUsageType>(12);

inline nVELKAN100::tGUID sampleGUID(std::uint8_t seed) {
    _GUID value{0x6B29FC40u + seed,
                0xCA47,
                0x1067,
                {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, static_cast<std::uint8_t>(seed)}};
    return nVELKAN100::tGUID(value);
}

// One operation on an object of class T, by name.
template <class T> struct tNamedOperation {
    const char* name;
    void (*apply)(T& object);
};

// Every setter of tGenericStatusDescription, with arguments that reach all of its branches
// (text with a tab and a line feed, a narrow byte above 0x7F, an empty vector).
inline const auto& genericSetters() {
    using D = nBRAXEN100::tGenericStatusDescription;
    static const std::array<tNamedOperation<D>, 25> setters{{
        {"set(usage)", [](D& d) { d.set(kSampleUsage); }},
        {"set(usage, i32)", [](D& d) { d.set(kSampleUsage, std::int32_t{-5}); }},
        {"set(usage, i32 vector)",
         [](D& d) {
             d.set(kSampleUsage, BRAXEN_ONCE(nSTL::vector<std::int32_t>{1, -2, 3}));
         }},
        {"set(usage, u32)", [](D& d) { d.set(kSampleUsage, std::uint32_t{4000000000u}); }},
        {"set(usage, u32 vector)",
         [](D& d) { d.set(kSampleUsage, BRAXEN_ONCE(nSTL::vector<std::uint32_t>{})); }},
        {"set(usage, u64)", [](D& d) { d.set(kSampleUsage, std::uint64_t{1} << 40); }},
        {"set(usage, u64 vector)",
         [](D& d) {
             d.set(kSampleUsage, BRAXEN_ONCE(nSTL::vector<std::uint64_t>{7, 8}));
         }},
        {"set(usage, tGUID)", [](D& d) { d.set(kSampleUsage, sampleGUID(1)); }},
        {"set(usage, tGUID vector)",
         [](D& d) {
             d.set(kSampleUsage,
                   BRAXEN_ONCE(nSTL::vector<nVELKAN100::tGUID>{sampleGUID(2), sampleGUID(3)}));
         }},
        {"set(usage, wide string)",
         [](D& d) {
             d.set(kSampleUsage, BRAXEN_ONCE(nSTL::wstring(u"a tab\tand a line feed\nhere")));
         }},
        {"set(usage, wide string vector)",
         [](D& d) {
             d.set(kSampleUsage,
                   BRAXEN_ONCE(nSTL::vector<nSTL::wstring>{
                       nSTL::wstring(u"short"), nSTL::wstring(u"long enough to need the heap")}));
         }},
        {"set(usage, narrow string)",
         [](D& d) {
             d.set(kSampleUsage, BRAXEN_ONCE(nSTL::string("caf\xE9 narrow text on the heap")));
         }},
        {"set(usage, narrow string vector)",
         [](D& d) {
             d.set(kSampleUsage,
                   BRAXEN_ONCE(nSTL::vector<nSTL::string>{
                       nSTL::string("x"), nSTL::string("a narrow text on the heap")}));
         }},
        {"setWithAttributeID(usage, id)",
         [](D& d) { d.setWithAttributeID(kSampleUsage, 1150001); }},
        {"setWithAttributeID(usage, ids)",
         [](D& d) {
             d.setWithAttributeID(kSampleUsage, BRAXEN_ONCE(nSTL::vector<std::int32_t>{11, 12}));
         }},
        {"setWithEnumAttrValue(usage, id, value)",
         [](D& d) { d.setWithEnumAttrValue(kSampleUsage, 1150002, 3); }},
        {"setWithEnumAttrValue(usage, id, values)",
         [](D& d) {
             d.setWithEnumAttrValue(kSampleUsage, 1150003,
                                    BRAXEN_ONCE(nSTL::vector<std::int32_t>{4, 5}));
         }},
        {"setAttributeAndCorrespondingValue(id, i32)",
         [](D& d) { d.setAttributeAndCorrespondingValue(1150004, std::int32_t{-1}); }},
        {"setAttributeAndCorrespondingValue(id, i32 vector)",
         [](D& d) {
             d.setAttributeAndCorrespondingValue(1150005,
                                                 BRAXEN_ONCE(nSTL::vector<std::int32_t>{6}));
         }},
        {"setAttributeAndCorrespondingValue(id, u32)",
         [](D& d) { d.setAttributeAndCorrespondingValue(1150006, std::uint32_t{9}); }},
        {"setAttributeAndCorrespondingValue(id, u32 vector)",
         [](D& d) {
             d.setAttributeAndCorrespondingValue(1150007,
                                                 BRAXEN_ONCE(nSTL::vector<std::uint32_t>{10, 11}));
         }},
        {"setAttributeAndCorrespondingValue(id, u64)",
         [](D& d) {
             d.setAttributeAndCorrespondingValue(1150008,
                                                 std::numeric_limits<std::uint64_t>::max());
         }},
        {"setAttributeAndCorrespondingValue(id, u64 vector)",
         [](D& d) {
             d.setAttributeAndCorrespondingValue(1150009,
                                                 BRAXEN_ONCE(nSTL::vector<std::uint64_t>{12}));
         }},
        {"setAttributeAndCorrespondingValue(id, wide string)",
         [](D& d) {
             d.setAttributeAndCorrespondingValue(
                 1150010, BRAXEN_ONCE(nSTL::wstring(u"a value long enough for the heap")));
         }},
        {"setAttributeAndCorrespondingValue(id, wide strings)",
         [](D& d) {
             d.setAttributeAndCorrespondingValue(
                 1150011,
                 BRAXEN_ONCE(nSTL::vector<nSTL::wstring>{nSTL::wstring(u"one"), nSTL::wstring()}));
         }},
    }};
    return setters;
}

// The setters that tGenericStatusDescriptionWithF64 adds (a negative zero and an infinity
// among the values).
inline const auto& f64Setters() {
    using D = nBRAXEN100::tGenericStatusDescriptionWithF64;
    static const std::array<tNamedOperation<D>, 4> setters{{
        {"set(usage, f64)", [](D& d) { d.set(kSampleUsage, 1.5); }},
        {"set(usage, f64 vector)",
         [](D& d) {
             d.set(kSampleUsage, BRAXEN_ONCE(nSTL::vector<double>{-0.0, 1e300, 2.5}));
         }},
        {"setAttributeAndCorrespondingValue(id, f64)",
         [](D& d) {
             d.setAttributeAndCorrespondingValue(1150012, std::numeric_limits<double>::infinity());
         }},
        {"setAttributeAndCorrespondingValue(id, f64 vector)",
         [](D& d) {
             d.setAttributeAndCorrespondingValue(1150013,
                                                 BRAXEN_ONCE(nSTL::vector<double>{3.25, 4.0}));
         }},
    }};
    return setters;
}

// Fills a description with every setter of its class, in table order.
inline void fill(nBRAXEN100::tGenericStatusDescription& description) {
    for (const auto& setter : genericSetters()) {
        setter.apply(description);
    }
}

inline void fill(nBRAXEN100::tGenericStatusDescriptionWithF64& description) {
    fill(static_cast<nBRAXEN100::tGenericStatusDescription&>(description));
    for (const auto& setter : f64Setters()) {
        setter.apply(description);
    }
}

// Every setter of tConflictingAttributesStatusDescription, the last one repeating an ID.
inline const auto& conflictingSetters() {
    using D = nBRAXEN100::tConflictingAttributesStatusDescription;
    static const std::array<tNamedOperation<D>, 6> setters{{
        {"set(id, i32)", [](D& d) { d.set(1150001, std::int32_t{-3}); }},
        {"set(id, u32)", [](D& d) { d.set(1150002, std::uint32_t{3}); }},
        {"set(id, u64)", [](D& d) { d.set(1150003, std::uint64_t{1} << 63); }},
        {"set(id, f64)", [](D& d) { d.set(1150004, -0.5); }},
        {"set(id, wide string)",
         [](D& d) {
             d.set(1150005, BRAXEN_ONCE(nSTL::wstring(u"a conflicting value on the heap")));
         }},
        {"set(same id, i32)", [](D& d) { d.set(1150001, std::int32_t{4}); }},
    }};
    return setters;
}

inline void fill(nBRAXEN100::tConflictingAttributesStatusDescription& description) {
    for (const auto& setter : conflictingSetters()) {
        setter.apply(description);
    }
}

inline void fill(tDeviceGUIDStatusDescription& description) {
    description.setGUID(sampleGUID(9));
}

inline void fill(tVariantI32& value) {
    value.initialize(-70000);
}
inline void fill(tVariantU32& value) {
    value.initialize(70000u);
}
inline void fill(tVariantU64& value) {
    value.initialize(std::uint64_t{1} << 50);
}
inline void fill(tVariantF64& value) {
    value.initialize(-2.75);
}
inline void fill(tVariantWideString& value) {
    value.initialize(BRAXEN_ONCE(nSTL::wstring(u"a wide value long enough for the heap")));
}

// A filled instance of T made by its class's factory, or null without memory.
template <class T> T* newFilled() {
    T* object = newInstance<T>();
    if (object != nullptr) {
        fill(*object);
    }
    return object;
}

// Builds the arguments of every setter (a filled object of each class, destroyed again).
inline void buildSampleArguments() {
    tStreamClasses::anyOf([]<class T>() {
        destroy(newFilled<T>());
        return false;
    });
}

} // namespace nBRAXENFUZZ
