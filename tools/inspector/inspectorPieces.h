// The report's output as the one-piece writers make it: pieces gathered in a buffer of the
// writer's own and appended to the output string a few kilobytes at a time, so that a piece
// costs a copy into the buffer and no growth of the string; integers written by digit pairs.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/_decimalDigits.h"

namespace nBRAXENINSPECT {

// Integers are written by the library's digit writer, as std::to_chars writes them (the
// tests compare the two); kMostDecimalChars is the most one takes.
using nBRAXEN100::nDECIMALDIGITS::kMostDecimalChars;
using nBRAXEN100::nDECIMALDIGITS::writeDecimalText;

// Copies a literal (without its NUL) or a text to `to` and answers the end: the one-piece
// writers' constant parts, their sizes known when compiling.
template <std::size_t N> char* copy(char* to, const char (&literal)[N]) noexcept {
    std::memcpy(to, literal, N - 1);
    return to + N - 1;
}
inline char* copy(char* to, std::string_view text) noexcept {
    std::memcpy(to, text.data(), text.size());
    return to + text.size();
}

// The number of decimal digits of `value`: from the bits it takes, at most one too many.
inline std::size_t decimalLength(std::uint64_t value) noexcept {
    static constexpr std::uint64_t kPowers[] = {1,
                                                10,
                                                100,
                                                1000,
                                                10000,
                                                100000,
                                                1000000,
                                                10000000,
                                                100000000,
                                                1000000000,
                                                10000000000,
                                                100000000000,
                                                1000000000000,
                                                10000000000000,
                                                100000000000000,
                                                1000000000000000,
                                                10000000000000000,
                                                100000000000000000,
                                                1000000000000000000,
                                                10000000000000000000u};
    // 1233 / 4096 is just above log10(2).
    const auto guess = static_cast<std::size_t>((std::bit_width(value | 1) * 1233) >> 12);
    return guess + 1 - ((value | 1) < kPowers[guess] ? 1 : 0);
}

// The pieces of a report on their way to `out`: flush() appends what is gathered, and must come
// before anything else appends to `out`.
class tPieces {
public:
    // The most bytes room() makes at once.
    static constexpr std::size_t kRoom = 8192;

    explicit tPieces(std::string& out) noexcept : _out(out) {}
    tPieces(const tPieces&) = delete;
    tPieces& operator=(const tPieces&) = delete;

    // Room for `count` bytes (at most kRoom) at the returned place, to be written and then
    // taken with took().
    char* room(std::size_t count) {
        if (count > kRoom - _used) {
            flush();
        }
        return _buffer + _used;
    }
    void took(const char* end) noexcept { _used = static_cast<std::size_t>(end - _buffer); }

    // A literal: its length is known where it is written.
    template <std::size_t N> void put(const char (&literal)[N]) {
        static_assert(N - 1 <= kRoom);
        char* const to = room(N - 1);
        std::memcpy(to, literal, N - 1);
        _used += N - 1;
    }
    void put(std::string_view text) {
        if (text.size() > kRoom) {
            flush().append(text);
            return;
        }
        char* const to = room(text.size());
        std::memcpy(to, text.data(), text.size());
        _used += text.size();
    }
    void put(char c) {
        *room(1) = c;
        ++_used;
    }
    void spaces(std::size_t count) {
        while (count != 0) {
            const std::size_t now = count < kRoom ? count : kRoom;
            std::memset(room(now), ' ', now);
            _used += now;
            count -= now;
        }
    }
    template <class Integer> void decimal(Integer value) {
        took(writeDecimalText(room(kMostDecimalChars), value));
    }

    // Appends what is gathered to the output and answers it, for a writer that appends to it
    // itself.
    std::string& flush() {
        _out.append(_buffer, _used);
        _used = 0;
        return _out;
    }

private:
    std::string& _out;
    std::size_t _used = 0;
    char _buffer[kRoom];
};

} // namespace nBRAXENINSPECT
