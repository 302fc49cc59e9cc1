// The allocator of every container of the library: KEEL's _memNewUsingCRT with flags 0.
// It throws std::bad_alloc, but only into the container code of this folder, which catches
// it inside each operation; nothing outside these headers ever sees an exception.
#pragma once

// The headers are C++20 throughout; an older mode would fail deep inside them.
#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L
#error "braxen needs C++20 or later: compile with -std=c++20 (MSVC: /std:c++20)"
#endif

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#include "keel/keelMemory.h"

// The containers are types of the interfaces of the platform libraries and of the library,
// so their type information is visible from every module (Windows needs nothing for that).
#if defined(_WIN32)
#define NSTL_VISIBLE
#else
#define NSTL_VISIBLE __attribute__((visibility("default")))
#endif

namespace nSTL {

// Containers of this folder expose their failure record through failed(). When one of them
// is constructed as an element of another container, a construction that failed (an element
// copy that could not get memory) is turned into an exception, so that the outer container's
// operation fails as a whole and leaves the outer content as it was. An element type of its
// own (a struct holding such a container) takes part by offering the same failed().
template <class T>
concept tHasFailureRecord = requires(const T& t) {
    { t.failed() } -> std::same_as<bool>;
};

// True when putting a copy of a T into a container can never fail, so the container needs
// no undo: the copy cannot throw and the construct hook below never rejects it.
template <class T>
inline constexpr bool kCopyCannotFail =
    std::is_nothrow_copy_constructible_v<T> && !tHasFailureRecord<T>;

// The standard containers' allocator over KEEL's _memNewUsingCRT (flags 0). Its failure is a
// std::bad_alloc, which the containers of this folder catch inside and turn into their
// failure record; nothing throws past them.
template <class T> class NSTL_VISIBLE tAllocator {
public:
    // The element type; every tAllocator is equal to every other, and moves with its
    // container.
    using value_type = T;
    using is_always_equal = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;

    // Stateless: made from nothing, or from the allocator of another element type.
    tAllocator() noexcept = default;
    template <class U> tAllocator(const tAllocator<U>&) noexcept {}

    // Room for `n` elements from KEEL, or std::bad_alloc.
    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            throw std::bad_alloc();
        }
        std::int32_t status = 0;
        void* memory = _memNewUsingCRT(n * sizeof(T), 0, &status);
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(memory);
    }

    // Gives the room back to KEEL.
    void deallocate(T* memory, std::size_t) noexcept { _memDelete(memory); }

    // Always equal.
    friend bool operator==(const tAllocator&, const tAllocator&) noexcept { return true; }
};

// The allocator of containers whose elements have a failure record of their own: it adds the
// construct hook. Elements without a record use tAllocator, whose constructions cannot fail
// that way, so the container may relocate them in bulk when it grows.
template <class T> class NSTL_VISIBLE tCheckingAllocator : public tAllocator<T> {
public:
    // Stateless, as tAllocator.
    tCheckingAllocator() noexcept = default;
    template <class U> tCheckingAllocator(const tCheckingAllocator<U>&) noexcept {}

    // A move needs no memory and carries the source's record, which must not fail the move:
    // the container moves its elements when it grows, and that step may not throw.
    template <class U, class... Args> void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
        constexpr bool isMove =
            sizeof...(Args) == 1 && (... && (std::is_same_v<Args, U> || std::is_same_v<Args, U&&>));
        if constexpr (tHasFailureRecord<U> && !isMove) {
            if (place->failed()) {
                place->~U();
                throw std::bad_alloc();
            }
        }
    }
};

// The allocator of a container of T: tCheckingAllocator when T has a failure record.
template <class T>
using tAllocatorFor =
    std::conditional_t<tHasFailureRecord<T>, tCheckingAllocator<T>, tAllocator<T>>;

} // namespace nSTL
