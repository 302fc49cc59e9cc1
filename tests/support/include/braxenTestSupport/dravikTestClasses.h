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

#include "dravik/dravikStatus.h"
#include "keel/keelMemory.h"
#include "velkan/velkanObject.h"
#include "velkan/velkanStream.h"

namespace nDRAVIKTEST {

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

// The cached class, filled with the class's record when it is empty and the status allows.
inline const tClass cachedClass(const tObject& object, const tClassImplementation& record,
                                std::int32_t& status) {
    tClass& cached = object.getTObjectClass(status);
    if (cached.isEmpty() && status >= 0) {
        cached = tClass(&record);
    }
    return cached;
}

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

class tNotADescription : public virtual iCloneableExternalizable {
public:
    static void* ___classID;
    static tClassImplementation record;

    static void* operator new(std::size_t size, std::int32_t& status) noexcept {
        return _memNewUsingCRT(size, 0, &status);
    }
    static void operator delete(void* memory) noexcept { _memDelete(memory); }
    static void operator delete(void* memory, std::int32_t&) noexcept { _memDelete(memory); }

    const tClass getClass(std::int32_t& status) const override {
        return cachedClass(*this, record, status);
    }
    void* ___CPPKRLDynamicCast(tClassIdentity id) override { return ___CPPKRLCast(this, id); }
    const void* ___CPPKRLDynamicCast(tClassIdentity id) const override {
        return ___CPPKRLCast(const_cast<tNotADescription*>(this), id);
    }
    tObject& ___ORBGetTObject() override { return *this; }
    iCloneable* clone(std::int32_t& status) const override {
        tNotADescription* copy = newInstanceLike<tNotADescription>(*this, status);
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

    std::uint32_t value = 0;

protected:
    static void* ___CPPKRLCast(tNotADescription* object, tClassIdentity id) {
        if (id == &tNotADescription::___classID) {
            return object;
        }
        return iCloneableExternalizable::___CPPKRLCast(object, id);
    }
};

class tTestDescription : public nDRAVIK100::iStatus2Description {
public:
    static void* ___classID;
    static tClassImplementation record;
    // While set, clone answers a tNotADescription.
    static inline bool cloneAnswersForeignObject = false;

    tTestDescription() noexcept = default;
    explicit tTestDescription(std::uint32_t value) noexcept : value(value) {}

    const tClass getClass(std::int32_t& status) const override {
        return cachedClass(*this, record, status);
    }
    void* ___CPPKRLDynamicCast(tClassIdentity id) override { return ___CPPKRLCast(this, id); }
    const void* ___CPPKRLDynamicCast(tClassIdentity id) const override {
        return ___CPPKRLCast(const_cast<tTestDescription*>(this), id);
    }
    tObject& ___ORBGetTObject() override { return *this; }
    iCloneable* clone(std::int32_t& status) const override {
        if (cloneAnswersForeignObject) {
            return status < 0 ? nullptr : new (status) tNotADescription();
        }
        tTestDescription* copy = newInstanceLike<tTestDescription>(*this, status);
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

    std::uint32_t value = 0;

protected:
    static void* ___CPPKRLCast(tTestDescription* object, tClassIdentity id) {
        if (id == &tTestDescription::___classID) {
            return object;
        }
        return iStatus2Description::___CPPKRLCast(object, id);
    }
};

template <class T> tObject* testFactory(std::int32_t& status) noexcept {
    return status < 0 ? nullptr : new (0u, &status) T();
}

template <> inline tObject* testFactory<tNotADescription>(std::int32_t& status) noexcept {
    return status < 0 ? nullptr : new (status) tNotADescription();
}

inline void testDeleter(tObject* object, std::int32_t&) noexcept {
    delete object;
}

inline void* tNotADescription::___classID = &tNotADescription::___classID;
inline tClassImplementation tNotADescription::record("dravikTest::tNotADescription",
                                                     testFactory<tNotADescription>, testDeleter,
                                                     &tNotADescription::___classID);
inline void* tTestDescription::___classID = &tTestDescription::___classID;
inline tClassImplementation tTestDescription::record("dravikTest::tTestDescription",
                                                     testFactory<tTestDescription>, testDeleter,
                                                     &tTestDescription::___classID);

// The value of a status's description when it is a tTestDescription, else nothing.
inline const tTestDescription* testDescriptionOf(const nDRAVIK100::tStatus2& status) {
    const nDRAVIK100::iStatus2Description* description = status.getDescription();
    return description != nullptr
               ? static_cast<const tTestDescription*>(
                     description->___CPPKRLDynamicCast(&tTestDescription::___classID))
               : nullptr;
}

} // namespace nDRAVIKTEST
