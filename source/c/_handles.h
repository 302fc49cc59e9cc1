// The handles of the C interface: each is a 64-bit word naming a slot of a process-wide table
// (its index) and the slot's generation when the handle was made. A slot records the kind and
// the object of a live handle; freeing it moves the generation on, so a handle that was freed,
// one of another kind or a word that names no slot is told apart on every call without ever
// touching memory that may have been released. The table's chunks live until the library is
// unloaded.
#pragma once

#include <cstdint>

namespace nBRAXENC {

enum class tKind : std::uint8_t {
    kFree = 0,
    kReader,
    kStatus,
    kDescription,
    kCatalog,
    kLanguage,
    kWriter,
};

// A new handle of `kind` for `object`; 0, or out of memory with `handle` as it was.
std::int32_t publishHandle(tKind kind, void* object, void*& handle) noexcept;
// The object of a live handle of `kind`: 0, or the error that the handle gets.
std::int32_t lookUpHandle(const void* handle, tKind kind, void*& object) noexcept;
// Ends a live handle: one looked up just before by the same thread, or one that its owner
// holds while it lives (a reader's status handle).
void releaseHandle(const void* handle) noexcept;

template <class T> std::int32_t lookUp(const void* handle, T*& object) noexcept {
    void* found = nullptr;
    const std::int32_t status = lookUpHandle(handle, T::kKind, found);
    if (status == 0) {
        object = static_cast<T*>(found);
    }
    return status;
}

} // namespace nBRAXENC
