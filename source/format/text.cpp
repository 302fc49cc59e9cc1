#include "braxen/format/text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <new>
#include <stdexcept>

#include "_compiler.h"
#include "_guarded.h"
#include "_textOut.h"
#include "braxen/format/formatCodes.h"
#include "braxen/utf8.h"

#if defined(BRAXEN_SSE2)
#include <emmintrin.h>
#endif

namespace nBRAXENFORMAT100 {

using nDETAIL::guarded;
using nDETAIL::tTextOut;

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Writes exactly `digits` digits, highest first, with leading zeros: 0x1B with 4 digits gives
// "001B". There is no bounds check, so callers must leave room in the 48 bytes.
void appendHex(tShortText& text, std::uint64_t value, int digits) noexcept {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        text.data[text.size++] = kHexDigits[(value >> shift) & 0xF];
    }
}

// As tTextOut::putDecimal writes an integer.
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

// The code point of the UTF-16 units at `i`, moving past them: a pair gives its code point, a
// lone surrogate itself (the callers decide what it becomes).
char32_t codePointAt(std::u16string_view units, std::size_t& i) noexcept {
    const char32_t unit = units[i++];
    if (isHighSurrogate(unit) && i < units.size() && isLowSurrogate(units[i])) {
        return 0x10000 + ((unit - 0xD800) << 10) + (units[i++] - 0xDC00);
    }
    return unit;
}

// Where a code point is taken from UTF-16 units, each in turn.
template <class Use> void forEachCodePoint(std::u16string_view units, Use&& use) {
    std::size_t i = 0;
    while (i < units.size()) {
        use(codePointAt(units, i));
    }
}

// Which ASCII characters quoted text shows as themselves, whatever the quoting: the printable
// ones other than '"' and '\\'.
constexpr auto kPlainAscii = [] {
    std::array<bool, 128> plain{};
    for (char32_t c = 0x20; c < 0x7F; ++c) {
        plain[c] = c != U'"' && c != U'\\';
    }
    return plain;
}();

constexpr bool isPlainAscii(char32_t c) noexcept {
    return c < 128 && kPlainAscii[c];
}

void appendUtf8CodePoint(tTextOut& out, char32_t c) {
    if (c < 0x80) {
        out.put(static_cast<char>(c));
        return;
    }
    if (c >= 0xD800 && c < 0xE000) {
        c = 0xFFFD;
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
        bytes[k] = static_cast<char>(0x80 | ((c >> (6 * (count - 1 - k))) & 0x3F));
    }
    out.put(std::string_view(bytes, count));
}

// A code point of quoted text that is not printable ASCII other than '"' and '\\': escaped
// where the quoting asks for it, else as UTF-8. Outside quotes, '"' and '\\' stand for
// themselves.
void appendQuotedSpecial(tTextOut& out, char32_t c, tQuoting quoting, bool quoted) {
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
        out.put(std::string_view(escape, 2));
        return;
    }
    const bool json = quoting == tQuoting::kJson;
    if (c < 0x20 || (json && ((c >= 0x7F && c < 0xA0) || (c >= 0xD800 && c < 0xE000)))) {
        tShortText text;
        text.data[text.size++] = '\\';
        text.data[text.size++] = 'u';
        appendHex(text, c, 4);
        out.put(text.view());
        return;
    }
    appendUtf8CodePoint(out, c);
}

