#include "braxen/tConflictingAttributesStatusDescription.h"

#include "_classMachinery.h"
#include "_descriptionStreaming.h"
#include "braxen/tVariantAttributeData.h"

namespace nBRAXEN100 {

using nVELKAN100::iCloneable;
using nVELKAN100::iExternalizable;
using nVELKAN100::iObjectReader;
using nVELKAN100::iObjectWriter;

BRAXEN_DEFINE_CLASS_IDENTITY(tConflictingAttributesStatusDescription,
                             nDRAVIK100::iStatus2Description)

namespace {

// A stream's pair count is not trusted: the list grows as pairs arrive, each time by as many
// pairs as it holds (at least this many), never beyond the count.
constexpr std::size_t kReadGrowthStep = 64;

// The room a description's list gets at its first pair: conflicts seldom involve more than a
// handful of attributes, and growing from one pair by doubling would cost three allocations.
constexpr std::size_t kFirstRoom = 4;

template <class T> bool copyFailed(const T& copy) noexcept {
    if constexpr (nSTL::tHasFailureRecord<T>) {
        return copy.failed();
    } else {
        return false;
    }
}

// Binds an object whose cached class does not yet come from the registry to the registry's
// entry for its class name.
void bindToRegistry(const tObject& object, std::int32_t& status) {
    if (object.getTObjectClass(status).getRegistryWord() == 0) {
        object.setTObjectClass(registryClassOf(object.getClass(status), status), status);
    }
}

// A clone of one value for the copy step, or null with a negative status; a clone that is not
// a variant value is destroyed.
iVariantData* cloneValue(const iCloneable& source, std::int32_t& status) {
    iCloneable* clone = source.clone(status);
    if (clone != nullptr) {
        bindToRegistry(*clone, status);
    }
    return castOrDestroy<iVariantData>(clone, status);
}

// Both values cast to the instantiation T and equal by its comparison.
template <class T> bool valuesEqual(const iVariantData& a, const iVariantData& b) {
    using tValue = tVariantAttributeData<T>;
    const auto* x = static_cast<const tValue*>(a.___CPPKRLDynamicCast(&tValue::___classID));
    const auto* y = static_cast<const tValue*>(b.___CPPKRLDynamicCast(&tValue::___classID));
    return x != nullptr && y != nullptr && tClassAccess::equal(*x, *y) != 0;
}

bool pairsMatch(const std::pair<std::int32_t, iVariantData*>& a,
                const std::pair<std::int32_t, iVariantData*>& b) {
    if (a.first != b.first || a.second == nullptr || b.second == nullptr) {
        return false;
    }
    const std::int32_t tag = a.second->getDataType();
    if (tag != b.second->getDataType()) {
        return false;
    }
    switch (tag) {
    case 0:
        return valuesEqual<std::int32_t>(*a.second, *b.second);
    case 1:
        return valuesEqual<std::uint32_t>(*a.second, *b.second);
    case 2:
        return valuesEqual<std::uint64_t>(*a.second, *b.second);
    case 3:
        return valuesEqual<double>(*a.second, *b.second);
    case 4:
        return valuesEqual<nSTL::wstring>(*a.second, *b.second);
    default:
        return false;
    }
}

// The value of a pair whose flag says it has one, or null (then the status is negative); an
// object that is not a variant value is destroyed.
iVariantData* readValue(iObjectReader& reader, std::int32_t& status) {
    return castOrDestroy<iVariantData>(reader.readObject(status), status);
}

} // namespace

tConflictingAttributesStatusDescription::tConflictingAttributesStatusDescription() noexcept =
    default;

tConflictingAttributesStatusDescription::tConflictingAttributesStatusDescription(
    const tConflictingAttributesStatusDescription& other) noexcept
    : tObject(), iStatus2Description() {
    _copy(other);
}

tConflictingAttributesStatusDescription& tConflictingAttributesStatusDescription::operator=(
    const tConflictingAttributesStatusDescription& other) noexcept {
    _copy(other);
    return *this;
}

tConflictingAttributesStatusDescription::~tConflictingAttributesStatusDescription() {
    clear();
}

// --- set ------------------------------------------------------------------------------------

template <class T>
void tConflictingAttributesStatusDescription::_setValue(std::int32_t attributeID,
                                                        const T& value) noexcept {
    std::int32_t local = 0;
    tVariantAttributeData<T>* created = newInstanceOf<tVariantAttributeData<T>>(
        tClassAccess::classOf<tVariantAttributeData<T>>(local), local);
    if (local >= 0) {
        // A wide string that cannot be copied would leave the value empty without a word.
        T copy(value);
        if (copyFailed(copy)) {
            mergeStatus(local, kStatusOutOfMemory);
            destroyWithLocalStatus(created, local);
            created = nullptr;
        } else {
            created->initialize(std::move(copy));
            cachedClass(*created, tVariantAttributeData<T>::___myClassImplementation, local);
        }
    }
    if (local < 0) {
        BRAXEN_RAISE(_internalStatus, local);
    }
    _appendPair(attributeID, created, kFirstRoom);
}

void tConflictingAttributesStatusDescription::set(std::int32_t attributeID,
                                                  std::int32_t value) noexcept {
    _setValue(attributeID, value);
}

void tConflictingAttributesStatusDescription::set(std::int32_t attributeID,
                                                  std::uint32_t value) noexcept {
    _setValue(attributeID, value);
}

void tConflictingAttributesStatusDescription::set(std::int32_t attributeID,
                                                  std::uint64_t value) noexcept {
    _setValue(attributeID, value);
}

void tConflictingAttributesStatusDescription::set(std::int32_t attributeID, double value) noexcept {
    _setValue(attributeID, value);
}

void tConflictingAttributesStatusDescription::set(std::int32_t attributeID,
                                                  const nSTL::wstring& value) noexcept {
    _setValue(attributeID, value);
}

bool tConflictingAttributesStatusDescription::_appendPair(std::int32_t attributeID,
                                                          iVariantData* value,
                                                          std::size_t room) noexcept {
    const bool stored = _attributeData.reserve(room) &&
                        _attributeData.push_back(tAttributePair(attributeID, value));
    if (value != nullptr) {
        std::int32_t unreported = 0;
        if (stored) {
            // Fill the value's cached class now, while this description is its only user:
            // writeExternal, a const operation that may run on several threads at once, asks
            // every value for its class. Values made by set and clones bound to the registry
            // have theirs already.
            const tObject& object = *value;
            if (object.getTObjectClass(unreported).isEmpty()) {
                object.getClass(unreported);
            }
        } else {
            destroyWithLocalStatus(&value->___ORBGetTObject(), unreported);
        }
    }
    _checkInternalSTLStatus();
    return stored;
}

void tConflictingAttributesStatusDescription::_checkInternalSTLStatus() noexcept {
    BRAXEN_CHECK_CONTAINER(_internalStatus, _attributeData);
}

// --- clear, copy, clone ---------------------------------------------------------------------

void tConflictingAttributesStatusDescription::clear() noexcept {
    for (tAttributePair& pair : _attributeData) {
        if (pair.second != nullptr) {
            std::int32_t unreported = 0;
            destroyByClass(&pair.second->___ORBGetTObject(), unreported);
            pair.second = nullptr;
        }
    }
    _attributeData.clear();
    _internalStatus.clear();
}

void tConflictingAttributesStatusDescription::_copy(
    const tConflictingAttributesStatusDescription& source) noexcept {
    if (&source == this || source._internalStatus.getCode() < 0) {
        return;
    }
    tObject::operator=(source);
    clear();
    std::int32_t local = 0;
    const std::size_t count = source._attributeData.size();
    for (std::size_t i = 0; i < count; ++i) {
        const tAttributePair& pair = source._attributeData[i];
        iVariantData* copied = nullptr;
        if (local >= 0 && pair.second != nullptr) {
            const auto* cloneable = static_cast<const iCloneable*>(
                pair.second->___CPPKRLDynamicCast(&iCloneable::___classID));
            if (cloneable == nullptr) {
                mergeStatus(local, kStatusWrongClass);
            } else {
                copied = cloneValue(*cloneable, local);
            }
            // This value and every later one are missing from the copy: it is not valid.
            if (local < 0) {
                BRAXEN_RAISE(_internalStatus, local);
            }
        }
        _appendPair(pair.first, copied, count);
    }
    assignStatus(_internalStatus, source._internalStatus);
}

iCloneable* tConflictingAttributesStatusDescription::clone(std::int32_t& status) const {
    return tClassAccess::cloneOf<tConflictingAttributesStatusDescription>(
        status, [this](tConflictingAttributesStatusDescription& copy) { copy._copy(*this); });
}

std::uint32_t tConflictingAttributesStatusDescription::operator==(
    const tConflictingAttributesStatusDescription& other) const noexcept {
    if (_attributeData.size() != other._attributeData.size()) {
        return 0;
    }
    for (std::size_t i = 0; i < _attributeData.size(); ++i) {
        if (!pairsMatch(_attributeData[i], other._attributeData[i])) {
            return 0;
        }
    }
    return 1;
}

// --- streams --------------------------------------------------------------------------------

void tConflictingAttributesStatusDescription::writeExternal(iObjectWriter& writer,
                                                            std::int32_t& status) const {
    if (status < 0) {
        return;
    }
    writer.writeU32(static_cast<std::uint32_t>(_attributeData.size()), status);
    for (const tAttributePair& pair : _attributeData) {
        writer.writeI32(pair.first, status);
        writer.writeU32(pair.second != nullptr ? 1 : 0, status);
        if (pair.second != nullptr) {
            writer.writeObject(pair.second, status);
        }
    }
    _internalStatus.writeExternal(writer, status);
}

void tConflictingAttributesStatusDescription::readExternal(iObjectReader& reader,
                                                           std::int32_t& status) {
    if (status < 0) {
        return;
    }
    clear();
    const std::uint32_t count = reader.readU32(status);
    for (std::uint32_t i = 0; i < count && status >= 0; ++i) {
        const std::int32_t attributeID = reader.readI32(status);
        const std::uint32_t flag = reader.readU32(status);
        if (status < 0) {
            break;
        }
        iVariantData* value = flag == 1 ? readValue(reader, status) : nullptr;
        const std::size_t room = readAheadCapacity(_attributeData.size(), _attributeData.capacity(),
                                                   count - i, kReadGrowthStep);
        if (!_appendPair(attributeID, value, room)) {
            mergeStatus(status, kStatusOutOfMemory);
        }
    }
    _internalStatus.readExternal(reader, status);
}

} // namespace nBRAXEN100
