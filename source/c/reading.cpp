// Reading: the reader over the library's sequence reader, the statuses it gives, and what a
// caller reads of them (location, the walk of a generic description, the pairs of a
// conflicting one, a device's GUID).
#include <cstring>
#include <type_traits>

#include "_objects.h"
#include "braxen/descriptionCast.h"
#include "braxen/format/text.h"
#include "braxen/format/walker.h"
#include "braxen/tConflictingAttributesStatusDescription.h"
#include "braxen/tDeviceGUIDStatusDescription.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxen/tVariantAttributeData.h"

using namespace nBRAXENC;
using nBRAXENFORMAT100::tReadResult;
using nBRAXENFORMAT100::tVectorId;
using nBRAXENFORMAT100::tVisit;
using nBRAXENFORMAT100::tVisitKind;

namespace nBRAXENC {

// Drops everything collected from the current status and clears both flags, so the next request
// collects again. Pointers handed out earlier by braxen_status_elements or braxen_status_pairs no
// longer hold after this. The status pointer and the offset are left alone.
void tStatusObject::reset() noexcept {
    walked = false;
    paired = false;
    elements.clear();
    pairs.clear();
    guids.clear();
    texts.clear();
    textBytes.clear();
}

} // namespace nBRAXENC

namespace {

// The reader: made, then opened by `open`, then published with its status handle.
template <class Open> std::int32_t openReader(braxen_reader** out, Open open) noexcept {
    // Checked before anything is made, so a null out pointer costs no cleanup and opens nothing.
    if (out == nullptr) {
        return BRAXEN_E_NULL;
    }
    tReaderObject* reader = makeObject<tReaderObject>();
    if (reader == nullptr) {
        return BRAXEN_E_OUT_OF_MEMORY;
    }
    // Set before the view gets a handle: this flag is what makes braxen_status_free refuse the
    // reader's own status with BRAXEN_E_NOT_OWNER.
    reader->view.borrowed = true;
    std::int32_t status = open(reader->reader);
    if (status == 0) {
        status = publishHandle(tKind::kStatus, &reader->view, reader->viewHandle);
    }
    // One exit for a source that did not open and for a view handle that could not be published.
    // The reader has no handle of its own yet, so it is destroyed directly, and the caller's
    // pointer is not written.
    if (status != 0) {
        destroyObject(reader);
        return status;
    }
    return publish(reader, out);
}

// A status that holds one, and every out parameter given: the reader's view answers
// BRAXEN_E_NO_STATUS between items.
template <class... Out>
std::int32_t lookUpStatus(braxen_status* handle, tStatusObject*& object,
                          const Out*... out) noexcept {
    const std::int32_t status = lookUp(handle, object);
    // The object may be looked at only after a successful lookup. This test also comes before the
    // out parameters, so a view between items answers BRAXEN_E_NO_STATUS even when an out pointer
    // is null as well.
    if (status == 0 && object->status == nullptr) {
        return BRAXEN_E_NO_STATUS;
    }
    return status != 0 ? status : outParameters(out...);
}

// An index into a store while the store may still move, one more than the index so that no
// mark is null.
const void* indexMark(std::size_t index) noexcept {
    // Index 0 becomes the mark 1 and index 4 the mark 5. A null pointer thus keeps its meaning of
    // no values. A mark is a number in a pointer's clothes and must never be read through.
    return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(index + 1));
}

std::size_t markedIndex(const void* mark) noexcept {
    return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(mark)) - 1;
}

// Appends UTF-16 text as UTF-8 to the status's text bytes (by the one rule of the formatting
// library: a lone surrogate is U+FFFD) and records it; the text's data marks its offset until
// fixTexts.
bool addText(tStatusObject& object, std::u16string_view units) noexcept {
    // The offset is taken before appending, since appending may move the bytes and would leave a
    // real pointer dangling. With "ab" and then "é", the texts get the marks 1 and 3 and the size
    // 2 each; fixTexts later turns them into data() + 0 and data() + 2.
    const std::size_t begin = object.textBytes.size();
    if (nBRAXENFORMAT100::appendUtf8(object.textBytes, units) != 0) {
        return false;
    }
    return object.texts.push_back(
        braxen_text{static_cast<const char*>(indexMark(begin)), object.textBytes.size() - begin});
}

