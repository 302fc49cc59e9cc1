// VELKAN's class model: the class identities and casts of tObject and the interfaces, class
// values, and the registry of registration records by name.
#include "velkan/velkanObject.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>

#include "keel/keelStatus.h"
#include "velkan/velkanTesting.h"
#include "velkanRegistry.h"

namespace nVELKAN100 {

namespace {

// A word of the name's bytes [at, at + 8), or of all its bytes when it is shorter than 8.
std::uint64_t wordAt(const char* name, std::size_t at, std::size_t length) noexcept {
    std::uint64_t word = 0;
    if (length >= 8) {
        std::memcpy(&word, name + at, 8);
    } else {
        for (std::size_t i = 0; i < length; ++i) {
            word |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
        }
    }
    return word;
}

// A name's hash from its length and three of its words (the first, one from the middle and
// the last), whose products are independent of each other: class names share their
// namespace's prefix and often a suffix, seldom all three words and the length. The words
// are whole loads, so no byte count reaches a call.
std::uint64_t hashName(const char* name, std::size_t length) noexcept {
    const std::size_t last = length > 8 ? length - 8 : 0;
    const std::uint64_t hash = (wordAt(name, 0, length) * 0x9E3779B97F4A7C15ULL) ^
                               (wordAt(name, last / 2, length) * 0xC2B2AE3D27D4EB4FULL) ^
                               (wordAt(name, last, length) * 0x165667B19E3779F9ULL) ^ length;
    return hash ^ (hash >> 29);
}

} // namespace

// The registry: an intrusive list of the entered records, newest first, so that a lookup
// finds the most recently entered record of a name. Lookups read a snapshot of the list, a
// table of names' hashes, lengths and records that every entry and exit publishes anew, so
// they take no lock. A table replaced is kept, as a reader may still walk it; there are as
// many as there were entries and exits. Without memory for a new table, lookups walk the
// list under the lock until the next change brings one.
class tRegistry {
public:
    static void enter(tClassImplementation& record) noexcept {
        tState& state = instance();
        std::lock_guard<std::mutex> lock(state.mutex);
        record._next = state.head;
        state.head = &record;
        record._registered = true;
        ++state.count;
        publish(state);
    }

    static void leave(tClassImplementation& record) noexcept {
        tState& state = instance();
        std::lock_guard<std::mutex> lock(state.mutex);
        for (tClassImplementation** link = &state.head; *link != nullptr; link = &(*link)->_next) {
            if (*link == &record) {
                *link = record._next;
                break;
            }
        }
        record._next = nullptr;
        record._registered = false;
        --state.count;
        publish(state);
    }

