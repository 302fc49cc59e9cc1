#include "inspectorLibrary.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "braxen/format/formatter.h"
#include "braxen/format/walker.h"
#include "braxen/stl/string.h"
#include "braxen/stl/vector.h"
#include "braxen/tConflictingAttributesStatusDescription.h"
#include "braxen/tDeviceGUIDStatusDescription.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxen/tGenericStatusDescriptionWithF64.h"
#include "braxen/tVariantAttributeData.h"
#include "dravik/dravikStatus.h"
#include "inspectorClasses.h"
#include "inspectorText.h"
#include "velkan/velkanObject.h"
#include "velkan/velkanStream.h"

namespace nBRAXENINSPECT {
namespace {

using namespace nBRAXEN100;
using nDRAVIK100::tStatus2;
using nVELKAN100::tObject;

// The descriptions keep their internal status protected, for their subclasses; the
// inspector reads it as a subclass would.
struct tGenericInternals : tGenericStatusDescription {
    // Naming the member through the derived class is what makes access to a protected member
    // legal. The pointer's type still belongs to the base class that declares it, so it applies to
    // a plain description, and no object of this struct is needed.
    static const tStatus2& statusOf(const tGenericStatusDescription& description) {
        return description.*(&tGenericInternals::_internalStatus);
    }
};
struct tConflictingInternals : tConflictingAttributesStatusDescription {
    static const tStatus2& statusOf(const tConflictingAttributesStatusDescription& description) {
        return description.*(&tConflictingInternals::_internalStatus);
    }
};

// --- value nodes -----------------------------------------------------------------------------

tNode valueNode(tLabel label, std::int32_t value) {
    // Sign-extended to 64 bits: -1 is kept as 0xFFFFFFFFFFFFFFFF. sameValue compares the whole
    // field, so a node to be compared with this one must be widened the same way.
    tNode node = makeNode(tKind::kI32, label);
    node.a = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    return node;
}
tNode valueNode(tLabel label, std::uint32_t value) {
    tNode node = makeNode(tKind::kU32, label);
    node.a = value;
    return node;
}
tNode valueNode(tLabel label, std::uint64_t value) {
    tNode node = makeNode(tKind::kU64, label);
    node.a = value;
    return node;
}
// Keeps the bits, not the number. The comparison is therefore exact: a NaN equals a NaN of the
// same bits, while 0.0 and -0.0 differ.
tNode valueNode(tLabel label, double value) {
    tNode node = makeNode(tKind::kF64, label);
    std::memcpy(&node.a, &value, sizeof value);
    return node;
}
tNode valueNode(tLabel label, const nVELKAN100::tGUID& value) {
    tNode node = makeNode(tKind::kGUID, label);
    setGUID(node, value.getValue());
    return node;
}
// The length goes along with the pointer, so the text's end does not depend on a terminator.
tNode valueNode(tLabel label, const nSTL::wstring& value) {
    tNode node = makeNode(tKind::kWideString, label);
    setWideText(node, value.data(), value.size());
    return node;
}
tNode valueNode(tLabel label, const _tUsageAndDataType& value) {
    tNode node = makeNode(tKind::kElement, label);
    setElement(node, static_cast<std::int32_t>(value.usageType), value.dataType, value.count);
    return node;
}
// A null pointer and an empty string give the same node, so the comparison does not tell them
// apart.
tNode stringNode(tLabel label, const char* value) {
    tNode node = makeNode(tKind::kString, label);
    node.text = value != nullptr ? value : "";
    return node;
}

// The vector's length goes into the node's own value as well as into its children, so differing
// lengths already show when the vector nodes themselves are compared. The elements have no name,
// only an index, and the overload of valueNode picks their kind from Value.
template <class Value>
void appendVector(tNode& parent, const char* name, const nSTL::vector<Value>& values) {
    tNode node = makeNode(tKind::kVector, {name});
    node.a = values.size();
    node.children.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        node.children.push_back(valueNode({nullptr, i}, values[i]));
    }
    parent.children.push_back(std::move(node));
}

// --- the formatter's walk --------------------------------------------------------------------

const char* vectorName(nBRAXENFORMAT100::tVectorId vector) {
    using nBRAXENFORMAT100::tVectorId;
    // These are the labels the same vectors get as fields in the tree, so a step can be traced to
    // the field it takes from. Without a default case, a compiler can warn when a new enumerator
    // is not handled.
    switch (vector) {
    case tVectorId::kI32:
        return "_i32Vector";
    case tVectorId::kU32:
        return "_u32Vector";
    case tVectorId::kU64:
        return "_u64Vector";
    case tVectorId::kF64:
        return "_f64Vector";
    case tVectorId::kGUID:
        return "_guidVector";
    case tVectorId::kWideString:
        return "_wideStringVector";
    case tVectorId::kNone:
        break;
    }
    return nullptr;
}

// Indexes count from the start of the whole vector, not of the element: two values taken from
// position 3 are labelled 3 and 4. An attribute id gets a name on top of its index.
template <class Value>
void appendValues(tWalkStep& step, std::span<const Value> values, bool firstIsAttribute) {
    for (std::size_t k = 0; k < values.size(); ++k) {
        tNode value = valueNode({nullptr, step.from + k}, values[k]);
        if (firstIsAttribute && k == 0) {
            value.name = "attributeID";
        }
        step.values.push_back(std::move(value));
    }
}

// One step can collect several mismatches, which are joined by "; " with no separator in front of
// the first.
void addMismatch(tWalkStep& step, const std::string& text) {
    step.mismatch += step.mismatch.empty() ? text : "; " + text;
}

std::string valuesCount(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " value" : " values");
}