// The texts' offsets become pointers, once the text bytes no longer move.
void fixTexts(tStatusObject& object) noexcept {
    // Runs exactly once per collection, after the last addText: a second pass would take real
    // pointers for marks.
    for (braxen_text& text : object.texts) {
        text.data = object.textBytes.data() + markedIndex(text.data);
    }
}

// Names how values are stored, not what they mean: the values of an element with an attribute ID
// (data types 8 and 9) come out as I32, while the element's data_type keeps the finer distinction.
// Wide strings become TEXT because addText converts them.
std::int32_t typeOfVector(tVectorId vector) noexcept {
    switch (vector) {
    case tVectorId::kI32:
        return BRAXEN_TYPE_I32;
    case tVectorId::kU32:
        return BRAXEN_TYPE_U32;
    case tVectorId::kU64:
        return BRAXEN_TYPE_U64;
    case tVectorId::kF64:
        return BRAXEN_TYPE_F64;
    case tVectorId::kGUID:
        return BRAXEN_TYPE_GUID;
    case tVectorId::kWideString:
        return BRAXEN_TYPE_TEXT;
    case tVectorId::kNone:
        break;
    }
    return BRAXEN_TYPE_NONE;
}

braxen_guid guidBytes(const _GUID& guid) noexcept {
    static_assert(sizeof(_GUID) == 16);
    braxen_guid bytes;
    // A plain copy of the memory keeps the byte order that braxen_guid promises on a little-endian
    // machine; no field is swapped.
    std::memcpy(bytes.bytes, &guid, sizeof bytes.bytes);
    return bytes;
}

// One visit as an element; GUIDs and texts go into the status's stores, their values marked
// by the index of the first.
bool addElement(tStatusObject& object, const tVisit& visit) noexcept {
    // Zeroed first, so a leftover keeps usage and count 0, and elements of other vectors keep
    // has_attribute 0.
    braxen_element element{};
    // Indexed by the numeric value of tVisitKind, so the entries must stay in the order of its
    // enumerators.
    static constexpr std::int32_t kVisits[] = {BRAXEN_VISIT_ELEMENT, BRAXEN_VISIT_SHORT,
                                               BRAXEN_VISIT_UNKNOWN_DATA_TYPE,
                                               BRAXEN_VISIT_LEFTOVER};
    element.visit = kVisits[static_cast<std::size_t>(visit.kind)];
    element.value_type = typeOfVector(visit.vector);
    if (visit.kind == tVisitKind::kLeftover) {
        // A leftover belongs to no control element, so its data type can only come from the vector
        // that holds it.
        element.data_type = element.value_type;
    } else {
        element.usage = visit.element.usageType;
        element.data_type = visit.element.dataType;
        element.count = visit.element.count;
    }
    switch (visit.vector) {
    case tVectorId::kI32: {
        // The count is taken from this span and not from visit.taken, because a leading attribute
        // ID is reported in its own field and is not one of the values.
        const auto values = visit.enumValues();
        element.has_attribute = visit.hasAttribute() ? 1 : 0;
        element.attribute = visit.attributeID();
        element.values = values.data();
        element.value_count = values.size();
        break;
    }
    case tVectorId::kU32:
        // Numbers are not copied into the status's stores: the element keeps the pointer the visit
        // gives. It is final at once and needs no fixing in walk, unlike those of GUIDs and texts.
        element.values = visit.u32().data();
        element.value_count = visit.taken;
        break;
    case tVectorId::kU64:
        element.values = visit.u64().data();
        element.value_count = visit.taken;
        break;
    case tVectorId::kF64:
        element.values = visit.f64().data();
        element.value_count = visit.taken;
        break;
    case tVectorId::kGUID:
        // The mark is the store's size before this element's GUIDs go in, which is the index of
        // its first one. If three GUIDs are stored already, the mark is 4 and walk resolves it to
        // data() + 3.
        element.values = indexMark(object.guids.size());
        element.value_count = visit.taken;
        for (const nVELKAN100::tGUID& guid : visit.guids()) {
            if (!object.guids.push_back(guidBytes(guid.getValue()))) {
                return false;
            }
        }
        break;
    case tVectorId::kWideString:
        // Counts entries in texts, not bytes: values will point to an array of braxen_text, and
        // each of those points into textBytes by its own mark.
        element.values = indexMark(object.texts.size());
        element.value_count = visit.taken;
        for (const nSTL::wstring& text : visit.wideStrings()) {
            if (!addText(object, text.view())) {
                return false;
            }
        }
        break;
    case tVectorId::kNone:
        break;
    }
    // Also removes the mark of a GUID or text element that stored nothing, which would otherwise
    // resolve to a place past its data.
    if (element.value_count == 0) {
        element.values = nullptr;
    }
    return object.elements.push_back(element);
}

