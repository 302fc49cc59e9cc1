// nSTL::vector: the library's vector, which never throws.
//
// Every operation that needs memory either completes or leaves the content exactly as it
// was and sets the failure record. Only construction (copy construction included) clears
// the record; assignment, clear() and later successful operations leave it as it is, so an
// owner that checks the record after its container work reports a failure every time. A
// record travels with moved content: a vector built by moving takes the source's record,
// and move assignment and swap add the incoming content's record to the target's.
#pragma once

// The headers are C++20 throughout; an older mode would fail deep inside them.
#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L
#error "braxen needs C++20 or later: compile with -std=c++20 (MSVC: /std:c++20)"
#endif

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "braxen/stl/allocator.h"

namespace nSTL {

// Elements that the vector copies and relocates as bytes: trivially copyable, and without a
// failure record whose construct hook must see each copy. A BRAXEN_PORTABLE build keeps
// every element type in the plain storage, std::vector, so that the tests run on it too.
#if defined(BRAXEN_PORTABLE)
template <class T> inline constexpr bool kCopiedAsBytes = false;
#else
template <class T>
inline constexpr bool kCopiedAsBytes = std::is_trivially_copyable_v<T> && !tHasFailureRecord<T>;
#endif

namespace nDETAIL {

// The storage of nSTL::vector for elements copied as bytes: the part of std::vector that
// nSTL::vector uses, with every copy and relocation made by memcpy / memmove (libstdc++ does
// so only with std::allocator, and goes element by element with ours). It buys the copy of
// 10^5 u64 values at 1.00 times std::vector's with std::allocator (docs/performance.md,
// platformBench); std::vector with our allocator took 2.6 times as long in one run on a
// loaded machine. A BRAXEN_PORTABLE build leaves it out (kCopiedAsBytes). Like std::vector it
// lets the allocator's std::bad_alloc out, to nSTL::vector, which catches it; a request
// above max_size() throws the same. Every operation that throws has changed nothing.
template <class T> class NSTL_VISIBLE tByteVector {
public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = T*;
    using const_iterator = const T*;

    tByteVector() noexcept = default;
    tByteVector(size_type count, const T& item)
        : _data(count != 0 ? allocate(count) : nullptr), _capacity(count) {
        std::uninitialized_fill_n(_data, count, item);
        _size = count;
    }
    tByteVector(const tByteVector& other)
        : _data(other._size != 0 ? allocate(other._size) : nullptr), _size(other._size),
          _capacity(other._size) {
        copyBytes(_data, other._data, _size);
    }
    tByteVector(tByteVector&& other) noexcept
        : _data(std::exchange(other._data, nullptr)), _size(std::exchange(other._size, 0)),
          _capacity(std::exchange(other._capacity, 0)) {}
    ~tByteVector() { _memDelete(_data); }

    tByteVector& operator=(const tByteVector& other) {
        if (this != &other) {
            if (other._size > _capacity) {
                T* fresh = allocate(other._size);
                _memDelete(_data);
                _data = fresh;
                _capacity = other._size;
            }
            copyBytes(_data, other._data, other._size);
            _size = other._size;
        }
        return *this;
    }
    tByteVector& operator=(tByteVector&& other) noexcept {
        tByteVector taken(std::move(other));
        swap(taken);
        return *this;
    }

    size_type size() const noexcept { return _size; }
    size_type capacity() const noexcept { return _capacity; }
    // As std::vector's.
    static constexpr size_type max_size() noexcept {
        return static_cast<size_type>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(T);
    }
    bool empty() const noexcept { return _size == 0; }
    T* data() noexcept { return _data; }
    const T* data() const noexcept { return _data; }
    T& operator[](size_type i) noexcept { return _data[i]; }
    const T& operator[](size_type i) const noexcept { return _data[i]; }
    T& front() noexcept { return _data[0]; }
    const T& front() const noexcept { return _data[0]; }
    T& back() noexcept { return _data[_size - 1]; }
    const T& back() const noexcept { return _data[_size - 1]; }
    iterator begin() noexcept { return _data; }
    iterator end() noexcept { return _data + _size; }
    const_iterator begin() const noexcept { return _data; }
    const_iterator end() const noexcept { return _data + _size; }

    void reserve(size_type count) {
        if (count > _capacity) {
            relocate(count);
        }
    }
    // The item may be an element of this vector: it is copied before the storage moves.
    void push_back(const T& item) {
        if (_size == _capacity) {
            const T copy = item;
            relocate(grown(1));
            appendInRoom(copy);
        } else {
            appendInRoom(item);
        }
    }
    template <class... Args> void emplace_back(Args&&... args) {
        push_back(T(std::forward<Args>(args)...));
    }
    void resize(size_type count) {
        if (count > _size) {
            reserveToResize(count);
            std::uninitialized_value_construct(_data + _size, _data + count);
        }
        _size = count;
    }
    // The item may be an element of this vector.
    void resize(size_type count, const T& item) {
        if (count > _size) {
            const T copy = item;
            reserveToResize(count);
            std::uninitialized_fill(_data + _size, _data + count, copy);
        }
        _size = count;
    }
    iterator erase(const_iterator first, const_iterator last) noexcept {
        T* at = _data + (first - _data);
        const auto count = static_cast<size_type>(last - first);
        if (count != 0) {
            std::memmove(static_cast<void*>(at), at + count,
                         static_cast<size_type>(end() - (at + count)) * sizeof(T));
            _size -= count;
        }
        return at;
    }
    void pop_back() noexcept { --_size; }
    void clear() noexcept { _size = 0; }
    void swap(tByteVector& other) noexcept {
        std::swap(_data, other._data);
        std::swap(_size, other._size);
        std::swap(_capacity, other._capacity);
    }

    // Into storage already there: the caller has made room. The items may lie in this vector
    // (the ranges still never overlap; memmove spares the compiler's overlap warnings).
    void appendInRoom(const T& item) noexcept {
        ::new (static_cast<void*>(_data + _size)) T(item);
        ++_size;
    }
    void appendInRoom(const T* items, size_type count) noexcept {
        // The room there bounds the count by max_size(); said here, it spares the compiler's
        // object-size warning on paths that the caller's room check has closed.
        if (count > max_size()) {
            __builtin_unreachable();
        }
        if (count != 0) {
            std::memmove(static_cast<void*>(_data + _size), items, count * sizeof(T));
            _size += count;
        }
    }

    friend bool operator==(const tByteVector& a, const tByteVector& b) noexcept {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static T* allocate(size_type count) {
        if (count > max_size()) {
            throw std::bad_alloc();
        }
        return tAllocator<T>().allocate(count);
    }
    static void copyBytes(T* target, const T* source, size_type count) noexcept {
        if (count != 0) {
            std::memcpy(static_cast<void*>(target), source, count * sizeof(T));
        }
    }
    // The capacity for `count` more elements, by std::vector's rule: at least double.
    size_type grown(size_type count) const {
        if (max_size() - _size < count) {
            throw std::bad_alloc();
        }
        const size_type length = _size + std::max(_size, count);
        return length > max_size() ? max_size() : length;
    }
    // Makes room for growing to `count` elements, more than there are.
    void reserveToResize(size_type count) {
        if (count > _capacity) {
            relocate(grown(count - _size));
        }
    }
    void relocate(size_type capacity) {
        T* fresh = allocate(capacity);
        copyBytes(fresh, _data, _size);
        _memDelete(_data);
        _data = fresh;
        _capacity = capacity;
    }

    T* _data = nullptr;
    size_type _size = 0;
    size_type _capacity = 0;
};

} // namespace nDETAIL

// A vector of T that never throws: an element or room that cannot be had is recorded in its
// failure record (failed()), and the vector keeps what it held.
template <class T> class NSTL_VISIBLE vector {
    using tImpl = std::conditional_t<kCopiedAsBytes<T>, nDETAIL::tByteVector<T>,
                                     std::vector<T, tAllocatorFor<T>>>;

public:
    // The standard names of the element, size and iterator types.
    using value_type = T;
    using size_type = std::size_t;
    using iterator = typename tImpl::iterator;
    using const_iterator = typename tImpl::const_iterator;

    vector() noexcept = default;
    // A copy starts with a clear record and sets it only when its own copy fails (it is then
    // empty).
    vector(const vector& other) noexcept { copyFrom(other._items); }
    vector(vector&& other) noexcept : _items(std::move(other._items)), _failed(other._failed) {}
    vector(std::initializer_list<T> items) noexcept { append(items.begin(), items.size()); }
    ~vector() = default;

    // Copy assignment keeps the target's failure record.
    vector& operator=(const vector& other) noexcept {
        if (this != &other) {
            assignFrom(other._items);
        }
        return *this;
    }
    vector& operator=(vector&& other) noexcept {
        if (this != &other) {
            _items = std::move(other._items);
            _failed = _failed || other._failed;
        }
        return *this;
    }

    // Whether an operation on this vector, or on one it was moved from, could not get the
    // memory it needed.
    bool failed() const noexcept { return _failed; }

    // The number of elements, the most it could hold, whether it holds none, and how many fit
    // in its storage now.
    size_type size() const noexcept { return _items.size(); }
    size_type max_size() const noexcept { return _items.max_size(); }
    bool empty() const noexcept { return _items.empty(); }
    size_type capacity() const noexcept { return _items.capacity(); }
    // True when `count` more elements fit without new storage.
    bool hasRoomFor(size_type count) const noexcept {
        return _items.capacity() - _items.size() >= count;
    }
    // Appends into storage already there: the caller has checked hasRoomFor(1), and copying
    // a T cannot fail, so nothing here can. Always inline, so that the caller's own room
    // check removes the growth path that push_back carries.
    [[gnu::always_inline]] void appendInRoom(const T& item) noexcept requires kCopyCannotFail<T> {
        if constexpr (kCopiedAsBytes<T>) {
            _items.appendInRoom(item);
        } else {
            _items.push_back(item);
        }
    }
    T* data() noexcept { return _items.data(); }
    const T* data() const noexcept { return _items.data(); }
    T& operator[](size_type i) noexcept { return _items[i]; }
    const T& operator[](size_type i) const noexcept { return _items[i]; }
    T& front() noexcept { return _items.front(); }
    const T& front() const noexcept { return _items.front(); }
    T& back() noexcept { return _items.back(); }
    const T& back() const noexcept { return _items.back(); }
    iterator begin() noexcept { return _items.begin(); }
    iterator end() noexcept { return _items.end(); }
    const_iterator begin() const noexcept { return _items.begin(); }
    const_iterator end() const noexcept { return _items.end(); }

    // Each of these answers true when it completed; on false nothing changed and the failure
    // record is set.
    bool push_back(const T& item) noexcept {
        return guard([&] { _items.push_back(item); });
    }
    bool push_back(T&& item) noexcept {
        return guard([&] { _items.push_back(std::move(item)); });
    }
    template <class... Args> bool emplace_back(Args&&... args) noexcept {
        return guard([&] { _items.emplace_back(std::forward<Args>(args)...); });
    }
    // Appends copies of items[0, count). The items may lie in this vector itself.
    bool append(const T* items, size_type count) noexcept {
        if constexpr (kCopiedAsBytes<T>) {
            // In the room already there nothing moves, so the items may be our own.
            if (hasRoomFor(count)) [[likely]] {
                _items.appendInRoom(items, count);
                return true;
            }
        }
        return appendGrowing(items, count);
    }
    bool append(const vector& other) noexcept { return append(other.data(), other.size()); }
    // Appends the elements of [first, last), each converted to T, from a forward range. A
    // contiguous range of T may lie in this vector itself.
    template <std::forward_iterator It> bool append(It first, It last) noexcept {
        if constexpr (std::contiguous_iterator<It> &&
                      std::is_same_v<std::remove_cv_t<std::iter_value_t<It>>, T>) {
            return append(std::to_address(first), static_cast<size_type>(last - first));
        } else {
            const auto count = static_cast<size_type>(std::distance(first, last));
            if (count == 0) {
                return true;
            }
            if (!grow(count)) {
                return false;
            }
            return appendEach(count, [&first](size_type) -> decltype(auto) { return *first++; });
        }
    }
    bool resize(size_type count) noexcept {
        return guard([&] { _items.resize(count); });
    }
    bool resize(size_type count, const T& item) noexcept {
        return guard([&] { _items.resize(count, item); });
    }
    bool reserve(size_type count) noexcept {
        return guard([&] { _items.reserve(count); });
    }
    bool assign(size_type count, const T& item) noexcept {
        return guard([&] {
            tImpl filled(count, item);
            _items.swap(filled);
        });
    }

    // Removes [first, last) and answers the position after the removed elements; moves the
    // later elements down, which never needs memory.
    iterator erase(const_iterator first, const_iterator last) noexcept {
        static_assert(std::is_nothrow_move_assignable_v<T>,
                      "erase moves elements and must not throw");
        return _items.erase(first, last);
    }
    iterator erase(const_iterator position) noexcept { return erase(position, position + 1); }
    void pop_back() noexcept { _items.pop_back(); }
    // Empties the vector, keeping its storage and its failure record.
    void clear() noexcept { _items.clear(); }
    void swap(vector& other) noexcept {
        _items.swap(other._items);
        _failed = other._failed = _failed || other._failed;
    }

    // The same elements in the same order; the failure records are not compared.
    friend bool operator==(const vector& a, const vector& b) noexcept {
        return a._items == b._items;
    }

private:
    template <class F> bool guard(F&& operation) noexcept {
        try {
            operation();
            return true;
        } catch (...) {
            _failed = true;
            return false;
        }
    }

    // append's general steps: growth, items that may be our own, element copies that may fail.
    [[gnu::noinline]] bool appendGrowing(const T* items, size_type count) noexcept {
        if (count == 0) {
            return true;
        }
        const std::less<const T*> before;
        const bool inside = !before(items, data()) && before(items, data() + size());
        const size_type offset = inside ? static_cast<size_type>(items - data()) : 0;
        if (!grow(count)) {
            return false;
        }
        // The storage is there now; growing may have moved the items if they are our own.
        const T* source = inside ? data() + offset : items;
        if constexpr (kCopiedAsBytes<T>) {
            _items.appendInRoom(source, count);
            return true;
        } else if constexpr (kCopyCannotFail<T>) {
            if (!inside) {
                _items.insert(_items.end(), source, source + count);
                return true;
            }
        }
        return appendEach(count, [source](size_type i) -> const T& { return source[i]; });
    }

    // Makes room for `count` more elements with geometric growth, so that repeated appends
    // stay linear. A count whose total would overflow fails like an allocation failure.
    bool grow(size_type count) noexcept {
        const size_type needed = _items.size() + count;
        if (needed < count || needed > max_size()) {
            _failed = true;
            return false;
        }
        if (needed <= _items.capacity()) {
            return true;
        }
        const size_type doubled =
            _items.capacity() > max_size() / 2 ? max_size() : _items.capacity() * 2;
        return reserve(std::max(needed, doubled));
    }

    // Copies `count` elements, element(i) for i = 0.., into storage already reserved, one at
    // a time; when one copy fails, the copies already made are removed again.
    template <class Element> bool appendEach(size_type count, Element&& element) noexcept {
        const size_type before = _items.size();
        if (guard([&] {
                for (size_type i = 0; i < count; ++i) {
                    _items.emplace_back(element(i));
                }
            })) {
            return true;
        }
        while (_items.size() > before) {
            _items.pop_back();
        }
        return false;
    }

    void copyFrom(const tImpl& source) noexcept {
        guard([&] { _items = source; });
    }

    void assignFrom(const tImpl& source) noexcept {
        if constexpr (kCopyCannotFail<T>) {
            // Only the allocation can fail, and it comes before any change.
            guard([&] { _items = source; });
        } else {
            // Element copies can fail after others were overwritten: copy aside, then swap.
            guard([&] {
                tImpl copy(source);
                _items.swap(copy);
            });
        }
    }

    tImpl _items;
    bool _failed = false;
};

} // namespace nSTL
