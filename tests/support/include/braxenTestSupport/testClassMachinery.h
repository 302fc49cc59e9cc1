// The class machinery of the small broker classes that tests write by hand, as a component of
// the platform writes its own: the members every such class repeats (BRAXEN_TEST_CLASS), the
// definition of its identity and registration record (BRAXEN_TEST_CLASS_RECORD), the cached
// class its getClass answers, allocation over KEEL's allocator and the factory that uses it.
// It needs KEEL and VELKAN only, so that the VELKAN tests use it without DRAVIK.
#pragma once

#include <cstddef>
#include <cstdint>

#include "keel/keelMemory.h"
#include "velkan/velkanObject.h"

namespace nTESTCLASSMACHINERY {

// Class-specific allocation over KEEL's allocator, so the tests' leak checks see every object.
struct tKeelAllocated {
    static void* operator new(std::size_t size, std::int32_t& status) noexcept {
        return _memNewUsingCRT(size, 0, &status);
    }
    static void operator delete(void* memory) noexcept { _memDelete(memory); }
    static void operator delete(void* memory, std::int32_t&) noexcept { _memDelete(memory); }
};

// getClass of every test class: the cached class, filled with the class's own record when it
// is empty and the status allows.
inline const nVELKAN100::tClass cachedClass(const nVELKAN100::tObject& object,
                                            const nVELKAN100::tClassImplementation& record,
                                            std::int32_t& status) noexcept {
    nVELKAN100::tClass& cached = object.getTObjectClass(status);
    if (cached.isEmpty() && status >= 0) {
        cached = nVELKAN100::tClass(&record);
    }
    return cached;
}

// The factory of a class allocated through tKeelAllocated.
template <class T> nVELKAN100::tObject* testFactory(std::int32_t& status) noexcept {
    return status < 0 ? nullptr : new (status) T();
}

} // namespace nTESTCLASSMACHINERY

// The members of test class `Class`, whose casts answer its own identity and hand every other
// one to `Base`: the identity and the registration record (defined beside the class with
// BRAXEN_TEST_CLASS_RECORD), getClass through the cached class, both dynamic casts,
// ___ORBGetTObject, and the protected cast that a derived class hands its other identities
// to. The members after it are public.
#define BRAXEN_TEST_CLASS(Class, Base)                                                             \
public:                                                                                            \
    static void* ___classID;                                                                       \
    static ::nVELKAN100::tClassImplementation record;                                              \
                                                                                                   \
    const ::nVELKAN100::tClass getClass(std::int32_t& status) const override {                     \
        return ::nTESTCLASSMACHINERY::cachedClass(*this, record, status);                          \
    }                                                                                              \
    void* ___CPPKRLDynamicCast(::nVELKAN100::tClassIdentity id) override {                         \
        return ___CPPKRLCast(this, id);                                                            \
    }                                                                                              \
    const void* ___CPPKRLDynamicCast(::nVELKAN100::tClassIdentity id) const override {             \
        return ___CPPKRLCast(const_cast<Class*>(this), id);                                        \
    }                                                                                              \
    ::nVELKAN100::tObject& ___ORBGetTObject() override {                                           \
        return *this;                                                                              \
    }                                                                                              \
                                                                                                   \
protected:                                                                                         \
    static void* ___CPPKRLCast(Class* object, ::nVELKAN100::tClassIdentity id) {                   \
        if (id == &Class::___classID) {                                                            \
            return object;                                                                         \
        }                                                                                          \
        return Base::___CPPKRLCast(object, id);                                                    \
    }                                                                                              \
                                                                                                   \
public:

// Defines the identity and the registration record that BRAXEN_TEST_CLASS declares: the class
// is known as `name`, made by `factory`, destroyed by `deleter`.
#define BRAXEN_TEST_CLASS_RECORD(Class, name, factory, deleter)                                    \
    inline void* Class::___classID = &Class::___classID;                                           \
    inline ::nVELKAN100::tClassImplementation Class::record(name, factory, deleter,                \
                                                            &Class::___classID)
