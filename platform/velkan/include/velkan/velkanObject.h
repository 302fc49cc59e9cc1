// VELKAN's class model: tObject (the virtual base of every broker class), tClass (a class
// value), tClassImplementation (a registration record, which makes a class known by name),
// and the interfaces iCloneable, iExternalizable and iCloneableExternalizable.
//
// A class identity is the address of a class's static member ___classID, whose value is its
// own address. Casts by identity answer the matching part of an object, or null.
#pragma once

#include <cstddef>
#include <cstdint>

#include "braxen/stl/string.h"
#include "keel/keelStatus.h"
#include "keel/keelVersion.h"
#include "velkan/velkanExport.h"

namespace nVELKAN100 {

class tObject;
class tClassImplementation;
class iObjectWriter;
class iObjectReader;

// A class identity: the address of a class's ___classID.
using tClassIdentity = void**;

// A class's factory, which makes a new instance or answers null with the status set, and its
// deleter, which destroys an instance the factory made.
using tFactory = tObject* (*)(std::int32_t& status);
using tDeleter = void (*)(tObject* object, std::int32_t& status);

// VELKAN's own status codes (all errors).
inline constexpr std::int32_t kVelkanStatusUnknownClass = -61001;
inline constexpr std::int32_t kVelkanStatusEmptyClass = -61002;
inline constexpr std::int32_t kVelkanStatusEndOfStream = -61003;
inline constexpr std::int32_t kVelkanStatusBadMarker = -61004;
inline constexpr std::int32_t kVelkanStatusNotExternalizable = -61005;
inline constexpr std::int32_t kVelkanStatusNestingTooDeep = -61006;
inline constexpr std::int32_t kVelkanStatusCountTooLarge = -61007;
inline constexpr std::int32_t kVelkanStatusFrameMismatch = -61008;
inline constexpr std::int32_t kVelkanStatusOutOfMemory = -61009;
inline constexpr std::int32_t kVelkanStatusNameTooLong = -61010;

// A class value: the class's registration record and a registry word. A class made from a
// record alone holds 0 as its registry word; forName answers classes bound to the registry.
class VELKAN_API tClass {
public:
    // An empty class.
    tClass() noexcept = default;
    // The class of a record, with registry word 0.
    explicit tClass(const tClassImplementation* record) noexcept : _record(record) {}
    // The class of a record bound to the registry by its word.
    tClass(const tClassImplementation* record, std::uintptr_t registryWord) noexcept
        : _record(record), _registryWord(registryWord) {}

    // The registered class of that name, bound to the registry; an empty class and
    // kVelkanStatusUnknownClass when there is none. Does nothing on a negative status.
    static tClass forName(const char* name, std::int32_t& status);

    // The registered name; "" for an empty class.
    const char* getName(std::int32_t& status) const;
    // A new instance through the record's factory, which gets the status, or null. An empty
    // class (or a record without a factory) sets kVelkanStatusEmptyClass.
    inline tObject* newInstance(std::int32_t& status) const;
    // Destroys an instance through the record's deleter, which gets the status. An empty
    // class (or a record without a deleter) sets kVelkanStatusEmptyClass.
    inline void deleteInstance(tObject* object, std::int32_t& status) const;

    // The record, the registry word, and whether the class is empty (has no record).
    const tClassImplementation* getRecord() const noexcept { return _record; }
    std::uintptr_t getRegistryWord() const noexcept { return _registryWord; }
    bool isEmpty() const noexcept { return _record == nullptr; }

    // The same record and registry word.
    friend bool operator==(const tClass& a, const tClass& b) noexcept {
        return a._record == b._record && a._registryWord == b._registryWord;
    }

private:
    const tClassImplementation* _record = nullptr;
    std::uintptr_t _registryWord = 0;
};

// A registration record: while it lives, the class is known to the registry by its name.
// The name is copied. A record whose name is empty (no memory for the copy) is not entered.
class VELKAN_API tClassImplementation {
public:
    // Registers the class `name` with its factory, deleter and identity; the destructor
    // removes it.
    tClassImplementation(const char* name, tFactory factory, tDeleter deleter,
                         tClassIdentity classID) noexcept;
    ~tClassImplementation();
    tClassImplementation(const tClassImplementation&) = delete;
    tClassImplementation& operator=(const tClassImplementation&) = delete;

