// The class machinery shared by every registered class of the library: class identity,
// casts by identity, the class value and its cache, the factory and deleter handed to a
// class's registration record, and the two helpers through which the library creates an
// instance of a known class and destroys an object by its class.
//
// A class declares its identity members with BRAXEN_DECLARE_CLASS_IDENTITY (public, in
// braxen/classIdentity.h, since the class declarations need it) and defines them with
// BRAXEN_DEFINE_CLASS_IDENTITY, naming the class that other identities are passed to and the
// further classes its own cast answers for. The records themselves are built in
// classRegistration.cpp, in the fixed order of start-up.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>

#include "_statusRules.h"
#include "braxen/classIdentity.h"
#include "velkan/velkanObject.h"

namespace nBRAXEN100 {

using nVELKAN100::tClass;
using nVELKAN100::tClassIdentity;
using nVELKAN100::tClassImplementation;
using nVELKAN100::tObject;

// Answers `object` converted to the class whose identity `id` is, when that is T itself or
// one of Also; null otherwise, through `matched` telling which.
template <class T, class... Also>
const void* castToOwnOrAlso(const T* object, tClassIdentity id, bool& matched) noexcept {
    matched = true;
    if (id == &T::___classID) {
        return object;
    }
    const void* answer = nullptr;
    matched =
        (... || (id == &Also::___classID && (answer = static_cast<const Also*>(object), true)));
    return answer;
}

// The object's cached class; an empty cache is filled with the class's own record, but only
// while the status is not negative.
inline const tClass cachedClass(const tObject& object, const tClassImplementation& record,
                                std::int32_t& status) noexcept {
    tClass& cache = object.getTObjectClass(status);
    if (cache.isEmpty() && status >= 0) [[unlikely]] {
        cache = tClass(&record);
    }
    return cache;
}

// The class that the registry answers for the name of `objectClass`, bound to the registry.
// The answer for one of the library's own records is remembered after its first lookup: the
// records enter the registry only while the module loads, so later lookups would answer the
// same. Other records, and lookups that fail, go to the registry each time.
const tClass registryClassOf(const tClass& objectClass, std::int32_t& status) noexcept;

// Where the registry word of one of the library's own records is remembered (0 until its
// first lookup); null for any other record.
std::atomic<std::uintptr_t>* ownRegistryWord(const tClassImplementation* record) noexcept;

// Destroys an object through its class: getClass, then the class's deleteInstance. Where
// only an interface is held, reach the tObject part through ___ORBGetTObject first.
void destroyByClass(tObject* object, std::int32_t& status) noexcept;

// Destroys an object with a local status that starts at 0, so that the destruction takes
// place whatever the caller's status holds, and merges the local status into `status`.
void destroyWithLocalStatus(tObject* object, std::int32_t& status) noexcept;

// `object` cast to T. When it is null or not a T, or the status is already an error, the status
// becomes kStatusWrongClass unless it is already negative, the object (if any) is destroyed
// with a local status, and null is answered.
template <class T, class Object> T* castOrDestroy(Object* object, std::int32_t& status) noexcept {
    T* instance = nullptr;
    if (status >= 0 && object != nullptr) {
        instance = static_cast<T*>(object->___CPPKRLDynamicCast(&T::___classID));
    }
    if (instance == nullptr) {
        mergeStatus(status, kStatusWrongClass);
        if (object != nullptr) {
            destroyWithLocalStatus(&object->___ORBGetTObject(), status);
        }
    }
    return instance;
}

// Makes a new instance of class T through `objectClass` and answers it cast to T, as
// castOrDestroy does.
template <class T> T* newInstanceOf(const tClass& objectClass, std::int32_t& status) noexcept {
    return castOrDestroy<T>(objectClass.newInstance(status), status);
}

// The library's way to the members that a registered class keeps from consumers (those it
// does not export and that no virtual table reaches): such a class names this a friend.
struct tClassAccess {
    // A default-constructed object in memory from the class's allocation function (flags 0).
    template <class T> static T* construct(std::int32_t& status) noexcept {
        return new (0u, &status) T();
    }
    // A default-constructed object where the caller keeps it (the tests keep values on the
    // stack).
    template <class T> static T make() noexcept { return T(); }
    template <class T> static const tClass classOf(std::int32_t& status) noexcept {
        return T::staticGetClass(status);
    }
    template <class T> static std::uint32_t equal(const T& a, const T& b) noexcept {
        return a == b;
    }
    // The clone of every registered class: a new instance made through T's own class, which
    // `assign` fills from the original. Null when the status is already an error, or when no
    // instance could be made (the status as newInstanceOf leaves it).
    template <class T, class Assign>
    static T* cloneOf(std::int32_t& status, Assign&& assign) noexcept {
        if (status < 0) {
            return nullptr;
        }
        T* copy = newInstanceOf<T>(T::staticGetClass(status), status);
        if (copy != nullptr) {
            assign(*copy);
        }
        return copy;
    }
    // The same, assigned by T's own assignment (no virtual dispatch: it is of this very class).
    template <class T> static T* cloneOf(const T& source, std::int32_t& status) noexcept {
        return cloneOf<T>(status, [&](T& copy) { copy.T::operator=(source); });
    }
};

// The factory of every concrete class: memory from the class's allocation function (flags 0,
// the factory's status), a default-constructed complete object, its tObject part.
template <class T> tObject* classFactory(std::int32_t& status) noexcept {
    if (status < 0) {
        return nullptr;
    }
    return tClassAccess::construct<T>(status);
}

// The deleter of every concrete class: the deleting destructor, which frees the memory with
// the class's matching deallocation function.
void classDeleter(tObject* object, std::int32_t& status) noexcept;

// Factory and deleter of an abstract class: both refuse with kStatusAbstractClass.
tObject* abstractClassFactory(std::int32_t& status) noexcept;
void abstractClassDeleter(tObject* object, std::int32_t& status) noexcept;

} // namespace nBRAXEN100