// One visit of the library's walk as a step of the inspector's tree, with what does not match
// said in words: an element short of values, a data type that names no vector, and counts
// that the walk takes in its stride but that no setter writes.
tWalkStep stepOf(const nBRAXENFORMAT100::tVisit& visit, bool hasF64) {
    using nBRAXENFORMAT100::tVisitKind;
    tWalkStep step;
    const bool leftover = visit.kind == tVisitKind::kLeftover;
    // An element of doubles in a description that holds none.
    const bool doublesWithout = !leftover && visit.element.dataType == kDataTypeF64 && !hasF64;
    // A leftover belongs to no control element, so a marker stands where the element's index would
    // be.
    step.element = leftover ? tWalkStep::kLeftover : visit.index;
    step.usage = static_cast<std::int32_t>(visit.element.usageType);
    step.dataType = visit.element.dataType;
    step.count = visit.element.count;
    step.vector = vectorName(visit.vector);
    step.from = visit.from;
    // Only the 32-bit signed values are told about an attribute, as the id is the first of them;
    // the other vectors hold plain values.
    appendValues(step, visit.i32(), visit.hasAttribute());
    appendValues(step, visit.u32(), false);
    appendValues(step, visit.u64(), false);
    appendValues(step, visit.f64(), false);
    appendValues(step, visit.guids(), false);
    appendValues(step, visit.wideStrings(), false);

    // This check and the next look at the count alone, whatever kind of visit it is. A data type
    // of -1 with a count of 2 is reported here even when the walker itself is content with the
    // element.
    if (step.dataType == kDataTypeNone && step.count != 0) {
        addMismatch(step,
                    "data type -1 takes no values, but the count is " + std::to_string(step.count));
    }
    if (step.dataType == kDataTypeAttributeName && step.count != 1) {
        addMismatch(step, "data type 8 names one attribute, but the count is " +
                              std::to_string(step.count));
    }
    switch (visit.kind) {
    case tVisitKind::kElement:
        break;
    case tVisitKind::kShortElement:
        // Left to the check after the switch, which gives the real reason. Otherwise one element
        // would be reported both as short and as having no doubles to take.
        if (doublesWithout) {
            break;
        }
        // With 3 wanted, 1 taken and position 4 in _u32Vector this reads "needs 3 values of
        // _u32Vector from position 4, 1 is left". The vector's name is appended as a C string, so
        // the visit has to name a vector; the same holds for the leftover text below.
        addMismatch(step, "needs " + valuesCount(visit.wanted) + " of " + step.vector +
                              " from position " + std::to_string(step.from) + ", " +
                              (visit.taken == 0 ? std::string("none is")
                                                : std::to_string(visit.taken) +
                                                      (visit.taken == 1 ? " is" : " are")) +
                              " left");
        break;
    case tVisitKind::kUnknownDataType:
        addMismatch(step, "unknown data type " + std::to_string(step.dataType) +
                              ": no vector to take its values from");
        break;
    case tVisitKind::kLeftover:
        // Assigned, not added, so it replaces anything the two count checks wrote. Two values from
        // position 5 of _i32Vector read "2 values of _i32Vector from position 5 taken by no
        // control element".
        step.mismatch = valuesCount(visit.taken) + " of " + step.vector + " from position " +
                        std::to_string(step.from) + " taken by no control element";
        break;
    }
    if (doublesWithout) {
        // This description has no _f64Vector, so the step must not name one.
        step.vector = nullptr;
        addMismatch(step, "data type 2 takes doubles, which only "
                          "nBRAXEN100::tGenericStatusDescriptionWithF64 holds");
    }
    return step;
}

