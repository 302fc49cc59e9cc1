// nSTL::vector: the library's vector, which never throws.
//
// Every operation that needs memory either completes or leaves the content exactly as it
// was and sets the failure record. Only construction (copy construction included) clears
// the record; assignment, clear() and later successful operations leave it as it is, so an
// owner that checks the record after its container work reports a failure every time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

#include "stl/allocator.h"

namespace nSTL {

template <class T>
class vector {
    using tImpl = std::vector<T, tAllocator<T>>;

public:
    using value_type = T;
    using size_type = std::size_t;
    using iterator = typename tImpl::iterator;
    using const_iterator = typename tImpl::const_iterator;

    vector() noexcept = default;
    vector(const vector& other) noexcept { copyFrom(other._items); }
    vector(vector&& other) noexcept : _items(std::move(other._items)) {}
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
        _items = std::move(other._items);
        return *this;
    }

    bool failed() const noexcept { return _failed; }

    size_type size() const noexcept { return _items.size(); }
    bool empty() const noexcept { return _items.empty(); }
    size_type capacity() const noexcept { return _items.capacity(); }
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
    template <class... Args>
    bool emplace_back(Args&&... args) noexcept {
        return guard([&] { _items.emplace_back(std::forward<Args>(args)...); });
    }
    bool append(const T* items, size_type count) noexcept {
        if (count == 0) {
            return true;
        }
        if (!grow(count)) {
            return false;
        }
        if constexpr (std::is_nothrow_copy_constructible_v<T>) {
            _items.insert(_items.end(), items, items + count);
            return true;
        } else {
            // Storage is already there, so each element copy can only fail on its own; undo
            // the ones already made to restore the content.
            const size_type before = _items.size();
            const bool done = guard([&] {
                for (size_type i = 0; i < count; ++i) {
                    _items.push_back(items[i]);
                }
            });
            if (!done) {
                _items.erase(_items.begin() + static_cast<std::ptrdiff_t>(before), _items.end());
            }
            return done;
        }
    }
    bool append(const vector& other) noexcept {
        if (&other != this) {
            return append(other.data(), other.size());
        }
        // Appending to itself: reserve first, so the source elements stay where they are.
        const size_type count = size();
        return grow(count) && guard([&] {
                   for (size_type i = 0; i < count; ++i) {
                       _items.push_back(_items[i]);
                   }
               });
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

    void pop_back() noexcept { _items.pop_back(); }
    // Empties the vector, keeping its storage and its failure record.
    void clear() noexcept { _items.clear(); }
    void swap(vector& other) noexcept { _items.swap(other._items); }

    friend bool operator==(const vector& a, const vector& b) noexcept {
        return a._items == b._items;
    }

private:
    template <class F>
    bool guard(F&& operation) noexcept {
        try {
            operation();
            return true;
        } catch (...) {
            _failed = true;
            return false;
        }
    }

    // Makes room for `count` more elements with geometric growth, so that repeated appends
    // stay linear.
    bool grow(size_type count) noexcept {
        const size_type needed = _items.size() + count;
        if (needed < count) {
            _failed = true;
            return false;
        }
        if (needed <= _items.capacity()) {
            return true;
        }
        return reserve(std::max(needed, _items.capacity() * 2));
    }

    void copyFrom(const tImpl& source) noexcept {
        guard([&] { _items = source; });
    }

    void assignFrom(const tImpl& source) noexcept {
        if constexpr (std::is_nothrow_copy_constructible_v<T>) {
            // Only the allocation can fail, and it comes before any change.
            guard([&] { _items = source; });
        } else {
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
