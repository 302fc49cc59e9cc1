// Text of the values a description carries, in UTF-8: integers, doubles, GUIDs and UTF-16
// text, bare or quoted. These are the one implementation that every reader of descriptions
// shares (the formatter, braxen-inspect, the example and the guide).
//
// Numbers and GUIDs come back as a tShortText, which needs no allocation. The appenders add to
// a caller's std::string (the text leaves braxen's world from there: printed, logged, put into
// JSON) and never throw: when the string cannot grow they answer kFormatStatusOutOfMemory and
// leave it as it was, else 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "braxen/format/formatExport.h"
#include "keel/keelGUID.h"

namespace nBRAXENFORMAT100 {

// A text of at most 47 bytes held in place.
struct tShortText {
    // The bytes, of which the first `size` are the text.
    char data[48];
    // How many bytes of `data` the text takes.
    std::uint8_t size = 0;

    // The text as a view of `data`.
    std::string_view view() const noexcept { return {data, size}; }
};

// {6B29FC40-CA47-1067-B31D-00DD010662DA}: braces, upper-case hexadecimal, Data4's first two
// bytes apart from its other six.
BRAXEN_FORMAT_API tShortText guidText(const _GUID& guid) noexcept;

// The shortest text that reads back to the same double: "12.5", "1e+300", "-0", "inf",
// "-inf"; a NaN is "nan", or "-nan" with its sign bit set (its payload is not shown).
BRAXEN_FORMAT_API tShortText doubleText(double value) noexcept;

// Decimal text of an integer.
BRAXEN_FORMAT_API tShortText integerText(std::int64_t value) noexcept;
BRAXEN_FORMAT_API tShortText integerText(std::uint64_t value) noexcept;
inline tShortText integerText(std::int32_t value) noexcept {
    return integerText(static_cast<std::int64_t>(value));
}
inline tShortText integerText(std::uint32_t value) noexcept {
    return integerText(static_cast<std::uint64_t>(value));
}

// Appends UTF-16 text as UTF-8. A surrogate pair becomes its code point; a lone surrogate
// becomes U+FFFD.
BRAXEN_FORMAT_API std::int32_t appendUtf8(std::string& out, std::u16string_view units) noexcept;

// Narrow text that a reader shows (a status's component and file, a class name, a key of a
// catalogue) is read as UTF-8: each valid sequence is its character, each byte of an invalid
// one U+FFFD. Such names come from C++ sources and build tools, which write UTF-8; the bytes
// alone cannot say which 8-bit code page anything else would have meant. Narrow text that a
// description stores was widened by sign extension when it was set (0xE9 is U+FFE9 there): it
// is wide text by then and shown as it is.

// Appends narrow text as UTF-8 by that rule. With `escapeControls`, control characters are
// escaped as in quoted text, so the text stays on one line.
BRAXEN_FORMAT_API std::int32_t appendUtf8Bytes(std::string& out, std::string_view bytes,
                                               bool escapeControls = false) noexcept;

// How quoted text is escaped. Both escape '"' and '\\', and show the control characters
// U+0000 to U+001F as \b \f \n \r \t or \u001B.
enum class tQuoting : std::uint8_t {
    // For a person to read: every other character as UTF-8, a lone surrogate as U+FFFD.
    kMessage,
    // A valid JSON string that loses no unit: also DEL and U+0080 to U+009F as \u escapes,
    // and a lone surrogate as its \uD800 escape.
    kJson,
};

// Appends UTF-16 text inside double quotes, escaped as `quoting` says.
BRAXEN_FORMAT_API std::int32_t appendQuoted(std::string& out, std::u16string_view units,
                                            tQuoting quoting = tQuoting::kMessage) noexcept;
// Appends narrow text inside double quotes, read as UTF-8 as appendUtf8Bytes reads it and
// escaped as `quoting` says (with kJson, an invalid byte is U+FFFD too, so the string loses it).
BRAXEN_FORMAT_API std::int32_t appendQuotedBytes(std::string& out, std::string_view bytes,
                                                 tQuoting quoting = tQuoting::kMessage) noexcept;

} // namespace nBRAXENFORMAT100