    // What the record was made with: the name (its copy, and its length), the factory, the
    // deleter and the class identity.
    const char* getName() const noexcept { return _name.c_str(); }
    std::size_t getNameLength() const noexcept { return _name.size(); }
    tFactory getFactory() const noexcept { return _factory; }
    tDeleter getDeleter() const noexcept { return _deleter; }
    tClassIdentity getClassID() const noexcept { return _classID; }

private:
    friend class tRegistry;
    nSTL::string _name;
    tFactory _factory;
    tDeleter _deleter;
    tClassIdentity _classID;
    tClassImplementation* _next = nullptr;
    bool _registered = false;
};

// Defined here, where the record's parts are known, so that creation and destruction by
// class cost no call into the library.
tObject* tClass::newInstance(std::int32_t& status) const {
    if (_record == nullptr || _record->getFactory() == nullptr) {
        keelMergeStatus(status, kVelkanStatusEmptyClass);
        return nullptr;
    }
    return _record->getFactory()(status);
}

void tClass::deleteInstance(tObject* object, std::int32_t& status) const {
    if (_record == nullptr || _record->getDeleter() == nullptr) {
        keelMergeStatus(status, kVelkanStatusEmptyClass);
        return;
    }
    _record->getDeleter()(object, status);
}

// Virtual base of every broker class.
class VELKAN_API tObject {
public:
    static void* ___classID;

    tObject() noexcept = default;
    // A copy starts with an empty cached class: the cache names the object's own class.
    tObject(const tObject&) noexcept {}

    virtual void* ___CPPKRLDynamicCast(tClassIdentity id);
    virtual const void* ___CPPKRLDynamicCast(tClassIdentity id) const;
    // The cached class (a registered class fills it on first use).
    virtual const tClass getClass(std::int32_t& status) const;
    virtual tObject& ___ORBGetTObject();
    // Inline, so that destroying an object makes no call for this part; the casts above keep
    // the class's table and type information in VELKAN.
    virtual ~tObject() = default;
    // Assigns nothing: the cached class belongs to the object, not to its value.
    virtual tObject& operator=(const tObject&);

    // The object's cached class, which its class fills when it is empty. Inline: every
    // getClass of a registered class reads it.
    tClass& getTObjectClass(std::int32_t&) const noexcept { return _class; }
    // Stores the cached class; does nothing on a negative status, so that a failed lookup
    // cannot empty the cache.
    void setTObjectClass(const tClass& objectClass, std::int32_t& status) const {
        if (status >= 0) {
            _class = objectClass;
        }
    }

protected:
    static void* ___CPPKRLCast(tObject* object, tClassIdentity id);
    static const void* ___CPPKRLCast(const tObject* object, tClassIdentity id);

private:
    mutable tClass _class;
};

// An object that can be copied.
class VELKAN_API iCloneable : public virtual tObject {
public:
    static void* ___classID;
    // Inline, as the other two interfaces' destructors, so that destroying an object makes
    // no call for these parts. The interfaces then have no virtual with a body of its own, so
    // their type information is emitted wherever a class derives from them; the libraries
    // keep their copies local (cmake/velkanTypeInfo.map).
    ~iCloneable() override = default;
    // A new, independent copy that the caller owns, or null.
    virtual iCloneable* clone(std::int32_t& status) const = 0;

protected:
    static void* ___CPPKRLCast(iCloneable* object, tClassIdentity id);
    static const void* ___CPPKRLCast(const iCloneable* object, tClassIdentity id);
};

// An object that writes its fields to an object stream and reads them back.
class VELKAN_API iExternalizable : public virtual tObject {
public:
    static void* ___classID;
    ~iExternalizable() override = default;
    // Writes the object's fields (not its class name: the writer's writeObject does that).
    virtual void writeExternal(iObjectWriter& writer, std::int32_t& status) const = 0;
    // Reads the fields writeExternal wrote into this object.
    virtual void readExternal(iObjectReader& reader, std::int32_t& status) = 0;

protected:
    static void* ___CPPKRLCast(iExternalizable* object, tClassIdentity id);
    static const void* ___CPPKRLCast(const iExternalizable* object, tClassIdentity id);
};

// An object that can be copied and streamed: every description and value.
class VELKAN_API iCloneableExternalizable : public virtual iCloneable,
                                            public virtual iExternalizable {
public:
    static void* ___classID;
    ~iCloneableExternalizable() override = default;

protected:
    // Answers the matching part for its own identity and those of iCloneable,
    // iExternalizable and tObject; null for every other identity.
    static void* ___CPPKRLCast(iCloneableExternalizable* object, tClassIdentity id);
    static const void* ___CPPKRLCast(const iCloneableExternalizable* object, tClassIdentity id);
};

// Destroys an object through its class (getClass, then deleteInstance) with a status of its
// own. For VELKAN's and DRAVIK's internal use.
VELKAN_API void velkanDeleteByClass(tObject* object);

// VELKAN's version check against its installed range (see velkanTesting.h): merges
// the outcome into status (0 when [oldest, newest] overlaps the installed range).
VELKAN_API void compareVersion(const tSSVersion& newest, const tSSVersion& oldest,
                               std::int32_t& status, const char* component = nullptr);

} // namespace nVELKAN100
