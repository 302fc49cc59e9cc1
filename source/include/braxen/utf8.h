// UTF-8 text as the descriptions store text: UTF-16 code units in an nSTL::wstring.
//
// Each well-formed UTF-8 sequence gives its character, one code unit for U+0000 to U+FFFF and
// a surrogate pair beyond. Every byte that begins no well-formed sequence gives U+FFFD, and
// decoding goes on with the byte after it: a stray continuation byte, a lead byte whose
// sequence is cut short or broken, an overlong form, an encoded surrogate, a value above
// U+10FFFF, and the bytes 0xC0, 0xC1 and 0xF5 to 0xFF.
//
// The descriptions' setUtf8 setters decode with wideFromUtf8; the setters that take an
// nSTL::string widen byte by byte instead, as they always have. Defined here, inline: nothing
// of it is exported.
#pragma once

#include <cstddef>
#include <string_view>

#include "braxen/braxenExport.h"
#include "braxen/stl/string.h"

namespace nBRAXEN100 {

// U+FFFD, what each byte that begins no well-formed sequence becomes.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The character of the UTF-8 sequence at bytes[at], moving `at` past it; U+FFFD for a byte
// that begins no well-formed sequence, moving past that byte only. `at` must be inside.
constexpr char32_t decodeUtf8(std::string_view bytes, std::size_t& at) noexcept {
    const auto lead = static_cast<unsigned char>(bytes[at++]);
    if (lead < 0x80) {
        return lead;
    }
    const std::size_t length = (lead >> 5) == 0x6    ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || length - 1 > bytes.size() - at) {
        return kReplacementCharacter;
    }
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 0; k + 1 < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[at + k]);
        if ((next & 0xC0) != 0x80) {
            return kReplacementCharacter;
        }
        c = (c << 6) | (next & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
        return kReplacementCharacter;
    }
    at += length - 1;
    return c;
}

// `text` decoded to UTF-16. The result has its failure record set when it could not get its
// memory; a setter given such a string records kStatusOutOfMemory in the description.
inline nSTL::wstring wideFromUtf8(std::string_view text) noexcept {
    nSTL::wstring wide;
    // Never more code units than bytes: a pair comes from four bytes.
    if (!wide.reserve(text.size())) {
        return wide;
    }
    std::size_t at = 0;
    while (at < text.size()) {
        const char32_t c = decodeUtf8(text, at);
        if (c < 0x10000) {
            wide.push_back(static_cast<char16_t>(c));
        } else {
            wide.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            wide.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return wide;
}

} // namespace nBRAXEN100
