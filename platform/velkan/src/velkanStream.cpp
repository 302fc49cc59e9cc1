// VELKAN's memory object writer and bounded memory object reader, and tGUID. The encoding
// is described in docs/object-stream.md.
#include "velkan/velkanStream.h"

#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "keel/keelStatus.h"

namespace nVELKAN100 {

namespace {

constexpr std::uint8_t kNullMarker = 0;
constexpr std::uint8_t kObjectMarker = 1;
constexpr std::size_t kMaxCount = std::numeric_limits<std::uint32_t>::max();

template <class U> std::array<std::uint8_t, sizeof(U)> toLittleEndian(U value) noexcept {
    std::array<std::uint8_t, sizeof(U)> bytes{};
    for (std::size_t i = 0; i < sizeof(U); ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return bytes;
}

template <class U> U fromLittleEndian(const std::uint8_t* bytes) noexcept {
    U value = 0;
    for (std::size_t i = 0; i < sizeof(U); ++i) {
        value = static_cast<U>(value | static_cast<U>(static_cast<U>(bytes[i]) << (8 * i)));
    }
    return value;
}

} // namespace

iObjectWriter::~iObjectWriter() = default;
iObjectReader::~iObjectReader() = default;

// --- writer ---------------------------------------------------------------------------------

tMemoryObjectWriter::~tMemoryObjectWriter() = default;

void tMemoryObjectWriter::put(const void* bytes, std::size_t count, std::int32_t& status) {
    if (status < 0) {
        return;
    }
    if (!_bytes.append(static_cast<const std::uint8_t*>(bytes), count)) {
        keelMergeStatus(status, kVelkanStatusOutOfMemory);
    }
}

void tMemoryObjectWriter::putCount(std::size_t count, std::int32_t& status) {
    if (count > kMaxCount) {
        keelMergeStatus(status, kVelkanStatusCountTooLarge);
    }
    writeU32(static_cast<std::uint32_t>(count), status);
}

void tMemoryObjectWriter::writeBool(bool value, std::int32_t& status) {
    writeU8(value ? 1 : 0, status);
}

void tMemoryObjectWriter::writeString(const nSTL::string& value, std::int32_t& status) {
    putCount(value.size(), status);
    put(value.data(), value.size(), status);
}

void tMemoryObjectWriter::writeWideString(const nSTL::wstring& value, std::int32_t& status) {
    putCount(value.size(), status);
    if (status < 0 || value.empty()) {
        return;
    }
    const std::size_t start = _bytes.size();
    if (!_bytes.resize(start + value.size() * 2)) {
        keelMergeStatus(status, kVelkanStatusOutOfMemory);
        return;
    }
    std::uint8_t* out = _bytes.data() + start;
    for (const char16_t unit : value) {
        const auto bytes = toLittleEndian(static_cast<std::uint16_t>(unit));
        *out++ = bytes[0];
        *out++ = bytes[1];
    }
}

void tMemoryObjectWriter::writeI8(std::int8_t value, std::int32_t& status) {
    writeU8(static_cast<std::uint8_t>(value), status);
}

void tMemoryObjectWriter::writeU8(std::uint8_t value, std::int32_t& status) {
    put(&value, 1, status);
}

void tMemoryObjectWriter::writeI16(std::int16_t value, std::int32_t& status) {
    writeU16(static_cast<std::uint16_t>(value), status);
}

void tMemoryObjectWriter::writeU16(std::uint16_t value, std::int32_t& status) {
    const auto bytes = toLittleEndian(value);
    put(bytes.data(), bytes.size(), status);
}

void tMemoryObjectWriter::writeI32(std::int32_t value, std::int32_t& status) {
    writeU32(static_cast<std::uint32_t>(value), status);
}

void tMemoryObjectWriter::writeU32(std::uint32_t value, std::int32_t& status) {
    const auto bytes = toLittleEndian(value);
    put(bytes.data(), bytes.size(), status);
}

void tMemoryObjectWriter::writeI64(std::int64_t value, std::int32_t& status) {
    writeU64(static_cast<std::uint64_t>(value), status);
}

void tMemoryObjectWriter::writeU64(std::uint64_t value, std::int32_t& status) {
    const auto bytes = toLittleEndian(value);
    put(bytes.data(), bytes.size(), status);
}

void tMemoryObjectWriter::writeF32(float value, std::int32_t& status) {
    writeU32(std::bit_cast<std::uint32_t>(value), status);
}

void tMemoryObjectWriter::writeF64(double value, std::int32_t& status) {
    writeU64(std::bit_cast<std::uint64_t>(value), status);
}

void tMemoryObjectWriter::writeObject(const iExternalizable* object, std::int32_t& status) {
    if (status < 0) {
        return;
    }
    if (object == nullptr) {
        writeU8(kNullMarker, status);
        return;
    }
    if (_depth >= tMemoryObjectReader::kMaxNesting) {
        keelMergeStatus(status, kVelkanStatusNestingTooDeep);
        return;
    }
    const tClass objectClass = static_cast<const tObject*>(object)->getClass(status);
    if (objectClass.isEmpty()) {
        keelMergeStatus(status, kVelkanStatusEmptyClass);
    }
    const char* name = objectClass.getName(status);
    const std::size_t nameLength = std::strlen(name);
    if (nameLength > tMemoryObjectReader::kMaxClassNameLength) {
        keelMergeStatus(status, kVelkanStatusNameTooLong);
    }
    writeU8(kObjectMarker, status);
    writeU32(static_cast<std::uint32_t>(nameLength), status);
    put(name, nameLength, status);
    // The body length is known only once the object has written itself.
    const std::size_t lengthAt = _bytes.size();
    writeU32(0, status);
    if (status < 0) {
        return;
    }
    const std::size_t bodyStart = _bytes.size();
    ++_depth;
    object->writeExternal(*this, status);
    --_depth;
    if (status < 0) {
        return;
    }
    const std::size_t bodyLength = _bytes.size() - bodyStart;
    if (bodyLength > kMaxCount) {
        keelMergeStatus(status, kVelkanStatusCountTooLarge);
        return;
    }
    const auto bytes = toLittleEndian(static_cast<std::uint32_t>(bodyLength));
    std::memcpy(_bytes.data() + lengthAt, bytes.data(), bytes.size());
}

// --- reader ---------------------------------------------------------------------------------

tMemoryObjectReader::tMemoryObjectReader(const std::uint8_t* bytes, std::size_t size) noexcept
    : _bytes(bytes), _size(bytes != nullptr ? size : 0), _limit(_size) {}

tMemoryObjectReader::~tMemoryObjectReader() = default;

bool tMemoryObjectReader::take(void* target, std::size_t count, std::int32_t& status) {
    if (status < 0) {
        return false;
    }
    if (count > remaining()) {
        keelMergeStatus(status, kVelkanStatusEndOfStream);
        return false;
    }
    if (count != 0) {
        std::memcpy(target, _bytes + _position, count);
        _position += count;
    }
    return true;
}

std::uint32_t tMemoryObjectReader::takeCount(std::size_t unitSize, std::int32_t& status) {
    const std::uint32_t count = readU32(status);
    if (status >= 0 && count > remaining() / unitSize) {
        keelMergeStatus(status, kVelkanStatusCountTooLarge);
    }
    return status < 0 ? 0 : count;
}

bool tMemoryObjectReader::readBool(std::int32_t& status) {
    const std::uint8_t value = readU8(status);
    if (value > 1) {
        keelMergeStatus(status, kVelkanStatusBadMarker);
        return false;
    }
    return value == 1;
}

nSTL::string tMemoryObjectReader::readString(std::int32_t& status) {
    const std::uint32_t count = takeCount(1, status);
    if (status < 0) {
        return {};
    }
    nSTL::string value;
    if (!value.resize(count)) {
        keelMergeStatus(status, kVelkanStatusOutOfMemory);
        return {};
    }
    take(value.data(), count, status);
    return value;
}

nSTL::wstring tMemoryObjectReader::readWideString(std::int32_t& status) {
    const std::uint32_t count = takeCount(2, status);
    if (status < 0) {
        return {};
    }
    nSTL::wstring value;
    if (!value.resize(count)) {
        keelMergeStatus(status, kVelkanStatusOutOfMemory);
        return {};
    }
    const std::uint8_t* in = _bytes + _position;
    for (std::uint32_t i = 0; i < count; ++i, in += 2) {
        value[i] = static_cast<char16_t>(fromLittleEndian<std::uint16_t>(in));
    }
    _position += std::size_t{count} * 2;
    return value;
}

std::int8_t tMemoryObjectReader::readI8(std::int32_t& status) {
    return static_cast<std::int8_t>(readU8(status));
}

std::uint8_t tMemoryObjectReader::readU8(std::int32_t& status) {
    std::uint8_t value = 0;
    take(&value, 1, status);
    return value;
}

std::int16_t tMemoryObjectReader::readI16(std::int32_t& status) {
    return static_cast<std::int16_t>(readU16(status));
}

std::uint16_t tMemoryObjectReader::readU16(std::int32_t& status) {
    std::uint8_t bytes[2];
    return take(bytes, sizeof bytes, status) ? fromLittleEndian<std::uint16_t>(bytes) : 0;
}

std::int32_t tMemoryObjectReader::readI32(std::int32_t& status) {
    return static_cast<std::int32_t>(readU32(status));
}

std::uint32_t tMemoryObjectReader::readU32(std::int32_t& status) {
    std::uint8_t bytes[4];
    return take(bytes, sizeof bytes, status) ? fromLittleEndian<std::uint32_t>(bytes) : 0;
}

std::int64_t tMemoryObjectReader::readI64(std::int32_t& status) {
    return static_cast<std::int64_t>(readU64(status));
}

std::uint64_t tMemoryObjectReader::readU64(std::int32_t& status) {
    std::uint8_t bytes[8];
    return take(bytes, sizeof bytes, status) ? fromLittleEndian<std::uint64_t>(bytes) : 0;
}

float tMemoryObjectReader::readF32(std::int32_t& status) {
    return std::bit_cast<float>(readU32(status));
}

double tMemoryObjectReader::readF64(std::int32_t& status) {
    return std::bit_cast<double>(readU64(status));
}

iExternalizable* tMemoryObjectReader::readObject(std::int32_t& status) {
    const std::uint8_t marker = readU8(status);
    if (status < 0 || marker == kNullMarker) {
        return nullptr;
    }
    if (marker != kObjectMarker) {
        keelMergeStatus(status, kVelkanStatusBadMarker);
        return nullptr;
    }
    if (_depth >= kMaxNesting) {
        keelMergeStatus(status, kVelkanStatusNestingTooDeep);
        return nullptr;
    }
    const std::uint32_t nameLength = readU32(status);
    if (status < 0) {
        return nullptr;
    }
    if (nameLength > kMaxClassNameLength) {
        keelMergeStatus(status, kVelkanStatusNameTooLong);
        return nullptr;
    }
    char name[kMaxClassNameLength + 1];
    if (!take(name, nameLength, status)) {
        return nullptr;
    }
    name[nameLength] = '\0';
    if (std::strlen(name) != nameLength) {
        // A NUL inside the name would make the lookup find a class of a shorter name.
        keelMergeStatus(status, kVelkanStatusUnknownClass);
        return nullptr;
    }
    const std::size_t bodyLength = takeCount(1, status);
    const tClass objectClass = tClass::forName(name, status);
    tObject* object = objectClass.newInstance(status);
    iExternalizable* externalizable = nullptr;
    if (status >= 0) {
        if (object != nullptr) {
            externalizable = static_cast<iExternalizable*>(
                object->___CPPKRLDynamicCast(&iExternalizable::___classID));
        }
        if (externalizable == nullptr) {
            keelMergeStatus(status, kVelkanStatusNotExternalizable);
        }
    }
    if (status >= 0) {
        // The object reads within its own frame.
        const std::size_t bodyEnd = _position + bodyLength;
        const std::size_t outerLimit = _limit;
        _limit = bodyEnd;
        ++_depth;
        externalizable->readExternal(*this, status);
        --_depth;
        _limit = outerLimit;
        if (status >= 0 && _position != bodyEnd) {
            keelMergeStatus(status, kVelkanStatusFrameMismatch);
        }
    }
    if (status < 0) {
        if (object != nullptr) {
            std::int32_t cleanUp = 0;
            objectClass.deleteInstance(object, cleanUp);
            keelMergeStatus(status, cleanUp);
        }
        return nullptr;
    }
    return externalizable;
}

// --- tGUID ----------------------------------------------------------------------------------

void* tGUID::___classID = &tGUID::___classID;

tGUID::tGUID() noexcept : _value{} {}

tGUID::tGUID(const _GUID& value) noexcept : _value(value) {}

tGUID::tGUID(const tGUID& other) noexcept
    : tObject(other), iExternalizable(other), _value(other._value) {}

tGUID& tGUID::operator=(const tGUID& other) noexcept {
    tObject::operator=(other);
    _value = other._value;
    return *this;
}

tGUID::~tGUID() = default;

void* tGUID::___CPPKRLDynamicCast(tClassIdentity id) {
    if (id == &tGUID::___classID) {
        return this;
    }
    return iExternalizable::___CPPKRLCast(static_cast<iExternalizable*>(this), id);
}

const void* tGUID::___CPPKRLDynamicCast(tClassIdentity id) const {
    return const_cast<tGUID*>(this)->___CPPKRLDynamicCast(id);
}

void tGUID::writeExternal(iObjectWriter& writer, std::int32_t& status) const {
    writer.writeU32(_value.Data1, status);
    writer.writeU16(_value.Data2, status);
    writer.writeU16(_value.Data3, status);
    for (const std::uint8_t byte : _value.Data4) {
        writer.writeU8(byte, status);
    }
}

void tGUID::readExternal(iObjectReader& reader, std::int32_t& status) {
    _GUID value;
    value.Data1 = reader.readU32(status);
    value.Data2 = reader.readU16(status);
    value.Data3 = reader.readU16(status);
    for (std::uint8_t& byte : value.Data4) {
        byte = reader.readU8(status);
    }
    // A GUID read only in part leaves the value as it was.
    if (status >= 0) {
        _value = value;
    }
}

bool operator==(const tGUID& a, const tGUID& b) noexcept {
    return std::memcmp(&a._value, &b._value, sizeof a._value) == 0;
}

} // namespace nVELKAN100
