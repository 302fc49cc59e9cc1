// Text on its way into a caller's std::string: collected in place and appended a chunk at a
// time, so that a character or a short word costs a store or a copy into the chunk, not a
// std::string append of its own. The text appenders write through it, the formatter through a
// tCursor on it.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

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
        copyShort(to, text);
    }
    // Puts an integer in decimal, as integerText writes it, straight into the chunk.
    // std::to_chars rather than the library's digit-pair writer: a message's integers are
    // short (codes, lines, IDs), and there the pair writer's larger code measured slower.
    template <class Integer> void putDecimal(Integer value) {
        static_assert(sizeof(Integer) <= 8);
        if (sizeof _buffer - _size < kLongestDecimal) {
            flush();
        }
        char* to = _buffer + _size;
        _size =
            static_cast<std::size_t>(std::to_chars(to, to + kLongestDecimal, value).ptr - _buffer);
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
    friend class tCursor;

    // A 64-bit integer's digits, or 19 and a sign.
    static constexpr std::size_t kLongestDecimal = 20;

    // Copies a text that fits at `to`. Words and separators are short: copies of fixed sizes
    // that the compiler writes as moves, overlapping where the count lies between them.
    [[gnu::always_inline]] static void copyShort(char* to, std::string_view text) noexcept {
        const std::size_t count = text.size();
        const char* from = text.data();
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

// Puts into a tTextOut through a write position of its own, which the compiler keeps in a
// register while the puts are inlined: a local whose address is never taken cannot be changed
// by the bytes stored, where tTextOut's size, a member, is read again after every store. The
// tTextOut holds what was put only once `sync` (or the cursor's end) has passed it on, so any
// other writer of the tTextOut goes through `through`. The cursor must not be passed by
// reference to a function that is not inlined, or it loses what it is for.
class tCursor {
public:
    explicit tCursor(tTextOut& out) noexcept : _out(out), _at(out._buffer + out._size) {}
    tCursor(const tCursor&) = delete;
    tCursor& operator=(const tCursor&) = delete;
    ~tCursor() { sync(); }

    // Where the next byte put lands in the string.
    std::size_t size() const noexcept {
        return _out._out.size() + static_cast<std::size_t>(_at - _out._buffer);
    }

    [[gnu::always_inline]] void put(char c) {
        if (_at == end()) {
            _at = flushAt(_out, _at);
        }
        *_at++ = c;
    }
    [[gnu::always_inline]] void put(std::string_view text) {
        if (text.size() > static_cast<std::size_t>(end() - _at)) {
            _at = putLongAt(_out, _at, text);
            return;
        }
        tTextOut::copyShort(_at, text);
        _at += text.size();
    }
    template <class Integer> [[gnu::always_inline]] void putDecimal(Integer value) {
        static_assert(sizeof(Integer) <= 8);
        if (static_cast<std::size_t>(end() - _at) < tTextOut::kLongestDecimal) {
            _at = flushAt(_out, _at);
        }
        _at = std::to_chars(_at, _at + tTextOut::kLongestDecimal, value).ptr;
    }

    // Runs `write` on the tTextOut itself, after all that was put through the cursor, and
    // puts on after what it wrote; answers what `write` answers.
    template <class Write>
    [[gnu::always_inline]] auto through(Write&& write)
        -> decltype(write(std::declval<tTextOut&>())) {
        sync();
        // Were `write` to throw, the text goes (the entry points cut it back): no resume then.
        if constexpr (std::is_void_v<decltype(write(_out))>) {
            write(_out);
            resume();
        } else {
            auto answer = write(_out);
            resume();
            return answer;
        }
    }

    // Passes what was put on to the tTextOut.
    void sync() noexcept { _out._size = static_cast<std::size_t>(_at - _out._buffer); }

private:
    char* end() const noexcept { return _out._buffer + sizeof _out._buffer; }
    void resume() noexcept { _at = _out._buffer + _out._size; }

    // Out of line and given the position, not the cursor, so that the cursor stays a local.
    [[gnu::noinline]] static char* flushAt(tTextOut& out, char* at) {
        out._size = static_cast<std::size_t>(at - out._buffer);
        out.flush();
        return out._buffer;
    }
    [[gnu::noinline]] static char* putLongAt(tTextOut& out, char* at, std::string_view text) {
        out._size = static_cast<std::size_t>(at - out._buffer);
        out.putLong(text);
        return out._buffer + out._size;
    }

    tTextOut& _out;
    char* _at;
};

// What text.h's appenders write, put through a tTextOut. They throw only std::bad_alloc and
// std::length_error; the entry points guard them.
void putQuoted(tTextOut& out, std::u16string_view units, tQuoting quoting);
void putUtf8Bytes(tTextOut& out, std::string_view bytes, bool escapeControls);

} // namespace nBRAXENFORMAT100::nDETAIL