// Walks the control elements as a message formatter does, through the formatting library's
// walker, and keeps every visit as a step.
void walkDescription(const tGenericStatusDescription& description, tObjectInfo& info) {
    info.walked = true;
    // A description that reports itself as not valid is walked all the same; the flag only records
    // that the walk came from such a one.
    info.walkOfFailed = description.isValid() == 0;
    const nBRAXENFORMAT100::tDescriptionVectors vectors = nBRAXENFORMAT100::vectorsOf(description);
    nBRAXENFORMAT100::tWalker walker(vectors);
    nBRAXENFORMAT100::tVisit visit;
    // The one visit is filled anew at each turn, so stepOf has to build a complete step before the
    // next call.
    while (walker.next(visit)) {
        info.walk.push_back(stepOf(visit, vectors.hasF64));
    }
}

// --- the library's tree ----------------------------------------------------------------------

void appendObject(tNode& parent, tLabel label, const tObject* object, bool walk);

void appendStatus(tNode& parent, tLabel label, const tStatus2& status, bool walk) {
    tNode node = makeNode(tKind::kRecord, label);
    node.children.reserve(kStatusFields);
    tNode code = makeNode(tKind::kStatusCode, {"code"});
    code.a = static_cast<std::uint64_t>(static_cast<std::int64_t>(status.getCode()));
    node.children.push_back(std::move(code));
    const bool location = status.hasImplementationObject();
    node.children.push_back(valueNode({"location"}, std::uint32_t{location ? 1u : 0u}));
    if (location) {
        node.children.push_back(stringNode({"component"}, status.getComponent()));
        node.children.push_back(stringNode({"file"}, status.getFile()));
        node.children.push_back(valueNode({"line"}, status.getLine()));
        appendObject(node, {"description"}, status.getDescription(), walk);
    }
    parent.children.push_back(std::move(node));
}

// The fields of a generic description after its doubles, and its walk.
void genericFields(tNode& node, const tGenericStatusDescription& description, bool walk) {
    // differenceAt matches children by position, so changing this order, or leaving a vector out
    // when it is empty, would make equal descriptions look different.
    appendVector(node, "_i32Vector", description.getI32Vector());
    appendVector(node, "_u32Vector", description.getU32Vector());
    appendVector(node, "_u64Vector", description.getU64Vector());
    appendVector(node, "_guidVector", description.getGUIDVector());
    appendVector(node, "_wideStringVector", description.getWideStringVector());
    appendVector(node, "_usageAndDataTypeVector", description.getUsageAndDataTypeVector());
    appendStatus(node, {"_internalStatus"}, tGenericInternals::statusOf(description), walk);
    // The walk is stored in the node's object part, so the node passed in must be of kind kObject.
    if (walk) {
        walkDescription(description, *node.object);
    }
}

// Uses the library's own cast by class id. The result can be null, and each use here tests it
// before reading a field.
template <class T> const T* castTo(const tObject& object) {
    return static_cast<const T*>(object.___CPPKRLDynamicCast(&T::___classID));
}

// If the cast fails the node stays without fields, which the comparison then reports as a
// differing number of items when the stream's node has some.
template <class T> void variantFields(tNode& node, const tObject& object) {
    if (const auto* value = castTo<tVariantAttributeData<T>>(object)) {
        node.children.push_back(valueNode({"_dataType"}, value->getDataType()));
        node.children.push_back(valueNode({"_value"}, value->getValue()));
    }
}

