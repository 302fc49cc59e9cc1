#include "_handles.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "braxen/c/braxen.h"

namespace nBRAXENC {

namespace {

constexpr std::uint32_t kChunkSlots = 4096;
constexpr std::uint32_t kChunkCount = 4096;

// state: the generation in the upper 56 bits, the kind in the lowest 8 (kFree when free).
struct tSlot {
    std::atomic<std::uint64_t> state{0};
    void* object = nullptr;
    std::uint32_t nextFree = 0;
};

struct tTable {
    std::atomic<tSlot*> chunks[kChunkCount] = {};
    std::atomic_flag lock = ATOMIC_FLAG_INIT;
    std::uint32_t used = 0;      // slots handed out so far, freed ones included
    std::uint32_t firstFree = 0; // index + 1 of the first freed slot; 0: none

    // As the library unloads: its chunks go with it, so that loading and unloading it leaves
    // nothing behind. A handle used after that names no slot.
    ~tTable() {
        for (std::atomic<tSlot*>& chunk : chunks) {
            std::free(chunk.exchange(nullptr));
        }
    }
};

tTable table;

class tLock {
public:
    tLock() noexcept {
        while (table.lock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~tLock() { table.lock.clear(std::memory_order_release); }
    tLock(const tLock&) = delete;
    tLock& operator=(const tLock&) = delete;
};

tSlot* slotAt(std::uint64_t index) noexcept {
    if (index >= std::uint64_t{kChunkSlots} * kChunkCount) {
        return nullptr;
    }
    tSlot* chunk = table.chunks[index / kChunkSlots].load(std::memory_order_acquire);
    return chunk != nullptr ? &chunk[index % kChunkSlots] : nullptr;
}

void* encode(std::uint64_t index, std::uint64_t generation) noexcept {
    // The generation's low 32 bits travel with the handle; the index is stored plus one, so
    // no handle is the null pointer.
    const std::uint64_t word = (generation & 0xFFFFFFFFu) << 32 | (index + 1);
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(word));
}

static_assert(sizeof(void*) == 8, "handles are 64-bit words");

} // namespace

std::int32_t publishHandle(tKind kind, void* object, void*& handle) noexcept {
    tLock lock;
    std::uint64_t index = 0;
    tSlot* slot = nullptr;
    if (table.firstFree != 0) {
        index = table.firstFree - 1;
        slot = slotAt(index);
        table.firstFree = slot->nextFree;
    } else {
        index = table.used;
        if (index >= std::uint64_t{kChunkSlots} * kChunkCount) {
            return BRAXEN_E_OUT_OF_MEMORY;
        }
        std::atomic<tSlot*>& chunk = table.chunks[index / kChunkSlots];
        if (chunk.load(std::memory_order_relaxed) == nullptr) {
            // Plain memory, apart from KEEL's: the table outlives every allocation count.
            void* memory = std::calloc(kChunkSlots, sizeof(tSlot));
            if (memory == nullptr) {
                return BRAXEN_E_OUT_OF_MEMORY;
            }
            tSlot* slots = static_cast<tSlot*>(memory);
            for (std::uint32_t i = 0; i < kChunkSlots; ++i) {
                new (&slots[i]) tSlot();
            }
            chunk.store(slots, std::memory_order_release);
        }
        ++table.used;
        slot = slotAt(index);
    }
    std::uint64_t generation = (slot->state.load(std::memory_order_relaxed) >> 8) + 1;
    if ((generation & 0xFFFFFFFFu) == 0) {
        ++generation;
    }
    slot->object = object;
    slot->state.store(generation << 8 | static_cast<std::uint8_t>(kind), std::memory_order_release);
    handle = encode(index, generation);
    return 0;
}

std::int32_t lookUpHandle(const void* handle, tKind kind, void*& object) noexcept {
    if (handle == nullptr) {
        return BRAXEN_E_NULL;
    }
    const auto word = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
    const std::uint64_t low = word & 0xFFFFFFFFu;
    tSlot* slot = low != 0 ? slotAt(low - 1) : nullptr;
    if (slot == nullptr) {
        return BRAXEN_E_INVALID_HANDLE;
    }
    const std::uint64_t state = slot->state.load(std::memory_order_acquire);
    const auto slotKind = static_cast<tKind>(state & 0xFF);
    if (slotKind == tKind::kFree || ((state >> 8) & 0xFFFFFFFFu) != word >> 32) {
        return BRAXEN_E_INVALID_HANDLE;
    }
    if (slotKind != kind) {
        return BRAXEN_E_WRONG_HANDLE;
    }
    object = slot->object;
    return 0;
}

void releaseHandle(const void* handle) noexcept {
    const auto word = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
    const std::uint64_t index = (word & 0xFFFFFFFFu) - 1;
    tLock lock;
    tSlot* slot = slotAt(index);
    const std::uint64_t generation = slot->state.load(std::memory_order_relaxed) >> 8;
    slot->state.store(generation << 8, std::memory_order_release);
    slot->object = nullptr;
    slot->nextFree = table.firstFree;
    table.firstFree = static_cast<std::uint32_t>(index + 1);
}

} // namespace nBRAXENC
