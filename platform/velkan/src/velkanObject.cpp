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
#include <thread>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#elif defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "_velkanRegistry.h"
#include "keel/keelStatus.h"
#include "velkan/velkanTesting.h"

#if defined(__ELF__)
// The library is loaded with the program, or with a module that brings it, and its few bytes
// of thread-local storage sit in the static TLS area, reached without a call.
#define VELKAN_TLS_MODEL [[gnu::tls_model("initial-exec")]]
#else
#define VELKAN_TLS_MODEL
#endif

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
// table that every entry and exit publishes anew and that holds each record's hash, length
// and a copy of its name, so they take no lock and never read a record to compare: a record
// may be leaving while they look. A lookup names the table it reads in its thread's reader
// slot; a change publishes the new table, waits until no slot names the one replaced, and
// frees it before the change returns, so a record that has left is in no table a lookup can
// still hold. A thread without a slot (all taken), and every lookup while there was no
// memory for a table, walks the list under the lock. What the tables buy: a lookup takes 0.73
// to 0.79 of the locked walk's time on one thread and 0.44 to 0.51 on four (the class registry
// in docs/performance.md); a portable build (BRAXEN_PORTABLE) takes the locked walk always.
class tRegistry {
public:
    static void enter(tClassImplementation& record) noexcept {
        tState& state = instance();
        std::lock_guard<std::mutex> lock(state.mutex);
        record._next = state.head;
        state.head = &record;
        record._registered = true;
        ++state.count;
        republish(state);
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
        republish(state);
    }

    // The record registered under the `length` bytes at `name`; a name with a NUL among them
    // matches none, as no registered name holds one.
    static const tClassImplementation* find(const char* name, std::size_t length) noexcept {
#if defined(BRAXEN_PORTABLE)
        return findLocked(name, length);
#else
        tState& state = instance();
        tReaderSlot* const slot = threadSlot(state);
        if (slot == nullptr) {
            return findLocked(name, length);
        }
        const tTable* table = state.table.load(std::memory_order_acquire);
        for (;;) {
            // The slot names the table before the table is read again: either the change that
            // replaces it sees the slot, or this thread sees the replacement and names that.
            if (state.asymmetric) {
                slot->table.store(table, std::memory_order_relaxed);
                std::atomic_signal_fence(std::memory_order_seq_cst);
            } else {
                slot->table.exchange(table, std::memory_order_seq_cst);
            }
            const tTable* const now = state.table.load(std::memory_order_acquire);
            if (now == table) {
                break;
            }
            table = now;
        }
        const tClassImplementation* const found =
            table != nullptr ? table->find(name, length, hashName(name, length)) : nullptr;
        slot->table.store(nullptr, std::memory_order_release);
        return table != nullptr ? found : findLocked(name, length);
#endif
    }