// Collects in two passes: the first fills the stores while they may still grow and move, the
// second turns marks into pointers once they are final. Nothing may be appended to guids, texts or
// textBytes after that.
std::int32_t walk(tStatusObject& object) noexcept {
    const nDRAVIK100::iStatus2Description* description = object.status->getDescription();
    const auto* generic =
        nBRAXEN100::descriptionCast<nBRAXEN100::tGenericStatusDescription>(description);
    // Tested before the reset, so asking for elements of a description of another kind leaves
    // pairs collected earlier, and the pointers to them, intact.
    if (generic == nullptr) {
        return BRAXEN_E_WRONG_DESCRIPTION;
    }
    object.reset();
    nBRAXENFORMAT100::tWalker walker(*generic);
    tVisit visit;
    while (walker.next(visit)) {
        if (!addElement(object, visit)) {
            // A half-filled walk is thrown away, since its marks were never resolved. The walked
            // flag stays false, so a later call tries again from the start.
            object.reset();
            return BRAXEN_E_OUT_OF_MEMORY;
        }
    }
    fixTexts(object);
    for (braxen_element& element : object.elements) {
        // The type must be tested too: only GUID and TEXT elements carry marks, and treating a
        // number array's real pointer as one would give a wild address.
        if (element.values != nullptr && element.value_type == BRAXEN_TYPE_GUID) {
            element.values = object.guids.data() + markedIndex(element.values);
        } else if (element.values != nullptr && element.value_type == BRAXEN_TYPE_TEXT) {
            element.values = object.texts.data() + markedIndex(element.values);
        }
    }
    // A flag rather than a test for emptiness, so a description without elements is not walked
    // again on each call.
    object.walked = true;
    return 0;
}

// The pair's value, if it is a tVariantAttributeData<T>: true when it was one.
template <class T>
bool pairValue(tStatusObject& object, const nBRAXEN100::iVariantData& value, braxen_pair& pair,
               bool& failed) noexcept {
    // The cast compares class IDs and gives null for another type, which lets collectPairs try one
    // type after the other.
    const auto* typed = static_cast<const nBRAXEN100::tVariantAttributeData<T>*>(
        value.___CPPKRLDynamicCast(&nBRAXEN100::tVariantAttributeData<T>::___classID));
    if (typed == nullptr) {
        return false;
    }
    if constexpr (std::is_same_v<T, nSTL::wstring>) {
        // The local string keeps the characters alive while addText reads its view. Running out of
        // memory is told through `failed`, while the function still returns true, because the type
        // did match and no other needs trying.
        const nSTL::wstring text = typed->getValue();
        failed = text.failed() || !addText(object, text.view());
        pair.value_type = BRAXEN_TYPE_TEXT;
        // Only the index of the text just added is kept; the size stays 0 until collectPairs
        // copies the whole finished entry over it.
        pair.text.data = static_cast<const char*>(indexMark(object.texts.size() - 1));
    } else if constexpr (std::is_same_v<T, double>) {
        pair.value_type = BRAXEN_TYPE_F64;
        pair.f = typed->getValue();
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        pair.value_type = BRAXEN_TYPE_I32;
        pair.i = typed->getValue();
    } else {
        pair.value_type = std::is_same_v<T, std::uint32_t> ? BRAXEN_TYPE_U32 : BRAXEN_TYPE_U64;
        pair.u = typed->getValue();
    }
    return true;
}

