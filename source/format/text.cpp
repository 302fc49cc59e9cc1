/*
 * Turns values into UTF-8 text in two ways. Numbers and GUIDs are written straight into a
 * tShortText, whose 48 bytes hold the longest result, so nothing there can fail. Text is first
 * decoded to code points, from UTF-16 units, UTF-8 or single bytes, and each code point then goes
 * through appendUtf8CodePoint or, where escapes are wanted, appendQuotedCodePoint. The steps that
 * grow the caller's string can throw, so the noexcept appenders run them inside guarded.
 */
#include "braxen/format/text.h"

#include <charconv>
#include <cmath>
#include <new>
#include <stdexcept>

#include "braxen/format/formatCodes.h"
#include "guarded.h"

namespace nBRAXENFORMAT100 {

using nDETAIL::guarded;

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Writes exactly `digits` digits, highest first, with leading zeros: 0x1B with 4 digits gives
// "001B". There is no bounds check, so callers must leave room in the 48 bytes.
void appendHex(tShortText& text, std::uint64_t value, int digits) noexcept {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        text.data[text.size++] = kHexDigits[(value >> shift) & 0xF];
    }
}

template <class Integer> tShortText integerTextOf(Integer value) noexcept {
    tShortText text;
    // The error code is not looked at because it cannot be set: a 64-bit integer needs at most 20
    // characters. to_chars writes no terminating zero, so the size comes from the end pointer.
    const auto result = std::to_chars(text.data, text.data + sizeof text.data, value);
    text.size = static_cast<std::uint8_t>(result.ptr - text.data);
    return text;
}

constexpr bool isHighSurrogate(char32_t unit) noexcept {
    return unit >= 0xD800 && unit < 0xDC00;
}
constexpr bool isLowSurrogate(char32_t unit) noexcept {
    return unit >= 0xDC00 && unit < 0xE000;
}

// Where a code point is taken from UTF-16 units: a pair gives its code point, a lone surrogate
// itself (the callers decide what it becomes).
template <class Use> void forEachCodePoint(std::u16string_view units, Use&& use) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        // The bound is tested before units[i + 1] is read, so a high surrogate at the very end
        // counts as lone. For D83D DE00 the sum is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and
        // ++i skips the low half.
        if (isHighSurrogate(unit) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
            use(0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else {
            use(unit);
        }
    }
}

void appendUtf8CodePoint(std::string& out, char32_t c) {
    // UTF-8 has no form for surrogates, so this is where a lone one is replaced. A caller that
    // wants to keep it must escape it before coming here.
    if (c >= 0xD800 && c < 0xE000) {
        c = 0xFFFD;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
        return;
    }
    char bytes[4];
    std::size_t count;
    if (c < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (c >> 6));
        count = 2;
    } else if (c < 0x10000) {
        bytes[0] = static_cast<char>(0xE0 | (c >> 12));
        count = 3;
    } else {
        bytes[0] = static_cast<char>(0xF0 | (c >> 18));
        count = 4;
    }
    for (std::size_t k = 1; k < count; ++k) {
        // Each following byte carries six bits, highest first. U+20AC has count 3: the lead is E2,
        // k = 1 shifts by 6 and gives 82, k = 2 shifts by 0 and gives AC.
        bytes[k] = static_cast<char>(0x80 | ((c >> (6 * (count - 1 - k))) & 0x3F));
    }
    out.append(bytes, count);
}

// One code point of quoted text: escaped where the quoting asks for it, else as UTF-8.
// Outside quotes, '"' and '\\' stand for themselves.
void appendQuotedCodePoint(std::string& out, char32_t c, tQuoting quoting, bool quoted = true) {
    const char* escape = nullptr;
    switch (c) {
    case U'"':
        escape = quoted ? "\\\"" : nullptr;
        break;
    case U'\\':
        escape = quoted ? "\\\\" : nullptr;
        break;
    case U'\b':
        escape = "\\b";
        break;
    case U'\f':
        escape = "\\f";
        break;
    case U'\n':
        escape = "\\n";
        break;
    case U'\r':
        escape = "\\r";
        break;
    case U'\t':
        escape = "\\t";
        break;
    default:
        break;
    }
    if (escape != nullptr) {
        out += escape;
        return;
    }
    const bool json = quoting == tQuoting::kJson;
    // Lone surrogates must be caught here for JSON, since appendUtf8CodePoint would turn them into
    // U+FFFD and lose the unit. All the code points that get this far are below 0x10000, so four
    // digits are enough.
    if (c < 0x20 || (json && ((c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c < 0xE000)))) {
        tShortText text;
        text.data[text.size++] = '\\';
        text.data[text.size++] = 'u';
        appendHex(text, c, 4);
        out.append(text.data, text.size);
        return;
    }
    appendUtf8CodePoint(out, c);
}