    // The plain twin of find: the walk of the list under the lock.
    static const tClassImplementation* findLocked(const char* name, std::size_t length) noexcept {
        tState& state = instance();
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
    static std::uintptr_t word() noexcept {
        return reinterpret_cast<std::uintptr_t>(&instance());
    }

private:
    struct tEntry {
        std::uint64_t hash;
        std::size_t length;
        const char* name; // the table's own copy
        const tClassImplementation* record;
    };
    // A snapshot of the list: its entries in list order right after it, then their names.
    struct tTable {
        std::size_t count;
        tEntry* entries() noexcept { return reinterpret_cast<tEntry*>(this + 1); }
        const tEntry* entries() const noexcept { return reinterpret_cast<const tEntry*>(this + 1); }

        const tClassImplementation* find(const char* name, std::size_t length,
                                         std::uint64_t hash) const noexcept {
            for (std::size_t i = 0; i < count; ++i) {
                const tEntry& entry = entries()[i];
                if (entry.hash == hash && entry.length == length &&
                    std::memcmp(entry.name, name, length) == 0) {
                    return entry.record;
                }
            }
            return nullptr;
        }
    };
    static_assert(alignof(tEntry) <= alignof(tTable) && sizeof(tTable) % alignof(tEntry) == 0);

    // The table of an empty list, so that a registry all of whose records have left holds no
    // table of the heap.
    static constexpr tTable kEmptyTable{0};

    // A thread's reader slot, on a cache line of its own: the table its lookup reads, or null.
    struct alignas(64) tReaderSlot {
        std::atomic<bool> taken{false};
        std::atomic<const tTable*> table{nullptr};
#if defined(_WIN32)
        HANDLE owner = nullptr; // the thread holding the slot; set and read under the mutex
#endif
    };
    static constexpr std::size_t kSlots = 128;

    struct tState {
        tState() noexcept : asymmetric(registerProcessBarrier()) {}
        std::mutex mutex;
        tClassImplementation* head = nullptr;
        std::size_t count = 0;
        std::atomic<const tTable*> table{&kEmptyTable};
        // Whether a change orders every thread's memory accesses with one call, so that a
        // lookup's slot needs no fence of its own.
        const bool asymmetric;
        tReaderSlot slots[kSlots];
    };

    // The calling thread's slot, taken at its first lookup; null when every slot is taken or
    // the thread's end has given its slot back.
    static tReaderSlot* threadSlot(tState& state) noexcept {
        tReaderSlot* const slot = gThreadSlot;
        return slot != nullptr ? slot : takeSlot(state);
    }

#if !defined(_WIN32)
    // Takes a free slot, which a thread-local object gives back as the thread ends. Takes no
    // lock: the thread-local object's first use registers its destructor under the loader's
    // lock, which a module being loaded holds while it enters its records.
    [[gnu::noinline]] static tReaderSlot* takeSlot(tState& state) noexcept {
        if (gThreadSlotGiven) {
            return nullptr;
        }
        for (tReaderSlot& slot : state.slots) {
            bool free = false;
            if (!slot.taken.load(std::memory_order_relaxed) &&
                slot.taken.compare_exchange_strong(free, true, std::memory_order_acquire)) {
                struct tGiveBack {
                    tReaderSlot* slot = nullptr;
                    ~tGiveBack() {
                        gThreadSlot = nullptr;
                        gThreadSlotGiven = true;
                        slot->taken.store(false, std::memory_order_release);
                    }
                };
                static thread_local tGiveBack giveBack;
                giveBack.slot = &slot;
                gThreadSlot = &slot;
                return &slot;
            }
        }
        return nullptr;
    }
    static bool ownerEnded(const tReaderSlot&) noexcept {
        return false;
    }
#else
    // Takes a free slot, or one whose thread has ended. A DLL's thread-local destructors run
    // under the loader's lock and may not touch thread-local storage there, so no slot is
    // given back as its thread ends: each slot holds a handle of its thread instead. A thread
    // that ended (also one ended in the middle of a lookup, as the threads that a process's
    // exit ends) holds its slot no longer.
    [[gnu::noinline]] static tReaderSlot* takeSlot(tState& state) noexcept {
        tReaderSlot* const slot = claimSlot(state);
        gThreadSlot = slot;
        return slot;
    }
    static tReaderSlot* claimSlot(tState& state) noexcept {
        std::lock_guard<std::mutex> lock(state.mutex);
        tReaderSlot* chosen = nullptr;
        for (tReaderSlot& slot : state.slots) {
            if (!slot.taken.load(std::memory_order_relaxed) || ownerEnded(slot)) {
                chosen = &slot;
                break;
            }
        }
        HANDLE owner = nullptr;
        if (chosen == nullptr ||
            !DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &owner,
                             SYNCHRONIZE, FALSE, 0)) {
            return nullptr;
        }
        if (chosen->owner != nullptr) {
            CloseHandle(chosen->owner);
        }
        chosen->owner = owner;
        chosen->table.store(nullptr, std::memory_order_relaxed);
        chosen->taken.store(true, std::memory_order_relaxed);
        return chosen;
    }
    static bool ownerEnded(const tReaderSlot& slot) noexcept {
        return slot.owner != nullptr && WaitForSingleObject(slot.owner, 0) == WAIT_OBJECT_0;
    }
#endif

