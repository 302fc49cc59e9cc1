#include "inspectorLibrary.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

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
tNode stringNode(tLabel label, const char* value) {
    tNode node = makeNode(tKind::kString, label);
    node.text = value != nullptr ? value : "";
    return node;
}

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

// One value vector of a description as the walk reads it: its size, the walk's read position,
// and how to make the node of its i-th value.
struct tSource {
    const char* name;
    std::size_t size;
    std::function<tNode(tLabel)> make; // the node of the value at the label's index
    std::size_t position = 0;
};

template <class Value> tSource sourceOf(const char* name, const nSTL::vector<Value>& values) {
    return {name, values.size(),
            [&values](tLabel label) { return valueNode(label, values[label.index]); }};
}

void addMismatch(tWalkStep& step, const std::string& text) {
    step.mismatch += step.mismatch.empty() ? text : "; " + text;
}

// Takes `wanted` values from the source, never beyond its end.
void take(tWalkStep& step, tSource& source, std::uint64_t wanted, bool firstIsAttribute) {
    step.vector = source.name;
    step.from = source.position;
    const std::uint64_t available = source.size - source.position;
    const std::uint64_t taken = std::min(wanted, available);
    for (std::uint64_t k = 0; k < taken; ++k) {
        tNode value = source.make({nullptr, source.position + k});
        if (firstIsAttribute && k == 0) {
            value.name = "attributeID";
        }
        step.values.push_back(std::move(value));
    }
    source.position += taken;
    if (taken < wanted) {
        addMismatch(
            step,
            "needs " + std::to_string(wanted) + " value" + (wanted == 1 ? "" : "s") + " of " +
                source.name + " from position " + std::to_string(step.from) + ", " +
                (available == 0 ? std::string("none is")
                                : std::to_string(available) + (available == 1 ? " is" : " are")) +
                " left");
    }
}

// Walks the control elements in order, one read position per value vector, each bounded by
// its vector's size, as a message formatter does (the data type table of the generic
// description); then reports the values that no element took.
void walkDescription(const tGenericStatusDescription& description,
                     const nSTL::vector<double>* doubles, tObjectInfo& info) {
    info.walked = true;
    info.walkOfFailed = description.isValid() == 0;
    tSource i32 = sourceOf("_i32Vector", description.getI32Vector());
    tSource u32 = sourceOf("_u32Vector", description.getU32Vector());
    tSource u64 = sourceOf("_u64Vector", description.getU64Vector());
    tSource guids = sourceOf("_guidVector", description.getGUIDVector());
    tSource texts = sourceOf("_wideStringVector", description.getWideStringVector());
    const nSTL::vector<double> none;
    tSource f64 = sourceOf("_f64Vector", doubles != nullptr ? *doubles : none);

    const nSTL::vector<_tUsageAndDataType>& elements = description.getUsageAndDataTypeVector();
    for (std::size_t k = 0; k < elements.size(); ++k) {
        const _tUsageAndDataType& element = elements[k];
        tWalkStep step;
        step.element = k;
        step.usage = static_cast<std::int32_t>(element.usageType);
        step.dataType = element.dataType;
        step.count = element.count;
        switch (element.dataType) {
        case kDataTypeNone:
            if (element.count != 0) {
                addMismatch(step, "data type -1 takes no values, but the count is " +
                                      std::to_string(element.count));
            }
            break;
        case kDataTypeI32:
            take(step, i32, element.count, false);
            break;
        case kDataTypeU32:
            take(step, u32, element.count, false);
            break;
        case kDataTypeF64:
            if (doubles == nullptr) {
                addMismatch(step, "data type 2 takes doubles, which only "
                                  "nBRAXEN100::tGenericStatusDescriptionWithF64 holds");
            } else {
                take(step, f64, element.count, false);
            }
            break;
        case kDataTypeGUID:
            take(step, guids, element.count, false);
            break;
        case kDataTypeWideString:
            take(step, texts, element.count, false);
            break;
        case kDataTypeU64:
            take(step, u64, element.count, false);
            break;
        case kDataTypeAttributeID:
            take(step, i32, element.count, false);
            break;
        case kDataTypeAttributeName:
            if (element.count != 1) {
                addMismatch(step, "data type 8 names one attribute, but the count is " +
                                      std::to_string(element.count));
            }
            take(step, i32, element.count, true);
            break;
        case kDataTypeEnumAttrValue:
            take(step, i32, std::uint64_t{element.count} + 1, true);
            break;
        default:
            addMismatch(step, "unknown data type " + std::to_string(element.dataType) +
                                  ": no vector to take its values from");
            break;
        }
        info.walk.push_back(std::move(step));
    }
    for (tSource* source : {&i32, &u32, &u64, &guids, &texts, &f64}) {
        if (source->position < source->size) {
            tWalkStep step;
            step.element = tWalkStep::kLeftover;
            const std::size_t left = source->size - source->position;
            take(step, *source, left, false);
            step.mismatch = std::to_string(left) + (left == 1 ? " value" : " values") + " of " +
                            source->name + " from position " + std::to_string(step.from) +
                            " taken by no control element";
            info.walk.push_back(std::move(step));
        }
    }
}

// --- the library's tree ----------------------------------------------------------------------