// The code point of the UTF-8 sequence at `at`, moving past it; U+FFFD for a byte that begins
// no valid sequence (overlong forms, surrogates and values above U+10FFFF included), moving
// past that byte only.
char32_t nextCodePoint(std::string_view bytes, std::size_t& at) noexcept {
    const auto lead = static_cast<unsigned char>(bytes[at++]);
    if (lead < 0x80) {
        return lead;
    }
    // The lead's top bits give the length: 110 is 2, 1110 is 3, 11110 is 4. Zero stands for a
    // stray continuation byte or a lead that no sequence has.
    const std::size_t length = (lead >> 5) == 0x6    ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    // `at` is already past the lead, so length - 1 more bytes must be there. A final E2 82 gives
    // two U+FFFD, one for each byte.
    if (length == 0 || at + length - 1 > bytes.size()) {
        return 0xFFFD;
    }
    // Keeps the lead's payload bits: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 0; k + 1 < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[at + k]);
        if ((next & 0xC0) != 0x80) {
            return 0xFFFD;
        }
        c = (c << 6) | (next & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects a value that a shorter form could hold: C0 80 decodes to 0, below the 0x80 that
    // length 2 starts at.
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
        return 0xFFFD;
    }
    // Only a sequence that passed every test moves `at` past its continuation bytes; the failures
    // above leave them to be read again as possible leads.
    at += length - 1;
    return c;
}

} // namespace

tShortText guidText(const _GUID& guid) noexcept {
    tShortText text;
    text.data[text.size++] = '{';
    appendHex(text, guid.Data1, 8);
    text.data[text.size++] = '-';
    appendHex(text, guid.Data2, 4);
    text.data[text.size++] = '-';
    appendHex(text, guid.Data3, 4);
    text.data[text.size++] = '-';
    // The whole text is 38 bytes: 32 digits, four hyphens and two braces.
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == 2) {
            text.data[text.size++] = '-';
        }
        appendHex(text, guid.Data4[i], 2);
    }
    text.data[text.size++] = '}';
    return text;
}

tShortText doubleText(double value) noexcept {
    tShortText text;
    // Without a format or precision, to_chars picks the shortest text that reads back the same, at
    // most 24 characters, as in "-1.7976931348623157e+308".
    const auto result = std::to_chars(text.data, text.data + sizeof text.data, value);
    text.size = static_cast<std::uint8_t>(result.ptr - text.data);
    return text;
}

tShortText integerText(std::int64_t value) noexcept {
    return integerTextOf(value);
}

tShortText integerText(std::uint64_t value) noexcept {
    return integerTextOf(value);
}

std::int32_t appendUtf8(std::string& out, std::u16string_view units) noexcept {
    return guarded(
        out, [&] { forEachCodePoint(units, [&](char32_t c) { appendUtf8CodePoint(out, c); }); });
}

std::int32_t appendUtf8Bytes(std::string& out, std::string_view bytes,
                             bool escapeControls) noexcept {
    return guarded(out, [&] {
        std::size_t at = 0;
        while (at < bytes.size()) {
            const char32_t c = nextCodePoint(bytes, at);
            if (escapeControls) {
                appendQuotedCodePoint(out, c, tQuoting::kMessage, false);
            } else {
                appendUtf8CodePoint(out, c);
            }
        }
    });
}

std::int32_t appendQuoted(std::string& out, std::u16string_view units, tQuoting quoting) noexcept {
    return guarded(out, [&] {
        out += '"';
        forEachCodePoint(units, [&](char32_t c) { appendQuotedCodePoint(out, c, quoting); });
        out += '"';
    });
}

std::int32_t appendQuotedBytes(std::string& out, std::string_view bytes,
                               tQuoting quoting) noexcept {
    return guarded(out, [&] {
        out += '"';
        for (const char byte : bytes) {
            // The cast matters where char is signed: byte E9 must become U+00E9, written as C3 A9,
            // and not a huge sign-extended value.
            appendQuotedCodePoint(out, static_cast<unsigned char>(byte), quoting);
        }
        out += '"';
    });
}

} // namespace nBRAXENFORMAT100