void appendObject(tNode& parent, tLabel label, const tObject* object, bool walk) {
    if (object == nullptr) {
        parent.children.push_back(makeNode(tKind::kNull, label));
        return;
    }
    tNode node = makeNode(tKind::kObject, label);
    node.children.reserve(kMostObjectFields);
    std::int32_t status = 0;
    const nVELKAN100::tClass objectClass = object->getClass(status);
    const char* name = objectClass.getName(status);
    node.object->className = name != nullptr ? name : "";
    const tClassId id = classIdOf(node.object->className);
    node.object->known = id != tClassId::kUnknown;
    switch (id) {
    case tClassId::kVariantI32:
        variantFields<std::int32_t>(node, *object);
        break;
    case tClassId::kVariantU32:
        variantFields<std::uint32_t>(node, *object);
        break;
    case tClassId::kVariantU64:
        variantFields<std::uint64_t>(node, *object);
        break;
    case tClassId::kVariantF64:
        variantFields<double>(node, *object);
        break;
    case tClassId::kVariantWideString:
        variantFields<nSTL::wstring>(node, *object);
        break;
    case tClassId::kGeneric:
        if (const auto* description = castTo<tGenericStatusDescription>(*object)) {
            genericFields(node, *description, walk);
        }
        break;
    case tClassId::kGenericWithF64:
        if (const auto* description = castTo<tGenericStatusDescriptionWithF64>(*object)) {
            appendVector(node, "_f64Vector", description->getF64Vector());
            genericFields(node, *description, walk);
        }
        break;
    case tClassId::kConflicting:
        if (const auto* description = castTo<tConflictingAttributesStatusDescription>(*object)) {
            const auto& pairs = description->getAttributeData();
            tNode list = makeNode(tKind::kVector, {"_attributeData"});
            list.a = pairs.size();
            for (std::size_t i = 0; i < pairs.size(); ++i) {
                tNode pair = makeNode(tKind::kRecord, {nullptr, i});
                pair.children.push_back(valueNode({"attributeID"}, pairs[i].first));
                const iVariantData* value = pairs[i].second;
                pair.children.push_back(valueNode({"flag"}, std::uint32_t{value != nullptr}));
                if (value != nullptr) {
                    appendObject(pair, {"value"}, value, walk);
                }
                list.children.push_back(std::move(pair));
            }
            node.children.push_back(std::move(list));
            appendStatus(node, {"_internalStatus"}, tConflictingInternals::statusOf(*description),
                         walk);
        }
        break;
    case tClassId::kDeviceGUID:
        if (const auto* description = castTo<tDeviceGUIDStatusDescription>(*object)) {
            node.children.push_back(valueNode({"_isValid"}, description->isValid()));
            node.children.push_back(valueNode({"_guid"}, description->getGUID()));
        }
        break;
    case tClassId::kUnknown:
        break;
    }
    parent.children.push_back(std::move(node));
}

// The class is fetched while the object is alive and kept in a local, because the deletion goes
// through the class, which knows the real type behind the base pointer.
void destroyThroughClass(tObject* object) {
    std::int32_t status = 0;
    const nVELKAN100::tClass objectClass = object->getClass(status);
    objectClass.deleteInstance(object, status);
}

// --- comparison ------------------------------------------------------------------------------

std::string describe(const tNode& node) {
    // A record has no single value to print and raw bytes could be long, so both are told by their
    // size, such as "6 fields".
    if (node.kind == tKind::kRecord) {
        return std::to_string(node.children.size()) + " fields";
    }
    if (node.kind == tKind::kRaw) {
        return std::to_string(node.text.size()) + " raw bytes";
    }
    return valueText(node);
}

bool sameLabel(const tNode& node, tLabel label);

bool sameLabel(const tNode& a, const tNode& b) {
    return sameLabel(a, tLabel{b.name, b.index});
}

// Looks at the node alone; children are left to differenceAt. For objects only the class name is
// added, so whether a walk was made never counts as a difference. The object part is read only
// once both kinds are known to be kObject.
bool sameValue(const tNode& a, const tNode& b) {
    if (a.kind != b.kind || a.a != b.a || a.b != b.b || a.text != b.text) {
        return false;
    }
    return a.kind != tKind::kObject || a.object->className == b.object->className;
}

// The labels from the item down to the node, " > " between them; made only for a difference.
std::string pathText(const std::vector<const tNode*>& path) {
    std::string text;
    for (const tNode* node : path) {
        text += text.empty() ? labelText(*node) : " > " + labelText(*node);
    }
    return text;
}