void appendObject(tNode& parent, tLabel label, const tObject* object, bool walk);

void appendStatus(tNode& parent, tLabel label, const tStatus2& status, bool walk) {
    tNode node = makeNode(tKind::kRecord, label);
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

void genericFields(tNode& node, const tGenericStatusDescription& description) {
    appendVector(node, "_i32Vector", description.getI32Vector());
    appendVector(node, "_u32Vector", description.getU32Vector());
    appendVector(node, "_u64Vector", description.getU64Vector());
    appendVector(node, "_guidVector", description.getGUIDVector());
    appendVector(node, "_wideStringVector", description.getWideStringVector());
    appendVector(node, "_usageAndDataTypeVector", description.getUsageAndDataTypeVector());
}

template <class T> const T* castTo(const tObject& object) {
    return static_cast<const T*>(object.___CPPKRLDynamicCast(&T::___classID));
}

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
            genericFields(node, *description);
            appendStatus(node, {"_internalStatus"}, tGenericInternals::statusOf(*description),
                         walk);
            if (walk) {
                walkDescription(*description, nullptr, *node.object);
            }
        }
        break;
    case tClassId::kGenericWithF64:
        if (const auto* description = castTo<tGenericStatusDescriptionWithF64>(*object)) {
            appendVector(node, "_f64Vector", description->getF64Vector());
            genericFields(node, *description);
            appendStatus(node, {"_internalStatus"}, tGenericInternals::statusOf(*description),
                         walk);
            if (walk) {
                walkDescription(*description, &description->getF64Vector(), *node.object);
            }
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

void destroyThroughClass(tObject* object) {
    std::int32_t status = 0;
    const nVELKAN100::tClass objectClass = object->getClass(status);
    objectClass.deleteInstance(object, status);
}

// --- comparison ------------------------------------------------------------------------------

std::string describe(const tNode& node) {
    if (node.kind == tKind::kRecord) {
        return std::to_string(node.children.size()) + " fields";
    }
    if (node.kind == tKind::kRaw) {
        return std::to_string(node.text.size()) + " raw bytes";
    }
    return valueText(node);
}

bool sameLabel(const tNode& a, const tNode& b) {
    if (a.name == nullptr || b.name == nullptr) {
        return a.name == b.name && a.index == b.index;
    }
    return std::strcmp(a.name, b.name) == 0;
}

bool sameValue(const tNode& a, const tNode& b) {
    if (a.kind != b.kind || a.a != b.a || a.b != b.b || a.text != b.text) {
        return false;
    }
    return a.kind != tKind::kObject || a.object->className == b.object->className;
}

std::string differenceAt(const tNode& stream, const tNode& library, const std::string& path) {
    const std::string here = path.empty() ? labelText(stream) : path + " > " + labelText(stream);
    if (!sameLabel(stream, library) || !sameValue(stream, library)) {
        return "at " + here + " the stream holds " + describe(stream) + ", the library " +
               describe(library);
    }
    const std::size_t common = std::min(stream.children.size(), library.children.size());
    for (std::size_t i = 0; i < common; ++i) {
        std::string difference = differenceAt(stream.children[i], library.children[i], here);
        if (!difference.empty()) {
            return difference;
        }
    }
    if (stream.children.size() != library.children.size()) {
        return "in " + here + " the stream holds " + std::to_string(stream.children.size()) +
               " items, the library " + std::to_string(library.children.size());
    }
    return {};
}

} // namespace

tLibraryView readObjectThroughLibrary(std::span<const std::uint8_t> frame, tLabel label,
                                      bool walk) {
    tLibraryView view;
    nVELKAN100::tMemoryObjectReader reader(frame.data(), frame.size());
    nVELKAN100::iExternalizable* object = reader.readObject(view.status);
    if (object != nullptr) {
        if (view.status >= 0) {
            view.read = true;
            tNode root;
            appendObject(root, label, object, walk);
            view.tree = std::move(root.children.front());
        }
        destroyThroughClass(object);
    }
    return view;
}

tLibraryView readStatusThroughLibrary(std::span<const std::uint8_t> bytes, tLabel label,
                                      bool walk) {
    tLibraryView view;
    nVELKAN100::tMemoryObjectReader reader(bytes.data(), bytes.size());
    tStatus2 status;
    status.readExternal(reader, view.status);
    if (view.status >= 0) {
        view.read = true;
        tNode root;
        appendStatus(root, label, status, walk);
        view.tree = std::move(root.children.front());
    }
    return view;
}

std::string firstDifference(const tNode& stream, const tNode& library) {
    return differenceAt(stream, library, {});
}

void transferWalks(tNode& stream, tNode& library) {
    if (stream.kind != library.kind) {
        return;
    }
    if (stream.kind == tKind::kObject) {
        if (stream.object->className != library.object->className) {
            return;
        }
        stream.object->walked = library.object->walked;
        stream.object->walkOfFailed = library.object->walkOfFailed;
        stream.object->walk = std::move(library.object->walk);
    }
    const std::size_t common = std::min(stream.children.size(), library.children.size());
    for (std::size_t i = 0; i < common; ++i) {
        transferWalks(stream.children[i], library.children[i]);
    }
}

} // namespace nBRAXENINSPECT
