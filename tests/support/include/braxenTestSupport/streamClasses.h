// The library's streamable classes, and the checks that the fuzz targets and the tests make
// on any object of them: an object that was read must write again, that writing must read
// back into an equal object, and writing the second object must give the same bytes.
//
// The description classes come from the library's table of them (_descriptionClasses.def.h),
// each under its own name; a value class needs its BRAXEN_STREAM_CLASS line, its entry in
// tStreamClasses below and its alias in the list of readExternal targets in
// fuzz/CMakeLists.txt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "_classMachinery.h"
#include "braxen/braxen.h"
#include "braxen/stl/string.h"
#include "braxen/tVariantAttributeData.h"
#include "dravik/dravikStatus.h"
#include "velkan/velkanObject.h"
#include "velkan/velkanStream.h"

namespace nBRAXENFUZZ {

// The name of a class's alias here; the readExternal targets and their corpora are named
// after it.
template <class T> inline constexpr const char* kStreamClassName = nullptr;

#define BRAXEN_STREAM_CLASS(alias, ...)                                                            \
    using alias = __VA_ARGS__;                                                                     \
    template <> inline constexpr const char* kStreamClassName<alias> = #alias;

BRAXEN_STREAM_CLASS(tVariantI32, nBRAXEN100::tVariantAttributeData<std::int32_t>)
BRAXEN_STREAM_CLASS(tVariantU32, nBRAXEN100::tVariantAttributeData<std::uint32_t>)
BRAXEN_STREAM_CLASS(tVariantU64, nBRAXEN100::tVariantAttributeData<std::uint64_t>)
BRAXEN_STREAM_CLASS(tVariantF64, nBRAXEN100::tVariantAttributeData<double>)
BRAXEN_STREAM_CLASS(tVariantWideString, nBRAXEN100::tVariantAttributeData<nSTL::wstring>)
#define BRAXEN_DESCRIPTION_CLASS(tClassName, shortName)                                            \
    BRAXEN_STREAM_CLASS(tClassName, nBRAXEN100::tClassName)
#include "_descriptionClasses.def.h"

template <class... T> struct tTypeList {
    // The same types as the arguments of another template (a test framework's type list).
    template <template <class...> class tOther> using as = tOther<T...>;

    // Calls visit.template operator()<T>() for each type, in order, until one answers true;
    // answers whether one did.
    template <class Visit> static bool anyOf(Visit&& visit) {
        return (... || visit.template operator()<T>());
    }
};

// Every concrete registered class of the library.
using tStreamClasses =
    tTypeList<tVariantI32, tVariantU32, tVariantU64, tVariantF64, tVariantWideString
#define BRAXEN_DESCRIPTION_CLASS(tClassName, shortName) , tClassName
#include "_descriptionClasses.def.h"
              >;

// --- objects by class ------------------------------------------------------------------------

// A fresh instance made by the class's factory, as the broker makes one for a stream; null
// when there is no memory for it.
template <class T> T* newInstance() {
    std::int32_t status = 0;
    return nBRAXEN100::newInstanceOf<T>(nBRAXEN100::tClassAccess::classOf<T>(status), status);
}

// Destroys an object through its class, as its owner must.
inline void destroy(nVELKAN100::tObject* object) {
    std::int32_t status = 0;
    if (object != nullptr) {
        nBRAXEN100::destroyByClass(object, status);
    }
}

inline void destroy(nVELKAN100::iExternalizable* object) {
    if (object != nullptr) {
        destroy(&object->___ORBGetTObject());
    }
}

// The object as a T when its class is exactly T (not a class derived from it), else null.
template <class T> T* exactly(nVELKAN100::iExternalizable* object) {
    std::int32_t status = 0;
    nVELKAN100::tObject& base = object->___ORBGetTObject();
    if (base.getClass(status).getRecord() != &T::___myClassImplementation) {
        return nullptr;
    }
    return static_cast<T*>(base.___CPPKRLDynamicCast(&T::___classID));
}

// --- stream checks ---------------------------------------------------------------------------

// What a round trip found wrong, or null when nothing was.
using tFinding = const char*;

inline bool sameBytes(const nVELKAN100::tMemoryObjectWriter& a,
                      const nVELKAN100::tMemoryObjectWriter& b) {
    return a.size() == b.size() &&
           (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// Writes `object` (its own fields, unframed), reads the bytes into a fresh instance and writes
// that one again. Both writes and the read must succeed, the read must take every byte, the
// two writes must agree byte for byte, and where the object equals itself (no NaN, no null
// value) the copy read back must equal it.
template <class T> tFinding checkBodyRoundTrip(const T& object) {
    nVELKAN100::tMemoryObjectWriter first;
    std::int32_t status = 0;
    object.writeExternal(first, status);
    if (status < 0) {
        return "writeExternal of an object failed";
    }
    T* copy = newInstance<T>();
    if (copy == nullptr) {
        return "no instance for the copy";
    }
    nVELKAN100::tMemoryObjectReader reader(first.data(), first.size());
    copy->readExternal(reader, status);
    tFinding finding = nullptr;
    nVELKAN100::tMemoryObjectWriter second;
    if (status < 0) {
        finding = "readExternal of what writeExternal wrote failed";
    } else if (reader.remaining() != 0) {
        finding = "readExternal left bytes of what writeExternal wrote";
    } else {
        copy->writeExternal(second, status);
        if (status < 0) {
            finding = "writeExternal of the copy read back failed";
        } else if (!sameBytes(first, second)) {
            finding = "the copy read back writes other bytes";
        } else if (nBRAXEN100::tClassAccess::equal(object, object) &&
                   !nBRAXEN100::tClassAccess::equal(object, *copy)) {
            finding = "the copy read back is not equal";
        }
    }
    destroy(copy);
    return finding;
}

// The same for an object framed by the broker: writeObject, readObject, writeObject again.
// The copy must be of the same class; equality is checked for the classes of tStreamClasses.
inline tFinding checkObjectRoundTrip(nVELKAN100::iExternalizable& object) {
    nVELKAN100::tMemoryObjectWriter first;
    std::int32_t status = 0;
    first.writeObject(&object, status);
    if (status < 0) {
        return "writeObject of an object read failed";
    }
    nVELKAN100::tMemoryObjectReader reader(first.data(), first.size());
    nVELKAN100::iExternalizable* copy = reader.readObject(status);
    if (status < 0 || copy == nullptr) {
        destroy(copy);
        return "readObject of what writeObject wrote failed";
    }
    tFinding finding = nullptr;
    nVELKAN100::tMemoryObjectWriter second;
    second.writeObject(copy, status);
    std::int32_t classStatus = 0;
    if (reader.remaining() != 0) {
        finding = "readObject left bytes of what writeObject wrote";
    } else if (status < 0) {
        finding = "writeObject of the copy read back failed";
    } else if (!sameBytes(first, second)) {
        finding = "the copy read back writes other bytes";
    } else if (object.___ORBGetTObject().getClass(classStatus).getRecord() !=
               copy->___ORBGetTObject().getClass(classStatus).getRecord()) {
        finding = "the copy read back is of another class";
    } else {
        tStreamClasses::anyOf([&]<class T>() {
            T* a = exactly<T>(&object);
            T* b = exactly<T>(copy);
            if (a == nullptr || b == nullptr) {
                return false;
            }
            if (nBRAXEN100::tClassAccess::equal(*a, *a) &&
                !nBRAXEN100::tClassAccess::equal(*a, *b)) {
                finding = "the copy read back is not equal";
            }
            return true;
        });
    }
    destroy(copy);
    return finding;
}

// The same for DRAVIK's status, which has no equality: code, location and the presence of a
// description must survive, and the bytes must agree.
inline tFinding checkStatusRoundTrip(const nDRAVIK100::tStatus2& status2) {
    nVELKAN100::tMemoryObjectWriter first;
    std::int32_t status = 0;
    status2.writeExternal(first, status);
    if (status < 0) {
        return "writeExternal of a status read failed";
    }
    nDRAVIK100::tStatus2 copy;
    nVELKAN100::tMemoryObjectReader reader(first.data(), first.size());
    copy.readExternal(reader, status);
    if (status < 0) {
        return "readExternal of what writeExternal wrote failed";
    }
    if (reader.remaining() != 0) {
        return "readExternal left bytes of what writeExternal wrote";
    }
    nVELKAN100::tMemoryObjectWriter second;
    copy.writeExternal(second, status);
    if (status < 0) {
        return "writeExternal of the copy read back failed";
    }
    if (!sameBytes(first, second)) {
        return "the copy read back writes other bytes";
    }
    if (copy.getCode() != status2.getCode() || copy.getLine() != status2.getLine() ||
        std::strcmp(copy.getComponent(), status2.getComponent()) != 0 ||
        std::strcmp(copy.getFile(), status2.getFile()) != 0 ||
        (copy.getDescription() == nullptr) != (status2.getDescription() == nullptr)) {
        return "the copy read back differs";
    }
    return nullptr;
}

} // namespace nBRAXENFUZZ