// `path` holds the stream's nodes above this one.
std::string differenceAt(const tNode& stream, const tNode& library,
                         std::vector<const tNode*>& path) {
    path.push_back(&stream);
    if (!sameLabel(stream, library) || !sameValue(stream, library)) {
        return "at " + pathText(path) + " the stream holds " + describe(stream) + ", the library " +
               describe(library);
    }
    const std::size_t common = std::min(stream.children.size(), library.children.size());
    for (std::size_t i = 0; i < common; ++i) {
        std::string difference = differenceAt(stream.children[i], library.children[i], path);
        if (!difference.empty()) {
            return difference;
        }
    }
    if (stream.children.size() != library.children.size()) {
        return "in " + pathText(path) + " the stream holds " +
               std::to_string(stream.children.size()) + " items, the library " +
               std::to_string(library.children.size());
    }
    path.pop_back();
    return {};
}

// --- direct comparison -----------------------------------------------------------------------

// The fast twin of building the library's tree and comparing it with firstDifference: whether
// the stream's node holds what that tree would hold, checked against the library's objects as
// the stream's nodes are walked. Each function mirrors the one above that builds that part of
// the tree, and compares as sameLabel and sameValue do.

bool sameLabel(const tNode& node, tLabel label) {
    if (node.name == nullptr || label.name == nullptr) {
        return node.name == label.name && node.index == label.index;
    }
    // The names are the inspector's literals, mostly one copy each.
    return node.name == label.name || std::strcmp(node.name, label.name) == 0;
}

// A node of `kind` with `label`, `a` and `b`, no text, and `fields` children.
bool holds(const tNode& node, tKind kind, tLabel label, std::uint64_t a, std::uint64_t b,
           std::size_t fields) {
    return node.kind == kind && node.a == a && node.b == b && node.text.empty() &&
           node.children.size() == fields && sameLabel(node, label);
}

std::uint64_t signExtended(std::int32_t value) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
}

bool matches(const tNode& node, tLabel label, std::int32_t value) {
    return holds(node, tKind::kI32, label, signExtended(value), 0, 0);
}
bool matches(const tNode& node, tLabel label, std::uint32_t value) {
    return holds(node, tKind::kU32, label, value, 0, 0);
}
bool matches(const tNode& node, tLabel label, std::uint64_t value) {
    return holds(node, tKind::kU64, label, value, 0, 0);
}
bool matches(const tNode& node, tLabel label, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof value);
    return holds(node, tKind::kF64, label, bits, 0, 0);
}
bool matches(const tNode& node, tLabel label, const nVELKAN100::tGUID& value) {
    const tGUIDWords words = guidWords(value.getValue());
    return holds(node, tKind::kGUID, label, words.a, words.b, 0);
}
bool matches(const tNode& node, tLabel label, const nSTL::wstring& value) {
    const std::size_t bytes = value.size() * sizeof(char16_t);
    return node.kind == tKind::kWideString && node.a == 0 && node.b == 0 && node.children.empty() &&
           node.text.size() == bytes &&
           (bytes == 0 || std::memcmp(node.text.data(), value.data(), bytes) == 0) &&
           sameLabel(node, label);
}
bool matches(const tNode& node, tLabel label, const _tUsageAndDataType& value) {
    tNode element;
    setElement(element, static_cast<std::int32_t>(value.usageType), value.dataType, value.count);
    return holds(node, tKind::kElement, label, element.a, element.b, 0);
}
bool stringMatches(const tNode& node, tLabel label, const char* value) {
    return node.kind == tKind::kString && node.a == 0 && node.b == 0 && node.children.empty() &&
           node.text == (value != nullptr ? value : "") && sameLabel(node, label);
}

template <class Value>
bool vectorMatches(const tNode& node, const char* name, const nSTL::vector<Value>& values) {
    if (!holds(node, tKind::kVector, {name}, values.size(), 0, values.size())) {
        return false;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!matches(node.children[i], {nullptr, i}, values[i])) {
            return false;
        }
    }
    return true;
}

bool objectMatches(const tNode& node, tLabel label, const tObject* object);

bool statusMatches(const tNode& node, tLabel label, const tStatus2& status) {
    const bool location = status.hasImplementationObject();
    if (!holds(node, tKind::kRecord, label, 0, 0, location ? kStatusFields : 2)) {
        return false;
    }
    const std::vector<tNode>& fields = node.children;
    if (!holds(fields[0], tKind::kStatusCode, {"code"}, signExtended(status.getCode()), 0, 0) ||
        !matches(fields[1], {"location"}, std::uint32_t{location ? 1u : 0u})) {
        return false;
    }
    return !location || (stringMatches(fields[2], {"component"}, status.getComponent()) &&
                         stringMatches(fields[3], {"file"}, status.getFile()) &&
                         matches(fields[4], {"line"}, status.getLine()) &&
                         objectMatches(fields[5], {"description"}, status.getDescription()));
}