std::int32_t collectPairs(tStatusObject& object) noexcept {
    const nDRAVIK100::iStatus2Description* description = object.status->getDescription();
    using tConflicting = nBRAXEN100::tConflictingAttributesStatusDescription;
    const auto* conflicting = nBRAXEN100::descriptionCast<tConflicting>(description);
    if (conflicting == nullptr) {
        return BRAXEN_E_WRONG_DESCRIPTION;
    }
    object.reset();
    for (const auto& [attribute, value] : conflicting->getAttributeData()) {
        braxen_pair pair{};
        pair.attribute = attribute;
        // Needed although the pair is zeroed: 0 is BRAXEN_TYPE_I32, so a pair without a value
        // would otherwise read as the integer 0. A value of none of the five types tried below
        // keeps this type as well.
        pair.value_type = BRAXEN_TYPE_NONE;
        bool failed = false;
        if (value != nullptr) {
            (void)(pairValue<std::int32_t>(object, *value, pair, failed) ||
                   pairValue<std::uint32_t>(object, *value, pair, failed) ||
                   pairValue<std::uint64_t>(object, *value, pair, failed) ||
                   pairValue<double>(object, *value, pair, failed) ||
                   pairValue<nSTL::wstring>(object, *value, pair, failed));
        }
        if (failed || !object.pairs.push_back(pair)) {
            object.reset();
            return BRAXEN_E_OUT_OF_MEMORY;
        }
    }
    // Must come before the loop below, which copies each text entry by value: copied earlier, a
    // pair would keep the mark in place of the pointer.
    fixTexts(object);
    for (braxen_pair& pair : object.pairs) {
        if (pair.value_type == BRAXEN_TYPE_TEXT) {
            pair.text = object.texts[markedIndex(pair.text.data)];
        }
    }
    object.paired = true;
    return 0;
}

} // namespace

