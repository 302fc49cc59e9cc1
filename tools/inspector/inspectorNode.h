// The tree the inspector prints: one node per item of an object stream, in stream order.
// The stream scanner builds it from the bytes (with offsets); the library view builds the
// same shape from the library's objects (offsets 0), so that the two can be compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nBRAXENINSPECT {

enum class tKind : std::uint8_t {
    kObject,     // a framed object: its class name, body and fields
    kNull,       // the null object marker
    kVector,     // a counted vector: `a` holds the count, children the elements
    kRecord,     // a group of fields: a status, an attribute pair
    kI32,        // `a`: the value, sign-extended
    kU32,        // `a`
    kU64,        // `a`
    kF64,        // `a`: the IEEE-754 bits
    kWideString, // `text`: the UTF-16 units, two bytes each in host order
    kString,     // `text`: the bytes
    kGUID,       // `a`: Data1, Data2, Data3; `b`: the 8 bytes of Data4, first byte highest
    kElement,    // a control element: `a` usage (high word) and data type (low word), `b` count
    kStatusCode, // `a`: the code, sign-extended
    kRaw,        // `text`: bytes the inspector does not know the layout of
};

// The most fields a record or object of the library's has, reserved so that fields are not
// moved as they come: a status has code, location flag, component, file, line and
// description; a description with doubles its six vectors, the doubles and its status.
inline constexpr std::size_t kStatusFields = 6;
inline constexpr std::size_t kMostObjectFields = 8;

struct tNode;

// One control element of a generic description walked like a formatter: the values it
// takes, and why it does not match them when it does not.
struct tWalkStep {
    // Index of the control element; kLeftover for values that no element took.
    static constexpr std::size_t kLeftover = static_cast<std::size_t>(-1);
    std::size_t element = 0;
    std::int32_t usage = 0;
    std::int32_t dataType = 0;
    std::uint32_t count = 0;
    const char* vector = nullptr; // the vector it takes its values from, if any
    std::size_t from = 0;         // position of the first value taken
    std::vector<tNode> values;    // the values taken, in order
    std::string mismatch;         // empty when the element matches its values
};

// What only an object node carries.
struct tObjectInfo {
    std::string className;
    std::size_t bodyOffset = 0;
    std::size_t bodyLength = 0;
    bool known = false; // the inspector knows its layout
    bool walked = false;
    bool walkOfFailed = false; // the description's internal status is an error
    std::vector<tWalkStep> walk;
};

struct tNode {
    tKind kind = tKind::kRecord;
    // The field's name, a literal: the writers remember what they measured of a name by its
    // address. Null for an element, which has an index.
    const char* name = nullptr;
    std::size_t index = 0;
    std::size_t offset = 0;
    std::size_t size = 0;
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::string text;
    std::vector<tNode> children;
    std::vector<std::string> notes;
    std::unique_ptr<tObjectInfo> object;
};

// A field's name, or an element's index.
struct tLabel {
    const char* name = nullptr;
    std::size_t index = 0;
};

inline tNode makeNode(tKind kind, tLabel label) {
    tNode node;
    node.kind = kind;
    node.name = label.name;
    node.index = label.index;
    if (kind == tKind::kObject) {
        node.object = std::make_unique<tObjectInfo>();
    }
    return node;
}

inline std::int64_t signedValue(const tNode& node) {
    return static_cast<std::int64_t>(node.a);
}

inline void setElement(tNode& node, std::int32_t usage, std::int32_t dataType,
                       std::uint32_t count) {
    node.a = (std::uint64_t{static_cast<std::uint32_t>(usage)} << 32) |
             static_cast<std::uint32_t>(dataType);
    node.b = count;
}
inline std::int32_t elementUsage(const tNode& node) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(node.a >> 32));
}
inline std::int32_t elementDataType(const tNode& node) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(node.a));
}
inline std::uint32_t elementCount(const tNode& node) {
    return static_cast<std::uint32_t>(node.b);
}

} // namespace nBRAXENINSPECT