    // The record registered under the `length` bytes at `name`; a name with a NUL among them
    // matches none, as no registered name holds one.
    static const tClassImplementation* find(const char* name, std::size_t length) noexcept {
        tState& state = instance();
        if (const tTable* table = state.table.load(std::memory_order_acquire)) {
            const std::uint64_t hash = hashName(name, length);
            for (std::size_t i = 0; i < table->count; ++i) {
                const tEntry& entry = table->entries()[i];
                if (entry.hash == hash && entry.length == length &&
                    std::memcmp(entry.record->_name.data(), name, length) == 0) {
                    return entry.record;
                }
            }
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(state.mutex);
        for (const tClassImplementation* record = state.head; record != nullptr;
             record = record->_next) {
            if (record->_name.view() == std::string_view(name, length)) {
                return record;
            }
        }
        return nullptr;
    }

    static std::size_t count() noexcept {
        tState& state = instance();
        std::lock_guard<std::mutex> lock(state.mutex);
        return state.count;
    }

    // The word a class bound to this registry carries beside its record.
    static std::uintptr_t word() noexcept { return reinterpret_cast<std::uintptr_t>(&instance()); }

private:
    struct tEntry {
        std::uint64_t hash;
        std::size_t length;
        const tClassImplementation* record;
    };
    // A snapshot of the list, its entries in list order right after it.
    struct tTable {
        tTable* replaced; // the table published before this one
        std::size_t count;
        tEntry* entries() noexcept { return reinterpret_cast<tEntry*>(this + 1); }
        const tEntry* entries() const noexcept { return reinterpret_cast<const tEntry*>(this + 1); }
    };
    static_assert(alignof(tEntry) <= alignof(tTable) && sizeof(tTable) % alignof(tEntry) == 0);

    struct tState {
        std::mutex mutex;
        tClassImplementation* head = nullptr;
        std::size_t count = 0;
        std::atomic<const tTable*> table{nullptr};
        tTable* newest = nullptr; // the chain of every table made, newest first
    };

    // Called under the mutex after each change of the list. The tables are the registry's
    // own and drawn from malloc, apart from the allocator whose counters tests read.
    static void publish(tState& state) noexcept {
        auto* table =
            static_cast<tTable*>(std::malloc(sizeof(tTable) + state.count * sizeof(tEntry)));
        if (table == nullptr) {
            state.table.store(nullptr, std::memory_order_release);
            return;
        }
        table->replaced = state.newest;
        table->count = 0;
        for (const tClassImplementation* record = state.head; record != nullptr;
             record = record->_next) {
            const std::size_t length = record->_name.size();
            table->entries()[table->count++] = {hashName(record->_name.data(), length), length,
                                                record};
        }
        state.newest = table;
        state.table.store(table, std::memory_order_release);
    }

    // Built on first use and never destroyed: records of other modules enter during their
    // static initialisation and leave during their static destruction, whatever the order
    // relative to this library's own static objects.
    static tState& instance() noexcept {
        alignas(tState) static unsigned char storage[sizeof(tState)];
        static tState* const state = ::new (static_cast<void*>(storage)) tState();
        return *state;
    }
};

// --- tClass ---------------------------------------------------------------------------------

tClass tClass::forName(const char* name, std::int32_t& status) {
    return classForName(name, name != nullptr ? std::strlen(name) : 0, status);
}

tClass classForName(const char* name, std::size_t length, std::int32_t& status) noexcept {
    if (status < 0) {
        return tClass();
    }
    const tClassImplementation* record = length != 0 ? tRegistry::find(name, length) : nullptr;
    if (record == nullptr) {
        keelMergeStatus(status, kVelkanStatusUnknownClass);
        return tClass();
    }
    return tClass(record, tRegistry::word());
}

const char* tClass::getName(std::int32_t&) const {
    return _record != nullptr ? _record->getName() : "";
}

// --- tClassImplementation -------------------------------------------------------------------

tClassImplementation::tClassImplementation(const char* name, tFactory factory, tDeleter deleter,
                                           tClassIdentity classID) noexcept
    : _factory(factory), _deleter(deleter), _classID(classID) {
    if (name != nullptr) {
        _name.assign(name, std::strlen(name));
    }
    if (!_name.empty()) {
        tRegistry::enter(*this);
    }
}

tClassImplementation::~tClassImplementation() {
    if (_registered) {
        tRegistry::leave(*this);
    }
}

std::size_t velkanRegisteredClassCount() {
    return tRegistry::count();
}

// --- tObject and the interfaces -------------------------------------------------------------

void* tObject::___classID = &tObject::___classID;
void* iCloneable::___classID = &iCloneable::___classID;
void* iExternalizable::___classID = &iExternalizable::___classID;
void* iCloneableExternalizable::___classID = &iCloneableExternalizable::___classID;

tObject& tObject::operator=(const tObject&) {
    return *this;
}

void* tObject::___CPPKRLDynamicCast(tClassIdentity id) {
    return ___CPPKRLCast(this, id);
}
const void* tObject::___CPPKRLDynamicCast(tClassIdentity id) const {
    return ___CPPKRLCast(this, id);
}

const tClass tObject::getClass(std::int32_t&) const {
    return _class;
}

tObject& tObject::___ORBGetTObject() {
    return *this;
}

// Each interface answers its own identity with the object itself and passes every other
// identity on to its bases, from the matching part (a null object stays null).

void* tObject::___CPPKRLCast(tObject* object, tClassIdentity id) {
    return id == &tObject::___classID ? object : nullptr;
}
const void* tObject::___CPPKRLCast(const tObject* object, tClassIdentity id) {
    return ___CPPKRLCast(const_cast<tObject*>(object), id);
}

void* iCloneable::___CPPKRLCast(iCloneable* object, tClassIdentity id) {
    if (id == &iCloneable::___classID) {
        return object;
    }
    return tObject::___CPPKRLCast(static_cast<tObject*>(object), id);
}
const void* iCloneable::___CPPKRLCast(const iCloneable* object, tClassIdentity id) {
    return ___CPPKRLCast(const_cast<iCloneable*>(object), id);
}

void* iExternalizable::___CPPKRLCast(iExternalizable* object, tClassIdentity id) {
    if (id == &iExternalizable::___classID) {
        return object;
    }
    return tObject::___CPPKRLCast(static_cast<tObject*>(object), id);
}
const void* iExternalizable::___CPPKRLCast(const iExternalizable* object, tClassIdentity id) {
    return ___CPPKRLCast(const_cast<iExternalizable*>(object), id);
}

void* iCloneableExternalizable::___CPPKRLCast(iCloneableExternalizable* object, tClassIdentity id) {
    if (id == &iCloneableExternalizable::___classID) {
        return object;
    }
    if (id == &iExternalizable::___classID) {
        return static_cast<iExternalizable*>(object);
    }
    // iCloneable's cast also answers tObject's identity.
    return iCloneable::___CPPKRLCast(static_cast<iCloneable*>(object), id);
}
const void* iCloneableExternalizable::___CPPKRLCast(const iCloneableExternalizable* object,
                                                    tClassIdentity id) {
    return ___CPPKRLCast(const_cast<iCloneableExternalizable*>(object), id);
}

// --- destruction by class -------------------------------------------------------------------

void velkanDeleteByClass(tObject* object) {
    if (object == nullptr) {
        return;
    }
    std::int32_t status = 0;
    object->getClass(status).deleteInstance(object, status);
}

} // namespace nVELKAN100
