// nSTL::basic_string and its two forms: the narrow string and the wide string of UTF-16
// code units (char16_t on every platform). They never throw: an operation that cannot get
// memory leaves the text as it was and sets the failure record; a request longer than the
// largest supported length goes to KEEL's ssHalt("basic_string") and then fails the same way.
// Only construction clears the record (a copy starts clear unless its own copy fails). A
// record travels with moved text: a string built by moving takes the source's record, and
// move assignment and swap add the incoming text's record to the target's.
#pragma once

// The headers are C++20 throughout; an older mode would fail deep inside them.
#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L
#error "braxen needs C++20 or later: compile with -std=c++20 (MSVC: /std:c++20)"
#endif

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "braxen/stl/allocator.h"
#include "keel/keelMemory.h"

namespace nSTL {

// A string of C that never throws: a text that cannot be had is recorded in its failure
// record (failed()), and the string keeps what it held.
template <class C> class NSTL_VISIBLE basic_string {
    using tImpl = std::basic_string<C, std::char_traits<C>, tAllocator<C>>;

public:
    // The standard names of the character, size and iterator types.
    using value_type = C;
    using size_type = std::size_t;
    using iterator = typename tImpl::iterator;
    using const_iterator = typename tImpl::const_iterator;

    basic_string() noexcept = default;
    // A null text is the empty text.
    basic_string(const C* text) noexcept {
        assign(text, text != nullptr ? std::char_traits<C>::length(text) : 0);
    }
    basic_string(const C* text, size_type count) noexcept { assign(text, count); }
    basic_string(std::basic_string_view<C> text) noexcept { assign(text.data(), text.size()); }
    // Built straight from the source's text; only a failed copy comes out shorter.
    basic_string(const basic_string& other) noexcept
        : _text(copyText(other)), _failed(_text.size() != other.size()) {}
    basic_string(basic_string&& other) noexcept
        : _text(std::move(other._text)), _failed(other._failed) {}
    ~basic_string() = default;

    // Assignment keeps the target's failure record.
    basic_string& operator=(const basic_string& other) noexcept {
        if (this != &other) {
            copyFrom(other);
        }
        return *this;
    }
    basic_string& operator=(basic_string&& other) noexcept {
        if (this != &other) {
            _text = std::move(other._text);
            _failed = _failed || other._failed;
        }
        return *this;
    }

    // Whether an operation on this string, or on one it was moved from, could not get the
    // memory it needed.
    bool failed() const noexcept { return _failed; }

    // The number of characters.
    size_type size() const noexcept { return _text.size(); }
    size_type length() const noexcept { return _text.size(); }
    // The longest text this string can hold; longer requests halt (see above).
    size_type max_size() const noexcept { return _text.max_size(); }
    bool empty() const noexcept { return _text.empty(); }
    size_type capacity() const noexcept { return _text.capacity(); }
    const C* data() const noexcept { return _text.data(); }
    C* data() noexcept { return _text.data(); }
    const C* c_str() const noexcept { return _text.c_str(); }
    C& operator[](size_type i) noexcept { return _text[i]; }
    const C& operator[](size_type i) const noexcept { return _text[i]; }
    iterator begin() noexcept { return _text.begin(); }
    iterator end() noexcept { return _text.end(); }
    const_iterator begin() const noexcept { return _text.begin(); }
    const_iterator end() const noexcept { return _text.end(); }
    std::basic_string_view<C> view() const noexcept { return {_text.data(), _text.size()}; }

    // Each answers true when it completed; on false the text is unchanged and the failure
    // record is set.
    bool assign(const C* text, size_type count) noexcept {
        return guard([&] { _text.assign(text, count); });
    }
    bool append(const C* text, size_type count) noexcept {
        return guard([&] { _text.append(text, count); });
    }
    bool append(const basic_string& other) noexcept {
        return guard([&] { _text.append(other._text); });
    }
    bool push_back(C c) noexcept {
        return guard([&] { _text.push_back(c); });
    }
    bool resize(size_type count, C fill = C()) noexcept {
        return guard([&] { _text.resize(count, fill); });
    }
    bool reserve(size_type count) noexcept {
        return guard([&] { _text.reserve(count); });
    }
    // Empties the text, keeping its storage and its failure record.
    void clear() noexcept { _text.clear(); }
    void swap(basic_string& other) noexcept {
        _text.swap(other._text);
        _failed = other._failed = _failed || other._failed;
    }

    // The same characters; the failure records are not compared. A null text equals the
    // empty string.
    friend bool operator==(const basic_string& a, const basic_string& b) noexcept {
        return a._text == b._text;
    }
    friend bool operator==(const basic_string& a, std::basic_string_view<C> b) noexcept {
        return a.view() == b;
    }
    friend bool operator==(const basic_string& a, const C* b) noexcept {
        return b != nullptr ? a.view() == std::basic_string_view<C>(b) : a.empty();
    }

private:
    // A text that fits in the storage already there needs no memory, so that copy cannot
    // fail and goes without the guard; a longer one takes assign's.
    void copyFrom(const basic_string& other) noexcept {
        if (other.size() <= _text.capacity()) {
            _text.assign(other.data(), other.size());
        } else {
            assign(other.data(), other.size());
        }
    }

    // The source's text, or the empty text when the copy cannot get memory (the source's
    // length is within max_size(), so no length error can arise).
    static tImpl copyText(const basic_string& other) noexcept {
        try {
            return tImpl(other.data(), other.size());
        } catch (...) {
            return tImpl();
        }
    }

    template <class F> bool guard(F&& operation) noexcept {
        try {
            operation();
            return true;
        } catch (const std::length_error&) {
            ssHalt("basic_string");
        } catch (...) {
        }
        _failed = true;
        return false;
    }

    tImpl _text;
    bool _failed = false;
};

// Narrow text, and wide text of UTF-16 code units on every platform.
using string = basic_string<char>;
using wstring = basic_string<char16_t>;

} // namespace nSTL