// The fields of a generic description after its doubles, from the `first` field on.
bool genericFieldsMatch(const tNode& node, std::size_t first,
                        const tGenericStatusDescription& description) {
    const std::vector<tNode>& fields = node.children;
    return vectorMatches(fields[first], "_i32Vector", description.getI32Vector()) &&
           vectorMatches(fields[first + 1], "_u32Vector", description.getU32Vector()) &&
           vectorMatches(fields[first + 2], "_u64Vector", description.getU64Vector()) &&
           vectorMatches(fields[first + 3], "_guidVector", description.getGUIDVector()) &&
           vectorMatches(fields[first + 4], "_wideStringVector",
                         description.getWideStringVector()) &&
           vectorMatches(fields[first + 5], "_usageAndDataTypeVector",
                         description.getUsageAndDataTypeVector()) &&
           statusMatches(fields[first + 6], {"_internalStatus"},
                         tGenericInternals::statusOf(description));
}

template <class T> bool variantFieldsMatch(const tNode& node, const tObject& object) {
    const auto* value = castTo<tVariantAttributeData<T>>(object);
    if (value == nullptr) {
        return node.children.empty();
    }
    return node.children.size() == 2 &&
           matches(node.children[0], {"_dataType"}, value->getDataType()) &&
           matches(node.children[1], {"_value"}, value->getValue());
}

bool pairMatches(const tNode& node, std::size_t index,
                 const tConflictingAttributesStatusDescription::tAttributePair& pair) {
    const bool withValue = pair.second != nullptr;
    return holds(node, tKind::kRecord, {nullptr, index}, 0, 0, withValue ? 3 : 2) &&
           matches(node.children[0], {"attributeID"}, pair.first) &&
           matches(node.children[1], {"flag"}, std::uint32_t{withValue}) &&
           (!withValue || objectMatches(node.children[2], {"value"}, pair.second));
}

bool conflictingFieldsMatch(const tNode& node,
                            const tConflictingAttributesStatusDescription& description) {
    const auto& pairs = description.getAttributeData();
    if (node.children.size() != 2) {
        return false;
    }
    const tNode& list = node.children[0];
    if (!holds(list, tKind::kVector, {"_attributeData"}, pairs.size(), 0, pairs.size())) {
        return false;
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (!pairMatches(list.children[i], i, pairs[i])) {
            return false;
        }
    }
    return statusMatches(node.children[1], {"_internalStatus"},
                         tConflictingInternals::statusOf(description));
}

// The fields of an object of a class the inspector knows; none when the cast to its class
// fails, as appendObject then adds none.
bool fieldsMatch(const tNode& node, tClassId id, const tObject& object) {
    switch (id) {
    case tClassId::kVariantI32:
        return variantFieldsMatch<std::int32_t>(node, object);
    case tClassId::kVariantU32:
        return variantFieldsMatch<std::uint32_t>(node, object);
    case tClassId::kVariantU64:
        return variantFieldsMatch<std::uint64_t>(node, object);
    case tClassId::kVariantF64:
        return variantFieldsMatch<double>(node, object);
    case tClassId::kVariantWideString:
        return variantFieldsMatch<nSTL::wstring>(node, object);
    case tClassId::kGeneric:
        if (const auto* description = castTo<tGenericStatusDescription>(object)) {
            return node.children.size() == 7 && genericFieldsMatch(node, 0, *description);
        }
        break;
    case tClassId::kGenericWithF64:
        if (const auto* description = castTo<tGenericStatusDescriptionWithF64>(object)) {
            return node.children.size() == 8 &&
                   vectorMatches(node.children[0], "_f64Vector", description->getF64Vector()) &&
                   genericFieldsMatch(node, 1, *description);
        }
        break;
    case tClassId::kConflicting:
        if (const auto* description = castTo<tConflictingAttributesStatusDescription>(object)) {
            return conflictingFieldsMatch(node, *description);
        }
        break;
    case tClassId::kDeviceGUID:
        if (const auto* description = castTo<tDeviceGUIDStatusDescription>(object)) {
            return node.children.size() == 2 &&
                   matches(node.children[0], {"_isValid"}, description->isValid()) &&
                   matches(node.children[1], {"_guid"}, description->getGUID());
        }
        break;
    case tClassId::kUnknown:
        break;
    }
    return node.children.empty();
}