    VELKAN_TLS_MODEL static thread_local tReaderSlot* gThreadSlot;
#if !defined(_WIN32)
    VELKAN_TLS_MODEL static thread_local bool gThreadSlotGiven;
#endif

#if defined(__linux__)
    // Registers the process for expedited barriers; false where the kernel has none.
    static bool registerProcessBarrier() noexcept {
        return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    }
    static void processBarrier() noexcept {
        syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
    }
#else
    static bool registerProcessBarrier() noexcept {
        return false;
    }
    static void processBarrier() noexcept {}
#endif

    // Called under the mutex after each change of the list: publishes a table of the list as
    // it is now, then frees the one it replaces once no slot names it.
    static void republish(tState& state) noexcept {
        const tTable* const replaced = state.table.load(std::memory_order_relaxed);
        state.table.store(makeTable(state), std::memory_order_seq_cst);
        if (state.asymmetric) {
            processBarrier();
        }
        for (const tReaderSlot& slot : state.slots) {
            while (replaced != nullptr && slot.table.load(std::memory_order_acquire) == replaced &&
                   !ownerEnded(slot)) {
                std::this_thread::yield();
            }
        }
        if (replaced != &kEmptyTable) {
            std::free(const_cast<tTable*>(replaced));
        }
    }

    // The list's table, the empty table for an empty list, or null without memory. Tables are
    // the registry's own and drawn from malloc, apart from the allocator whose counters tests
    // read.
    static const tTable* makeTable(const tState& state) noexcept {
        if (state.head == nullptr) {
            return &kEmptyTable;
        }
        std::size_t nameBytes = 0;
        for (const tClassImplementation* record = state.head; record != nullptr;
             record = record->_next) {
            nameBytes += record->_name.size();
        }
        auto* table = static_cast<tTable*>(
            std::malloc(sizeof(tTable) + state.count * sizeof(tEntry) + nameBytes));
        if (table == nullptr) {
            return nullptr;
        }
        table->count = 0;
        char* names = reinterpret_cast<char*>(table->entries() + state.count);
        for (const tClassImplementation* record = state.head; record != nullptr;
             record = record->_next) {
            const std::size_t length = record->_name.size();
            std::memcpy(names, record->_name.data(), length);
            table->entries()[table->count++] = {hashName(names, length), length, names, record};
            names += length;
        }
        return table;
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

VELKAN_TLS_MODEL thread_local tRegistry::tReaderSlot* tRegistry::gThreadSlot = nullptr;
#if !defined(_WIN32)
VELKAN_TLS_MODEL thread_local bool tRegistry::gThreadSlotGiven = false;
#endif

namespace {

// The class of a record found by name, bound to the registry; an empty class and
// kVelkanStatusUnknownClass when none was found.
tClass boundClass(const tClassImplementation* record, std::int32_t& status) noexcept {
    if (record == nullptr) {
        keelMergeStatus(status, kVelkanStatusUnknownClass);
        return tClass();
    }
    return tClass(record, tRegistry::word());
}

} // namespace

// --- tClass ---------------------------------------------------------------------------------

tClass tClass::forName(const char* name, std::int32_t& status) {
    return classForName(name, name != nullptr ? std::strlen(name) : 0, status);
}

tClass classForName(const char* name, std::size_t length, std::int32_t& status) noexcept {
    if (status < 0) {
        return tClass();
    }
    return boundClass(length != 0 ? tRegistry::find(name, length) : nullptr, status);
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

tClass velkanClassForNameLocked(const char* name, std::size_t length, std::int32_t& status) {
    if (status < 0) {
        return tClass();
    }
    return boundClass(length != 0 ? tRegistry::findLocked(name, length) : nullptr, status);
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
