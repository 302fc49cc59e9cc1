// KEEL memory services: the allocator every container, string and value object of the
// library draws from, the halt service, and the platform's memory copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "keel/keelExport.h"

// Status KEEL sets when it cannot supply memory.
inline constexpr std::int32_t kKeelStatusOutOfMemory = -50352;

// Returns `size` bytes aligned for any scalar type, or null. Whenever it returns null it
// merges kKeelStatusOutOfMemory into *status (when status is not null): success and warnings
// become the error, an earlier error stays. A status that is already negative does not stop
// the allocation. `flags` is reserved; callers pass 0.
KEEL_API void* _memNewUsingCRT(std::size_t size, std::uint32_t flags, std::int32_t* status);

// Releases memory from _memNewUsingCRT; null is ignored.
KEEL_API void _memDelete(void* memory);

// Reports an unrecoverable condition named by `text`. This stand-in records the call (see
// keelTesting.h) and returns, so callers must still fail the request safely.
KEEL_API void ssHalt(const char* text);

// Copies `count` bytes from source to target; the two trailing words are reserved (0).
// Answers 0.
KEEL_API std::int32_t pimmCopyMemory(const void* source, void* target, std::size_t count,
                                     std::uint32_t reserved1, std::uint32_t reserved2);
