// Text on its way into a caller's std::string: collected in place and appended a chunk at a
// time, so that a character or a short word costs a store or a copy into the chunk, not a
// std::string append of its own. The formatter and the text appenders write through it.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "braxen/format/text.h"

namespace nBRAXENFORMAT100::nDETAIL {

class tTextOut {
public:
    explicit tTextOut(std::string& out) noexcept : _out(out) {}
    tTextOut(const tTextOut&) = delete;
    tTextOut& operator=(const tTextOut&) = delete;

    // Where the next byte put lands in the string.
    std::size_t size() const noexcept { return _out.size() + _size; }

    // put is called for every word and separator: always inlined, so that a short one costs a
    // few moves.
    [[gnu::always_inline]] void put(char c) {
        if (_size == sizeof _buffer) {
            flush();
        }
        _buffer[_size++] = c;
    }
    [[gnu::always_inline]] void put(std::string_view text) {
        const std::size_t count = text.size();
        if (count > sizeof _buffer - _size) {
            putLong(text);
            return;
        }
        // The size is stored before the copy: stores of bytes may alias it, and it would be
        // read again after them.
        char* to = _buffer + _size;
        _size += count;
        const char* from = text.data();
        // Words and separators are short: copies of fixed sizes that the compiler writes as
        // moves, overlapping where the count lies between them.
        if (count >= 8 && count <= 16) {
            std::memcpy(to, from, 8);
            std::memcpy(to + count - 8, from + count - 8, 8);
        } else if (count >= 4 && count < 8) {
            std::memcpy(to, from, 4);
            std::memcpy(to + count - 4, from + count - 4, 4);
        } else if (count >= 2 && count < 4) {
            std::memcpy(to, from, 2);
            std::memcpy(to + count - 2, from + count - 2, 2);
        } else if (count == 1) {
            to[0] = from[0];
        } else if (count != 0) {
            std::memcpy(to, from, count);
        }
    }
    // Puts an integer in decimal, as integerText writes it, straight into the chunk.
    // std::to_chars rather than the library's digit-pair writer: a message's integers are
    // short (codes, lines, IDs), and there the pair writer's larger code measured slower.
    template <class Integer> void putDecimal(Integer value) {
        constexpr std::size_t kLongest = 20; // a 64-bit integer's digits, or 19 and a sign
        static_assert(sizeof(Integer) <= 8);
        if (sizeof _buffer - _size < kLongest) {
            flush();
        }
        char* to = _buffer + _size;
        _size = static_cast<std::size_t>(std::to_chars(to, to + kLongest, value).ptr - _buffer);
    }
    // Room for at most `count` bytes at the end of the chunk, flushing it first when it is
    // full; `count` becomes what fits (at least 1). Bytes written there count once committed.
    char* room(std::size_t& count) {
        if (_size == sizeof _buffer) {
            flush();
        }
        count = count < sizeof _buffer - _size ? count : sizeof _buffer - _size;
        return _buffer + _size;
    }
    void commit(std::size_t count) noexcept { _size += count; }

    // Appends what is collected; the string holds all that was put only after this.
    void flush() {
        _out.append(_buffer, _size);
        _size = 0;
    }
    // The string, holding all that was put: for writers that append to a std::string.
    std::string& flushed() {
        flush();
        return _out;
    }

private:
    // Text that does not fit into what is left of the chunk.
    void putLong(std::string_view text) {
        flush();
        if (text.size() > sizeof _buffer) {
            _out += text;
        } else {
            std::memcpy(_buffer, text.data(), text.size());
            _size = text.size();
        }
    }

    std::string& _out;
    char _buffer[512];
    std::size_t _size = 0;
};

// What text.h's appenders write, put through a tTextOut. They throw only std::bad_alloc and
// std::length_error; the entry points guard them.
void putQuoted(tTextOut& out, std::u16string_view units, tQuoting quoting);
void putUtf8Bytes(tTextOut& out, std::string_view bytes, bool escapeControls);

} // namespace nBRAXENFORMAT100::nDETAIL
