#include "braxen/tVariantAttributeData.h"

#include <utility>

#include "_classMachinery.h"

namespace nBRAXEN100 {

using nVELKAN100::iCloneable;
using nVELKAN100::iObjectReader;
using nVELKAN100::iObjectWriter;

namespace {

// What differs between the five types: the tag and the writer and reader operations.
template <class T> struct tValueKind;

template <> struct tValueKind<std::int32_t> {
    // initialize stores this tag and writeExternal puts it in the stream ahead of the value, so a
    // signed 5 is written as 0, then 5. Renumbering a tag changes what already written streams
    // say.
    static constexpr std::int32_t kTag = 0;
    static void write(iObjectWriter& writer, std::int32_t value, std::int32_t& status) {
        writer.writeI32(value, status);
    }
    static std::int32_t read(iObjectReader& reader, std::int32_t& status) {
        return reader.readI32(status);
    }
};

template <> struct tValueKind<std::uint32_t> {
    static constexpr std::int32_t kTag = 1;
    static void write(iObjectWriter& writer, std::uint32_t value, std::int32_t& status) {
        writer.writeU32(value, status);
    }
    static std::uint32_t read(iObjectReader& reader, std::int32_t& status) {
        return reader.readU32(status);
    }
};

template <> struct tValueKind<std::uint64_t> {
    static constexpr std::int32_t kTag = 2;
    static void write(iObjectWriter& writer, std::uint64_t value, std::int32_t& status) {
        writer.writeU64(value, status);
    }
    static std::uint64_t read(iObjectReader& reader, std::int32_t& status) {
        return reader.readU64(status);
    }
};

template <> struct tValueKind<double> {
    static constexpr std::int32_t kTag = 3;
    static void write(iObjectWriter& writer, double value, std::int32_t& status) {
        writer.writeF64(value, status);
    }
    static double read(iObjectReader& reader, std::int32_t& status) {
        return reader.readF64(status);
    }
};

template <> struct tValueKind<nSTL::wstring> {
    static constexpr std::int32_t kTag = 4;
    // Takes the text by reference, unlike the numeric kinds, so that writing makes no copy of it.
    static void write(iObjectWriter& writer, const nSTL::wstring& value, std::int32_t& status) {
        writer.writeWideString(value, status);
    }
    static nSTL::wstring read(iObjectReader& reader, std::int32_t& status) {
        return reader.readWideString(status);
    }
};

} // namespace

template <class T>
tVariantAttributeData<T>& tVariantAttributeData<T>::operator=(const tVariantAttributeData& other) {
    if (this != &other) {
        _value = other._value;
        _dataType = other._dataType;
        // An assignment operator written by hand does not assign the base class by itself, so the
        // tObject part needs this call.
        tObject::operator=(other);
    }
    return *this;
}

// Answers a copy, so a caller that gets a text can change it without touching the one held here.
template <class T> T tVariantAttributeData<T>::getValue() const {
    return _value;
}

template <class T> std::int32_t tVariantAttributeData<T>::getDataType() const {
    return _dataType;
}

// The tag comes from T and not from the caller, so after this call it always matches the value's
// type.
template <class T> void tVariantAttributeData<T>::initialize(T value) {
    _value = std::move(value);
    _dataType = tValueKind<T>::kTag;
}

// Answers 1 only if both tag and value agree; the tObject part takes no part. Doubles follow the
// built-in comparison: 0.0 equals -0.0, and an object holding a NaN does not equal even itself.
template <class T>
std::uint32_t tVariantAttributeData<T>::operator==(const tVariantAttributeData& other) const {
    return _dataType == other._dataType && _value == other._value ? 1 : 0;
}

template <class T> iCloneable* tVariantAttributeData<T>::clone(std::int32_t& status) const {
    tVariantAttributeData* copy = tClassAccess::cloneOf(*this, status);
    if constexpr (nSTL::tHasFailureRecord<T>) {
        // A text that could not be copied would leave a clone that silently lost its value.
        if (copy != nullptr && copy->_value.failed()) {
            mergeStatus(status, kStatusOutOfMemory);
            destroyWithLocalStatus(copy, status);
            return nullptr;
        }
    }
    return copy;
}

template <class T>
void tVariantAttributeData<T>::writeExternal(iObjectWriter& writer, std::int32_t& status) const {
    if (status < 0) {
        return;
    }
    writer.writeI32(_dataType, status);
    tValueKind<T>::write(writer, _value, status);
}

// Must read in the order writeExternal writes. Both members are assigned whatever the reads
// return, even if one of them fails, so the status has to be checked before the value is used.
template <class T>
void tVariantAttributeData<T>::readExternal(iObjectReader& reader, std::int32_t& status) {
    if (status < 0) {
        return;
    }
    _dataType = reader.readI32(status);
    _value = tValueKind<T>::read(reader, status);
}

// --- class identity --------------------------------------------------------------------------

template <class T>
void* tVariantAttributeData<T>::___classID = &tVariantAttributeData<T>::___classID;

// The status parameter is ignored, so asking for the class never changes the caller's status.
template <class T>
const nVELKAN100::tClass tVariantAttributeData<T>::staticGetClass(std::int32_t&) {
    return nVELKAN100::tClass(&___myClassImplementation);
}

template <class T>
const nVELKAN100::tClass tVariantAttributeData<T>::getClass(std::int32_t& status) const {
    return cachedClass(*this, ___myClassImplementation, status);
}

// castToOwnOrAlso handles this class and iVariantData; any other id is passed on to
// iCloneableExternalizable. The flag decides, not the pointer. The upcasts go step by step through
// iVariantData so that the compiler can adjust the address for each base.
template <class T>
const void* tVariantAttributeData<T>::___CPPKRLCast(const tVariantAttributeData* object,
                                                    nVELKAN100::tClassIdentity id) {
    bool matched;
    const void* answer = castToOwnOrAlso<tVariantAttributeData, iVariantData>(object, id, matched);
    return matched ? answer
                   : nVELKAN100::iCloneableExternalizable::___CPPKRLCast(
                         static_cast<const nVELKAN100::iCloneableExternalizable*>(
                             static_cast<const iVariantData*>(object)),
                         id);
}

template <class T>
void* tVariantAttributeData<T>::___CPPKRLCast(tVariantAttributeData* object,
                                              nVELKAN100::tClassIdentity id) {
    // The cast to a const pointer selects the const overload; without it this function would call
    // itself without end. Dropping const from the answer is legitimate because the object came in
    // as non-const.
    return const_cast<void*>(___CPPKRLCast(static_cast<const tVariantAttributeData*>(object), id));
}

template <class T>
void* tVariantAttributeData<T>::___CPPKRLDynamicCast(nVELKAN100::tClassIdentity id) {
    return ___CPPKRLCast(this, id);
}

template <class T>
const void* tVariantAttributeData<T>::___CPPKRLDynamicCast(nVELKAN100::tClassIdentity id) const {
    return ___CPPKRLCast(this, id);
}

template <class T> nVELKAN100::tObject& tVariantAttributeData<T>::___ORBGetTObject() {
    return *this;
}

// --- the five instantiations -----------------------------------------------------------------

template class tVariantAttributeData<std::int32_t>;
// The member definitions are in this source file, so a further value type needs both a tValueKind
// specialization and a line here.
template class tVariantAttributeData<std::uint32_t>;
template class tVariantAttributeData<std::uint64_t>;
template class tVariantAttributeData<double>;
template class tVariantAttributeData<nSTL::wstring>;

} // namespace nBRAXEN100
