// Small classes written by hand as a driver component writes its own, for the tests of
// DRAVIK's status and of the library's status rules:
//
//   tTestDescription  "dravikTest::tTestDescription"  a description streaming one u32; its
//                                                    clone goes through the registry
//   tNotADescription  "dravikTest::tNotADescription"  cloneable and externalizable, but no
//                                                    description
//
// Both draw their memory from KEEL's allocator, so the tests' leak checks see every object.
#pragma once

#include <cstdint>

#include "braxenTestSupport/testClassMachinery.h"
#include "dravik/dravikStatus.h"
#include "velkan/velkanObject.h"
#include "velkan/velkanStream.h"

namespace nDRAVIKTEST {

using nTESTCLASSMACHINERY::testFactory;
using nVELKAN100::iCloneable;
using nVELKAN100::iCloneableExternalizable;
using nVELKAN100::iObjectReader;
using nVELKAN100::iObjectWriter;
using nVELKAN100::tClass;
using nVELKAN100::tClassIdentity;
using nVELKAN100::tClassImplementation;
using nVELKAN100::tObject;

// What a clone answers when the registry gives no instance of the expected class.
inline constexpr std::int32_t kTestWrongClass = -70100;

// A new instance of T through the class of `prototype`, or null with a negative status.
template <class T> T* newInstanceLike(const tObject& prototype, std::int32_t& status) {
    tObject* object = prototype.getClass(status).newInstance(status);
    T* instance = object != nullptr && status >= 0
                      ? static_cast<T*>(object->___CPPKRLDynamicCast(&T::___classID))
                      : nullptr;
    if (instance == nullptr) {
        nVELKAN100::velkanDeleteByClass(object);
        if (status >= 0) {
            status = kTestWrongClass;
        }
    }
    return instance;
}

// What both classes are beside their class machinery: one u32 that the stream carries, and a
// clone that copies it into a new instance made through the class of T.
template <class T, class Interface> class tOneU32 : public Interface {
public:
    explicit tOneU32(std::uint32_t value = 0) noexcept : value(value) {}

    iCloneable* clone(std::int32_t& status) const override {
        T* copy = newInstanceLike<T>(*this, status);
        if (copy != nullptr) {
            copy->value = value;
        }
        return copy;
    }
    void writeExternal(iObjectWriter& writer, std::int32_t& status) const override {
        writer.writeU32(value, status);
    }
    void readExternal(iObjectReader& reader, std::int32_t& status) override {
        value = reader.readU32(status);
    }

    std::uint32_t value;
};

class tNotADescription : public tOneU32<tNotADescription, iCloneableExternalizable>,
                         public nTESTCLASSMACHINERY::tKeelAllocated {
    BRAXEN_TEST_CLASS(tNotADescription, iCloneableExternalizable)
};

class tTestDescription : public tOneU32<tTestDescription, nDRAVIK100::iStatus2Description> {
    BRAXEN_TEST_CLASS(tTestDescription, iStatus2Description)

    // While set, clone answers a tNotADescription.
    static inline bool cloneAnswersForeignObject = false;

    tTestDescription() noexcept = default;
    explicit tTestDescription(std::uint32_t value) noexcept : tOneU32(value) {}

    iCloneable* clone(std::int32_t& status) const override {
        if (cloneAnswersForeignObject) {
            return status < 0 ? nullptr : new (status) tNotADescription();
        }
        return tOneU32::clone(status);
    }
};

// A description takes its memory from its own allocation function (flags 0).
template <class T> tObject* descriptionFactory(std::int32_t& status) noexcept {
    return status < 0 ? nullptr : new (0u, &status) T();
}

inline void testDeleter(tObject* object, std::int32_t&) noexcept {
    delete object;
}

BRAXEN_TEST_CLASS_RECORD(tNotADescription, "dravikTest::tNotADescription",
                         testFactory<tNotADescription>, testDeleter);
BRAXEN_TEST_CLASS_RECORD(tTestDescription, "dravikTest::tTestDescription",
                         descriptionFactory<tTestDescription>, testDeleter);

// The value of a status's description when it is a tTestDescription, else nothing.
inline const tTestDescription* testDescriptionOf(const nDRAVIK100::tStatus2& status) {
    const nDRAVIK100::iStatus2Description* description = status.getDescription();
    return description != nullptr
               ? static_cast<const tTestDescription*>(
                     description->___CPPKRLDynamicCast(&tTestDescription::___classID))
               : nullptr;
}

} // namespace nDRAVIKTEST
