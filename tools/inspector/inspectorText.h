// Names and text forms the inspector prints: data type, usage and status code names, GUIDs,
// doubles, and strings escaped the way JSON escapes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "inspectorNode.h"
#include "inspectorPieces.h"
#include "keel/keelGUID.h"

namespace nBRAXENINSPECT {

// "kDataTypeI32", ... for the codes of a control element; null for any other code.
const char* dataTypeName(std::int32_t dataType) noexcept;
// "kUsageTypeAttributeName" and "kUsageTypeCorrespondingValue"; null for other usages,
// which belong to the callers.
const char* usageName(std::int32_t usage) noexcept;
// The name of one of the library's nine codes, else of a code of VELKAN or DRAVIK; null for
// any other code.
const char* codeName(std::int32_t code) noexcept;
// The value type a variant attribute value's tag stands for ("i32", ...); null otherwise.
const char* variantTagName(std::int32_t tag) noexcept;

// Stores UTF-16 units in a node's text, and takes them out again.
void setWideText(tNode& node, const char16_t* units, std::size_t count);
std::u16string wideText(const tNode& node);

// A GUID as a node holds it: `a` Data1, Data2, Data3; `b` the 8 bytes of Data4, first byte
// highest.
struct tGUIDWords {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
};
tGUIDWords guidWords(const _GUID& guid);
void setGUID(tNode& node, const _GUID& guid);
_GUID guidOf(const tNode& node);
// {6B29FC40-CA47-1067-B31D-00DD010662DA}
std::string guidText(const tNode& node);
// The shortest text that reads back to the same double ("1.5", "-0", "1e+300", "nan", "inf").
std::string doubleText(double value);
double doubleOf(const tNode& node);

// Appends code points as UTF-8 inside double quotes, escaping '"', '\\' and control
// characters as JSON does (\n, \t, \u001B, ...); a lone surrogate becomes \uD800 and so on.
void appendQuoted(std::string& out, std::u16string_view units);
// A narrow string (a status's component or file, a class name), read as UTF-8 as every reader
// of braxen shows narrow text (braxen/format/text.h): a byte that begins no valid sequence is
// U+FFFD.
void appendQuoted(std::string& out, std::string_view bytes);
// The same through the formatting library's escapes for every byte: the plain twin of the
// copy appendQuoted makes of printable ASCII.
void appendQuotedSlow(std::string& out, std::string_view bytes);
// Whether each byte is printable ASCII other than '"' and '\\', which quoted JSON shows as it
// is; eight bytes at a time.
bool standsForItself(std::string_view bytes) noexcept;
// The same of UTF-16 units as a node's text holds them (two bytes each in host order).
bool unitsStandForThemselves(std::string_view unitBytes) noexcept;
// What the writers measured of the names of nodes, by their address, which stands for one text
// as the names are literals.
class tNameLengths {
public:
    struct tName {
        std::string_view text;
        bool standsForItself; // in quoted JSON
    };
    tName operator()(const char* name) noexcept {
        tEntry& entry = _entries[(reinterpret_cast<std::uintptr_t>(name) >> 3) % kEntries];
        if (entry.name != name) {
            entry.name = name;
            entry.text = name;
            entry.standsForItself = nBRAXENINSPECT::standsForItself(entry.text);
        }
        return {entry.text, entry.standsForItself};
    }

private:
    struct tEntry {
        const char* name = nullptr;
        std::string_view text;
        bool standsForItself = false;
    };
    static constexpr std::size_t kEntries = 64;
    tEntry _entries[kEntries];
};
// A narrow string quoted into pieces, as appendQuoted quotes it: printable ASCII copied there,
// anything else appended by appendQuotedSlow.
void appendQuoted(tPieces& out, std::string_view bytes);
// UTF-16 units as a node's text holds them (two bytes each in host order) into pieces, as
// appendQuoted writes them: printable ASCII as it is, anything else through the formatting
// library.
void appendQuotedWide(tPieces& out, std::string_view unitBytes);

// A class name as read from a stream: as it is when it is printable ASCII without spaces,
// else quoted and escaped.
std::string classNameText(const std::string& className);
void appendClassName(tPieces& out, const std::string& className);

// The value of a scalar node as the text tree shows it (a status code with its name, a
// control element with the names of its codes, ...).
std::string valueText(const tNode& node);
void appendValueText(std::string& out, const tNode& node);
// The same into pieces, the common kinds in place, the others through appendValueText.
void appendValueText(tPieces& out, const tNode& node);
// The most bytes writeValueText writes.
inline constexpr std::size_t kMostValueText = 160;
// Whether writeValueText writes the value of a node of this kind: the integers, status codes,
// control elements, vectors and null objects.
bool valueTextIsBounded(tKind kind) noexcept;
// Writes the value of such a node at `to` as appendValueText appends it, and answers the end.
char* writeValueText(char* to, const tNode& node) noexcept;
// "_i32Vector", "[3]": the node's name or index.
std::string labelText(const tNode& node);
void appendLabel(std::string& out, const tNode& node);
void appendLabel(tPieces& out, const tNode& node);
// A status code with its name, or whether it is a success, a warning or an error.
void appendStatusCode(tPieces& out, std::int32_t code);

} // namespace nBRAXENINSPECT