bool objectMatches(const tNode& node, tLabel label, const tObject* object) {
    if (object == nullptr) {
        return holds(node, tKind::kNull, label, 0, 0, 0);
    }
    std::int32_t status = 0;
    const nVELKAN100::tClass objectClass = object->getClass(status);
    const char* name = objectClass.getName(status);
    if (node.kind != tKind::kObject || node.a != 0 || node.b != 0 || !node.text.empty() ||
        !sameLabel(node, label) || node.object->className != (name != nullptr ? name : "")) {
        return false;
    }
    return fieldsMatch(node, classIdOf(node.object->className), *object);
}

} // namespace

namespace {

// Where the library's tree first differs from the stream's, as a sentence; empty when the
// two hold the same items (offsets and notes aside).
std::string firstDifference(const tNode& stream, const tNode& library) {
    std::vector<const tNode*> path;
    return differenceAt(stream, library, path);
}

// Moves the walks of the library's tree onto the stream's tree, wherever the two have an
// object of the same class at the same place.
void transferWalks(tNode& stream, tNode& library) {
    // Gives up on this branch only; its siblings are still paired. Trees that differ somewhere
    // thus keep the walks of the parts that do correspond.
    if (stream.kind != library.kind) {
        return;
    }
    if (stream.kind == tKind::kObject) {
        if (stream.object->className != library.object->className) {
            return;
        }
        stream.object->walked = library.object->walked;
        stream.object->walkOfFailed = library.object->walkOfFailed;
        // Moved, not copied: afterwards the steps are in the stream's tree alone.
        stream.object->walk = std::move(library.object->walk);
    }
    const std::size_t common = std::min(stream.children.size(), library.children.size());
    for (std::size_t i = 0; i < common; ++i) {
        transferWalks(stream.children[i], library.children[i]);
    }
}

// Compares what the library read with the stream's node: directly when that is enough, else
// through the library's tree (`build` appends it to a root), which says where the two differ,
// which a walk needs and which the plain twin always builds.
template <class Build, class Match>
void compareWithStream(tNode& stream, const tLibraryRead& how, tLibraryView& view, Build&& build,
                       Match&& match) {
    view.read = true;
    if (!how.walk && !how.plain && match()) {
        return;
    }
    tNode root;
    build(root);
    tNode& library = root.children.front();
    view.difference = firstDifference(stream, library);
    if (how.walk) {
        transferWalks(stream, library);
    }
}

} // namespace

tLibraryView readObjectThroughLibrary(std::span<const std::uint8_t> frame, tNode& stream,
                                      const tLibraryRead& how) {
    tLibraryView view;
    nVELKAN100::tMemoryObjectReader reader(frame.data(), frame.size());
    nVELKAN100::iExternalizable* object = reader.readObject(view.status);
    if (object != nullptr) {
        if (view.status >= 0) {
            const tLabel label{stream.name, stream.index};
            compareWithStream(
                stream, how, view,
                [&](tNode& root) { appendObject(root, label, object, how.walk); },
                [&] { return objectMatches(stream, label, object); });
            const auto* description = castTo<nDRAVIK100::iStatus2Description>(*object);
            if (how.messages != nullptr && description != nullptr) {
                view.message.made = true;
                view.message.status = nBRAXENFORMAT100::formatDescription(
                    description, *how.messages, view.message.text);
            }
        }
        destroyThroughClass(object);
    }
    return view;
}

tLibraryView readStatusThroughLibrary(std::span<const std::uint8_t> bytes, tNode& stream,
                                      const tLibraryRead& how) {
    tLibraryView view;
    nVELKAN100::tMemoryObjectReader reader(bytes.data(), bytes.size());
    tStatus2 status;
    status.readExternal(reader, view.status);
    if (view.status >= 0) {
        const tLabel label{stream.name, stream.index};
        compareWithStream(
            stream, how, view, [&](tNode& root) { appendStatus(root, label, status, how.walk); },
            [&] { return statusMatches(stream, label, status); });
        if (how.messages != nullptr) {
            view.message.made = true;
            view.message.status =
                nBRAXENFORMAT100::formatStatus(status, *how.messages, view.message.text);
        }
    }
    return view;
}

} // namespace nBRAXENINSPECT