// Copies the leading units of `from` (at most `count`) that isPlainAscii takes as they are
// to `to`, eight at a time with SSE2, and answers how many it copied; what is left, from the
// first unit that is not plain or of a run shorter than eight, goes through the copy a unit at
// a time.
std::size_t plainUnitsByBlock(const char16_t* from, std::size_t count, char* to) noexcept {
    std::size_t k = 0;
#if defined(BRAXEN_SSE2)
    // The units of the block at `at` that are not plain, two mask bits each; the block's bytes
    // go to `to` at once, counted only as far as they are plain (below 0x80, so packing them
    // keeps each as it is). Units compare as signed: those from 0x8000 up are below 0x20 too.
    const auto copyBlock = [from, to](std::size_t at) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        const __m128i printable = _mm_and_si128(_mm_cmpgt_epi16(units, _mm_set1_epi16(0x1F)),
                                                _mm_cmplt_epi16(units, _mm_set1_epi16(0x7F)));
        const __m128i plain =
            _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('"')),
                                          _mm_cmpeq_epi16(units, _mm_set1_epi16('\\'))),
                             printable);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + at), _mm_packus_epi16(units, units));
        return ~static_cast<unsigned>(_mm_movemask_epi8(plain)) & 0xFFFFu;
    };
    for (; k + 8 <= count; k += 8) {
        if (const unsigned others = copyBlock(k)) {
            return k + static_cast<std::size_t>(std::countr_zero(others)) / 2;
        }
    }
    // The last units of a long run as one block that overlaps units already copied, which it
    // writes again as they were.
    if (k < count && count >= 8 && copyBlock(count - 8) == 0) {
        return count;
    }
#else
    (void)from;
    (void)count;
    (void)to;
#endif
    return k;
}

// One code point of quoted text; printable ASCII, most of any text, stands for itself.
inline void appendQuotedCodePoint(tTextOut& out, char32_t c, tQuoting quoting, bool quoted = true) {
    if (isPlainAscii(c)) {
        out.put(static_cast<char>(c));
    } else {
        appendQuotedSpecial(out, c, quoting, quoted);
    }
}

// Where a code point is taken from narrow text: each valid UTF-8 sequence gives its code point,
// each byte of an invalid one U+FFFD.
template <class Use> void forEachByteCodePoint(std::string_view bytes, Use&& use) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        use(nBRAXEN100::decodeUtf8(bytes, at));
    }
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
    return guarded(out, [&] {
        tTextOut sink(out);
        forEachCodePoint(units, [&](char32_t c) { appendUtf8CodePoint(sink, c); });
        sink.flush();
    });
}

void nDETAIL::putUtf8Bytes(tTextOut& out, std::string_view bytes, bool escapeControls) {
    forEachByteCodePoint(bytes, [&](char32_t c) {
        if (escapeControls) {
            appendQuotedCodePoint(out, c, tQuoting::kMessage, false);
        } else {
            appendUtf8CodePoint(out, c);
        }
    });
}

void nDETAIL::putQuoted(tTextOut& out, std::u16string_view units, tQuoting quoting) {
    out.put('"');
    // Runs of printable ASCII other than '"' and '\\' are copied as they are, a chunk at a
    // time, by blocks of units while they last; the code point after a run goes through the
    // escapes.
    std::size_t i = 0;
    while (i < units.size()) {
        std::size_t count = units.size() - i;
        char* to = out.room(count);
        std::size_t k = plainUnitsByBlock(units.data() + i, count, to);
        while (k < count && isPlainAscii(units[i + k])) {
            to[k] = static_cast<char>(units[i + k]);
            ++k;
        }
        out.commit(k);
        i += k;
        if (k < count) {
            appendQuotedSpecial(out, codePointAt(units, i), quoting, true);
        }
    }
    out.put('"');
}

std::int32_t appendUtf8Bytes(std::string& out, std::string_view bytes,
                             bool escapeControls) noexcept {
    return guarded(out, [&] {
        tTextOut sink(out);
        nDETAIL::putUtf8Bytes(sink, bytes, escapeControls);
        sink.flush();
    });
}

std::int32_t appendQuoted(std::string& out, std::u16string_view units, tQuoting quoting) noexcept {
    return guarded(out, [&] {
        tTextOut sink(out);
        nDETAIL::putQuoted(sink, units, quoting);
        sink.flush();
    });
}

std::int32_t appendQuotedBytes(std::string& out, std::string_view bytes,
                               tQuoting quoting) noexcept {
    return guarded(out, [&] {
        tTextOut sink(out);
        sink.put('"');
        forEachByteCodePoint(bytes, [&](char32_t c) { appendQuotedCodePoint(sink, c, quoting); });
        sink.put('"');
        sink.flush();
    });
}

} // namespace nBRAXENFORMAT100