// Defines the members that BRAXEN_DECLARE_CLASS_IDENTITY declares. Identities other than the
// class's own and those of the classes listed after tPassTo go on to tPassTo's cast, from the
// object's tPassTo part.
#define BRAXEN_DEFINE_CLASS_IDENTITY(tClassName, tPassTo, ...)                                     \
    void* tClassName::___classID = &tClassName::___classID;                                        \
    const nVELKAN100::tClass tClassName::staticGetClass(std::int32_t&) {                           \
        return nVELKAN100::tClass(&___myClassImplementation);                                      \
    }                                                                                              \
    const nVELKAN100::tClass tClassName::getClass(std::int32_t& status) const {                    \
        return ::nBRAXEN100::cachedClass(*this, ___myClassImplementation, status);                 \
    }                                                                                              \
    const void* tClassName::___CPPKRLCast(const tClassName* object,                                \
                                          nVELKAN100::tClassIdentity id) {                         \
        bool matched;                                                                              \
        const void* answer = ::nBRAXEN100::castToOwnOrAlso<tClassName __VA_OPT__(, ) __VA_ARGS__>( \
            object, id, matched);                                                                  \
        return matched ? answer : tPassTo::___CPPKRLCast(static_cast<const tPassTo*>(object), id); \
    }                                                                                              \
    void* tClassName::___CPPKRLCast(tClassName* object, nVELKAN100::tClassIdentity id) {           \
        return const_cast<void*>(___CPPKRLCast(static_cast<const tClassName*>(object), id));       \
    }                                                                                              \
    void* tClassName::___CPPKRLDynamicCast(nVELKAN100::tClassIdentity id) {                        \
        return ___CPPKRLCast(this, id);                                                            \
    }                                                                                              \
    const void* tClassName::___CPPKRLDynamicCast(nVELKAN100::tClassIdentity id) const {            \
        return ___CPPKRLCast(this, id);                                                            \
    }                                                                                              \
    nVELKAN100::tObject& tClassName::___ORBGetTObject() {                                          \
        return *this;                                                                              \
    }