extern "C" {

int32_t braxen_reader_open_memory(const void* bytes, size_t size, braxen_reader** reader) {
    // Null with size 0 is accepted as an empty input; the lambda then passes a non-null pointer in
    // its place.
    if (bytes == nullptr && size != 0) {
        return BRAXEN_E_NULL;
    }
    return openReader(reader, [&](nBRAXENFORMAT100::tStatusReader& sequence) {
        return sequence.openMemory(bytes != nullptr ? bytes : "", size);
    });
}

int32_t braxen_reader_open_path(const char* path, size_t path_size, braxen_reader** reader) {
    if (path == nullptr) {
        return BRAXEN_E_NULL;
    }
    // The C string only has to last through this call: openReader runs the lambda, which refers to
    // it, before it returns.
    nSTL::string terminated;
    const std::int32_t status = terminatedCopy(path, path_size, terminated);
    if (status != 0) {
        return status;
    }
    return openReader(reader, [&](nBRAXENFORMAT100::tStatusReader& sequence) {
        return sequence.openPath(terminated.c_str());
    });
}

int32_t braxen_reader_open_descriptor(int descriptor, braxen_reader** reader) {
    if (descriptor < 0) {
        return BRAXEN_E_BAD_ARGUMENT;
    }
    return openReader(reader, [&](nBRAXENFORMAT100::tStatusReader& sequence) {
        return sequence.openDescriptor(descriptor);
    });
}

int32_t braxen_reader_free(braxen_reader* handle) {
    return freeObject<tReaderObject>(handle);
}

int32_t braxen_reader_next(braxen_reader* handle, int32_t* result) {
    tReaderObject* reader = nullptr;
    const std::int32_t status = lookUp(handle, reader, result);
    if (status != 0) {
        return status;
    }
    // Comes before the read, because collected elements can point into the status that next() is
    // about to replace.
    reader->view.reset();
    const tReadResult read = reader->reader.next();
    *result = static_cast<std::int32_t>(read);
    const bool item = read == tReadResult::kItem;
    // A null status here is what lookUpStatus turns into BRAXEN_E_NO_STATUS. The view's handle
    // itself stays the same from item to item.
    reader->view.status = item ? &reader->reader.status() : nullptr;
    reader->view.offset = item ? reader->reader.offset() : 0;
    switch (read) {
    case tReadResult::kItem:
    case tReadResult::kEnd:
    case tReadResult::kIncomplete:
        return 0;
    default:
        return cCode(reader->reader.error());
    }
}

int32_t braxen_reader_position(braxen_reader* handle, uint64_t* offset, uint64_t* size) {
    tReaderObject* reader = nullptr;
    const std::int32_t status = lookUp(handle, reader);
    if (status != 0) {
        return status;
    }
    // Either pointer may be null when the caller wants just one of the two values, but not both.
    if (offset == nullptr && size == nullptr) {
        return BRAXEN_E_NULL;
    }
    if (offset != nullptr) {
        *offset = reader->reader.offset();
    }
    if (size != nullptr) {
        *size = reader->reader.size();
    }
    return 0;
}

int32_t braxen_reader_status(braxen_reader* handle, braxen_status** out) {
    tReaderObject* reader = nullptr;
    const std::int32_t status = lookUp(handle, reader, out);
    if (status != 0) {
        return status;
    }
    *out = static_cast<braxen_status*>(reader->viewHandle);
    return 0;
}

int32_t braxen_status_get_info(braxen_status* handle, braxen_status_info* info) {
    tStatusObject* object = nullptr;
    const std::int32_t status = lookUpStatus(handle, object, info);
    if (status != 0) {
        return status;
    }
    const nDRAVIK100::tStatus2& read = *object->status;
    braxen_status_info result{};
    result.code = read.getCode();
    result.has_location = read.hasImplementationObject() ? 1 : 0;
    result.line = read.getLine();
    result.description = descriptionKind(read.getDescription());
    result.description_valid = descriptionValid(read.getDescription()) ? 1 : 0;
    result.offset = object->offset;
    // Points to the status's own characters without copying them. Both strings are measured
    // whether or not there is a location, so the getters have to give terminated text in either
    // case.
    result.component = {read.getComponent(), std::strlen(read.getComponent())};
    result.file = {read.getFile(), std::strlen(read.getFile())};
    *info = result;
    return 0;
}

int32_t braxen_status_copy(braxen_status* handle, braxen_status** copy) {
    tStatusObject* object = nullptr;
    std::int32_t status = lookUpStatus(handle, object, copy);
    if (status != 0) {
        return status;
    }
    tStatusObject* made = makeObject<tStatusObject>();
    if (made == nullptr) {
        return BRAXEN_E_OUT_OF_MEMORY;
    }
    // The copy's description is asked for only once it is made.
    status = made->own._assign(*object->status);
    // Looks at both descriptions besides the assignment's code, so the outcome of copying the
    // description counts too.
    status = copyOutcome(status, object->status->getDescription(), made->own.getDescription());
    if (status != 0) {
        destroyObject(made);
        return status;
    }
    // Pointing at its own member lets the other functions treat an owned status and a reader's
    // view alike. Collected elements and pairs are not taken over, since they point into the
    // source's stores; the copy collects its own when asked.
    made->status = &made->own;
    made->offset = object->offset;
    return publish(made, copy);
}

int32_t braxen_status_free(braxen_status* handle) {
    return freeObject<tStatusObject>(
        handle,
        [](const tStatusObject& object) { return object.borrowed ? BRAXEN_E_NOT_OWNER : 0; },
        destroyObject<tStatusObject>);
}

int32_t braxen_status_elements(braxen_status* handle, const braxen_element** elements,
                               size_t* count) {
    tStatusObject* object = nullptr;
    std::int32_t status = lookUpStatus(handle, object, elements, count);
    if (status != 0) {
        return status;
    }
    // The walk runs on the first call only. Later calls give the same array, so pointers from
    // earlier calls stay good until the status is reset or freed.
    if (!object->walked && (status = walk(*object)) != 0) {
        return status;
    }
    *elements = object->elements.data();
    *count = object->elements.size();
    return 0;
}

int32_t braxen_status_pairs(braxen_status* handle, const braxen_pair** pairs, size_t* count) {
    tStatusObject* object = nullptr;
    std::int32_t status = lookUpStatus(handle, object, pairs, count);
    if (status != 0) {
        return status;
    }
    // A description is of one kind, so pairs and elements are never both collected for the same
    // status, and the two can share the text stores.
    if (!object->paired && (status = collectPairs(*object)) != 0) {
        return status;
    }
    *pairs = object->pairs.data();
    *count = object->pairs.size();
    return 0;
}

int32_t braxen_status_device(braxen_status* handle, braxen_guid* device) {
    tStatusObject* object = nullptr;
    const std::int32_t status = lookUpStatus(handle, object, device);
    if (status != 0) {
        return status;
    }
    using tDevice = nBRAXEN100::tDeviceGUIDStatusDescription;
    const nDRAVIK100::iStatus2Description* description = object->status->getDescription();
    const auto* typed = nBRAXEN100::descriptionCast<tDevice>(description);
    // Nothing is cached here: the GUID is copied straight into the caller's memory, which stays
    // untouched when the kind is wrong.
    if (typed == nullptr) {
        return BRAXEN_E_WRONG_DESCRIPTION;
    }
    *device = guidBytes(typed->getGUID().getValue());
    return 0;
}

} // extern "C"
