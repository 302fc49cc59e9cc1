// VELKAN's memory object writer and bounded memory object reader, and tGUID. The encoding
// is described in docs/object-stream.md.
#include "velkan/velkanStream.h"

#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "_velkanRegistry.h"
#include "keel/keelStatus.h"

namespace nVELKAN100 {

namespace {

// An object in the stream starts with one of these marker bytes. kNullMarker stands alone; after
// kObjectMarker come the name length (4 bytes), the class name, the body length (4 bytes) and the
// body. With a 5-byte name the body begins 1 + 4 + 5 + 4 = 14 bytes after the marker's place.
constexpr std::uint8_t kNullMarker = 0;
constexpr std::uint8_t kObjectMarker = 1;
// Counts and lengths take four bytes in the stream, so a larger size_t has to be refused before it
// is narrowed.
constexpr std::size_t kMaxCount = std::numeric_limits<std::uint32_t>::max();

// On a little-endian machine the stream order is the memory order: one copy.
template <class U> std::array<std::uint8_t, sizeof(U)> toLittleEndian(U value) noexcept {
    std::array<std::uint8_t, sizeof(U)> bytes{};
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes.data(), &value, sizeof(U));
    } else {
        // Shifting takes the low byte first whatever the machine's order: 0x1234 as a 16-bit value
        // gives 0x34, 0x12.
        for (std::size_t i = 0; i < sizeof(U); ++i) {
            bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    }
    return bytes;
}

// The inverse of toLittleEndian. The caller guarantees sizeof(U) readable bytes; they need no
// alignment, as they are copied or read singly.
template <class U> U fromLittleEndian(const std::uint8_t* bytes) noexcept {
    U value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, bytes, sizeof(U));
    } else {
        for (std::size_t i = 0; i < sizeof(U); ++i) {
            // The byte is widened to U before the shift: for a 64-bit value the last byte moves by
            // 56 bits, which an int could not hold.
            value = static_cast<U>(value | static_cast<U>(static_cast<U>(bytes[i]) << (8 * i)));
        }
    }
    return value;
}

// The writer's append. The writes of fixed-size values call this rather than put(), which
// as a member of an exported class may be interposed and so is never inlined: here the byte
// count is a constant and the copy into room already there a plain store.
inline void appendBytes(nSTL::vector<std::uint8_t>& target, const void* bytes, std::size_t count,
                        std::int32_t& status) noexcept {
    // An earlier error turns every later append into a no-op, so callers can chain writes and test
    // the status once at the end.
    if (status < 0) {
        return;
    }
    if (!target.append(static_cast<const std::uint8_t*>(bytes), count)) {
        keelMergeStatus(status, kVelkanStatusOutOfMemory);
    }
}

template <class U>
inline void appendValue(nSTL::vector<std::uint8_t>& target, U value,
                        std::int32_t& status) noexcept {
    // Dispatching on U fixes the width in the stream: the type the caller casts to decides how
    // many bytes are written.
    const auto bytes = toLittleEndian(value);
    appendBytes(target, bytes.data(), bytes.size(), status);
}

// The reader's take, on the reader's position within its limit; the fixed-size reads call
// it for the reason appendBytes gives.
inline bool takeBytes(const std::uint8_t* bytes, std::size_t& position, std::size_t limit,
                      void* target, std::size_t count, std::int32_t& status) noexcept {
    // After an error nothing is read and the position stays, so a chain of reads stops where the
    // first one failed.
    if (status < 0) {
        return false;
    }
    // The position never passes the limit, so the subtraction cannot wrap, whereas position +
    // count could for a huge count. At position 6 with limit 8, a request for 4 bytes fails as 4 >
    // 2 and leaves the position at 6.
    if (count > limit - position) {
        keelMergeStatus(status, kVelkanStatusEndOfStream);
        return false;
    }
    // An empty stream may have a null pointer, which memcpy must not receive even for zero bytes.
    if (count != 0) {
        std::memcpy(target, bytes + position, count);
        position += count;
    }
    return true;
}

// A little-endian value, or 0 when it cannot be read.
template <class U>
inline U takeValue(const std::uint8_t* bytes, std::size_t& position, std::size_t limit,
                   std::int32_t& status) noexcept {
    // Left uninitialised on purpose of the order below: it is decoded only after takeBytes has
    // filled it completely.
    std::uint8_t value[sizeof(U)];
    return takeBytes(bytes, position, limit, value, sizeof value, status)
               ? fromLittleEndian<U>(value)
               : 0;
}

} // namespace

iObjectWriter::~iObjectWriter() = default;
iObjectReader::~iObjectReader() = default;

// --- writer ---------------------------------------------------------------------------------

tMemoryObjectWriter::~tMemoryObjectWriter() = default;

void tMemoryObjectWriter::put(const void* bytes, std::size_t count, std::int32_t& status) {
    appendBytes(_bytes, bytes, count, status);
}

// Makes room for count further bytes beyond those already written; it adds none itself.
void tMemoryObjectWriter::reserve(std::size_t count, std::int32_t& status) {
    if (status < 0) {
        return;
    }
    // The first test keeps the sum in the second from wrapping round to a small number that would
    // be reserved successfully.
    if (count > _bytes.max_size() - _bytes.size() || !_bytes.reserve(_bytes.size() + count)) {
        keelMergeStatus(status, kVelkanStatusOutOfMemory);
    }
}

void tMemoryObjectWriter::putCount(std::size_t count, std::int32_t& status) {
    // The error set here makes the append below do nothing, so the truncated value of the cast
    // does not get into the stream.
    if (count > kMaxCount) {
        keelMergeStatus(status, kVelkanStatusCountTooLarge);
    }
    appendValue(_bytes, static_cast<std::uint32_t>(count), status);
}

void tMemoryObjectWriter::writeBool(bool value, std::int32_t& status) {
    // Exactly 0 or 1 is written, as readBool rejects any other byte.
    appendValue(_bytes, static_cast<std::uint8_t>(value ? 1 : 0), status);
}

// The byte count goes first and no terminator follows, so NUL bytes inside the text survive. If
// the count fails, put sees the error and writes nothing.
void tMemoryObjectWriter::writeString(const nSTL::string& value, std::int32_t& status) {
    putCount(value.size(), status);
    put(value.data(), value.size(), status);
}

// The count is in 16-bit units, not bytes: a text of 3 units is stored as the count 3 and 6 bytes.
// readWideString relies on the same unit.
void tMemoryObjectWriter::writeWideString(const nSTL::wstring& value, std::int32_t& status) {
    putCount(value.size(), status);
    if (status < 0 || value.empty()) {
        return;
    }
    if constexpr (std::endian::native == std::endian::little) {
        // The units are in stream order already.
        put(value.data(), value.size() * 2, status);
    } else {
        // The start is kept as an offset, and the pointer is formed only after the resize, which
        // may move the storage.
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
}

// Signed values go through the unsigned type of their width, which keeps the bits: -2 becomes 0xFE
// here, and 0xFE, 0xFF in writeI16.
void tMemoryObjectWriter::writeI8(std::int8_t value, std::int32_t& status) {
    appendValue(_bytes, static_cast<std::uint8_t>(value), status);
}

void tMemoryObjectWriter::writeU8(std::uint8_t value, std::int32_t& status) {
    appendValue(_bytes, value, status);
}

void tMemoryObjectWriter::writeI16(std::int16_t value, std::int32_t& status) {
    appendValue(_bytes, static_cast<std::uint16_t>(value), status);
}

void tMemoryObjectWriter::writeU16(std::uint16_t value, std::int32_t& status) {
    appendValue(_bytes, value, status);
}

void tMemoryObjectWriter::writeI32(std::int32_t value, std::int32_t& status) {
    appendValue(_bytes, static_cast<std::uint32_t>(value), status);
}

void tMemoryObjectWriter::writeU32(std::uint32_t value, std::int32_t& status) {
    appendValue(_bytes, value, status);
}

void tMemoryObjectWriter::writeI64(std::int64_t value, std::int32_t& status) {
    appendValue(_bytes, static_cast<std::uint64_t>(value), status);
}

void tMemoryObjectWriter::writeU64(std::uint64_t value, std::int32_t& status) {
    appendValue(_bytes, value, status);
}

void tMemoryObjectWriter::writeF32(float value, std::int32_t& status) {
    // The bit pattern is stored rather than a converted number, so 1.0f becomes 0x3F800000,
    // written as 00 00 80 3F, and negative zero keeps its sign.
    appendValue(_bytes, std::bit_cast<std::uint32_t>(value), status);
}

void tMemoryObjectWriter::writeF64(double value, std::int32_t& status) {
    appendValue(_bytes, std::bit_cast<std::uint64_t>(value), status);
}

// Writes a marker, the class name and a length-prefixed body that the object produces through
// writeExternal. That call may come back here for contained objects. On an error, bytes written so
// far remain in the buffer, so the caller must check the status before using them.
void tMemoryObjectWriter::writeObject(const iExternalizable* object, std::int32_t& status) {
    if (status < 0) {
        return;
    }
    if (object == nullptr) {
        writeU8(kNullMarker, status);
        return;
    }
    // The writer applies the reader's own limit, so it does not produce nesting that readObject
    // would refuse. The outermost object has depth 0.
    if (_depth >= tMemoryObjectReader::kMaxNesting) {
        keelMergeStatus(status, kVelkanStatusNestingTooDeep);
        return;
    }
    const tClass objectClass = static_cast<const tObject*>(object)->getClass(status);
    // There is no return here: the error makes the writes below do nothing, and the status check
    // after the length field leaves.
    if (objectClass.isEmpty()) {
        keelMergeStatus(status, kVelkanStatusEmptyClass);
    }
    const tClassImplementation* record = objectClass.getRecord();
    const char* name = record != nullptr ? record->getName() : "";
    const std::size_t nameLength = record != nullptr ? record->getNameLength() : 0;
    if (nameLength > tMemoryObjectReader::kMaxClassNameLength) {
        keelMergeStatus(status, kVelkanStatusNameTooLong);
    }
    writeU8(kObjectMarker, status);
    writeU32(static_cast<std::uint32_t>(nameLength), status);
    put(name, nameLength, status);
    // The body length is known only once the object has written itself.
    const std::size_t lengthAt = _bytes.size();
    // A zero holds the place of the body length, at the offset lengthAt, until the body is
    // complete.
    writeU32(0, status);
    if (status < 0) {
        return;
    }
    const std::size_t bodyStart = _bytes.size();
    // The depth is raised only around the object's own writing, the one place where nested
    // writeObject calls arise, and it is lowered again before the status is tested.
    ++_depth;
    object->writeExternal(*this, status);
    --_depth;
    if (status < 0) {
        return;
    }
    // Nested objects have filled in their own lengths by now, so this length covers them with
    // their markers and names.
    const std::size_t bodyLength = _bytes.size() - bodyStart;
    if (bodyLength > kMaxCount) {
        keelMergeStatus(status, kVelkanStatusCountTooLarge);
        return;
    }
    const auto bytes = toLittleEndian(static_cast<std::uint32_t>(bodyLength));
    // The address is computed anew from the offset, as appending the body may have moved the
    // buffer. The four bytes already exist, so this overwrites the zero and appends nothing.
    std::memcpy(_bytes.data() + lengthAt, bytes.data(), bytes.size());
}

// --- reader ---------------------------------------------------------------------------------

tMemoryObjectReader::tMemoryObjectReader(const std::uint8_t* bytes, std::size_t size) noexcept
    : _bytes(bytes), _size(bytes != nullptr ? size : 0), _limit(_size) {}

tMemoryObjectReader::~tMemoryObjectReader() = default;

bool tMemoryObjectReader::take(void* target, std::size_t count, std::int32_t& status) {
    return takeBytes(_bytes, _position, _limit, target, count, status);
}

// Reads a count and checks that so many units of unitSize bytes can still follow within the
// current frame. unitSize must not be 0. Callers may therefore size memory by the result without a
// short stream making them allocate far more than it holds.
std::uint32_t tMemoryObjectReader::takeCount(std::size_t unitSize, std::int32_t& status) {
    const std::uint32_t count = takeValue<std::uint32_t>(_bytes, _position, _limit, status);
    // Dividing avoids an overflow of count * unitSize. With 9 bytes left and 2-byte units, 9 / 2 =
    // 4, so a count of 5 is refused.
    if (status >= 0 && count > remaining() / unitSize) {
        keelMergeStatus(status, kVelkanStatusCountTooLarge);
    }
    return status < 0 ? 0 : count;
}

bool tMemoryObjectReader::readBool(std::int32_t& status) {
    // A failed read yields 0 and so answers false without reaching the marker error; only a byte
    // really read can exceed 1.
    const std::uint8_t value = takeValue<std::uint8_t>(_bytes, _position, _limit, status);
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
    // The count has been checked against the remaining bytes, so the string is no longer than the
    // rest of the frame.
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
    // The bytes are read directly, without take: takeCount(2) has already proved that count * 2 of
    // them lie before the limit. The position must then be advanced by hand below.
    const std::uint8_t* in = _bytes + _position;
    if constexpr (std::endian::native == std::endian::little) {
        if (count != 0) {
            std::memcpy(value.data(), in, std::size_t{count} * 2);
        }
    } else {
        for (std::uint32_t i = 0; i < count; ++i, in += 2) {
            value[i] = static_cast<char16_t>(fromLittleEndian<std::uint16_t>(in));
        }
    }
    _position += std::size_t{count} * 2;
    return value;
}

std::int8_t tMemoryObjectReader::readI8(std::int32_t& status) {
    // The cast back to the signed type restores the bits that writeI8 stored: 0xFE is -2 again. A
    // failed read gives 0, as in the other fixed-size reads.
    return static_cast<std::int8_t>(takeValue<std::uint8_t>(_bytes, _position, _limit, status));
}

std::uint8_t tMemoryObjectReader::readU8(std::int32_t& status) {
    return takeValue<std::uint8_t>(_bytes, _position, _limit, status);
}

std::int16_t tMemoryObjectReader::readI16(std::int32_t& status) {
    return static_cast<std::int16_t>(takeValue<std::uint16_t>(_bytes, _position, _limit, status));
}

std::uint16_t tMemoryObjectReader::readU16(std::int32_t& status) {
    return takeValue<std::uint16_t>(_bytes, _position, _limit, status);
}

std::int32_t tMemoryObjectReader::readI32(std::int32_t& status) {
    return static_cast<std::int32_t>(takeValue<std::uint32_t>(_bytes, _position, _limit, status));
}

std::uint32_t tMemoryObjectReader::readU32(std::int32_t& status) {
    return takeValue<std::uint32_t>(_bytes, _position, _limit, status);
}

std::int64_t tMemoryObjectReader::readI64(std::int32_t& status) {
    return static_cast<std::int64_t>(takeValue<std::uint64_t>(_bytes, _position, _limit, status));
}

std::uint64_t tMemoryObjectReader::readU64(std::int32_t& status) {
    return takeValue<std::uint64_t>(_bytes, _position, _limit, status);
}

float tMemoryObjectReader::readF32(std::int32_t& status) {
    return std::bit_cast<float>(takeValue<std::uint32_t>(_bytes, _position, _limit, status));
}

double tMemoryObjectReader::readF64(std::int32_t& status) {
    return std::bit_cast<double>(takeValue<std::uint64_t>(_bytes, _position, _limit, status));
}

// Rebuilds what writeObject wrote. A null result with a status that is no error means a null
// object was stored. On success the new object passes to the caller; on an error it is deleted
// here and null is returned.
iExternalizable* tMemoryObjectReader::readObject(std::int32_t& status) {
    const std::uint8_t marker = readU8(status);
    if (status < 0 || marker == kNullMarker) {
        return nullptr;
    }
    if (marker != kObjectMarker) {
        keelMergeStatus(status, kVelkanStatusBadMarker);
        return nullptr;
    }
    // readExternal may call readObject again, so this check bounds the recursion that a stream can
    // cause.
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
    // The lookup reads the name in place, without takeBytes, so its bounds must be checked here
    // before the pointer is used.
    if (nameLength > remaining()) {
        keelMergeStatus(status, kVelkanStatusEndOfStream);
        return nullptr;
    }
    // The name is looked up where it lies in the stream, which outlives the lookup.
    const auto* name = reinterpret_cast<const char*>(_bytes + _position);
    _position += nameLength;
    // With a unit of 1 the body length itself is checked against what is left, so the frame set
    // below cannot end beyond the enclosing one.
    const std::size_t bodyLength = takeCount(1, status);
    // The lookup compares all the bytes: a NUL among them matches no registered name.
    const tClass objectClass = classForName(name, nameLength, status);
    // From here on, failures no longer return at once: they fall through to the common clean-up at
    // the end, which deletes an object if one was created.
    tObject* object = objectClass.newInstance(status);
    iExternalizable* externalizable = nullptr;
    if (status >= 0) {
        if (object != nullptr) {
            // The cast by identity answers an untyped pointer to the iExternalizable part, or null
            // for a class without that interface. It may differ from the address in object, so the
            // deletion below uses object.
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
        // Reads inside the body now stop at its end. With position 20 and a body of 12 bytes the
        // limit becomes 32, even if the stream goes on.
        _limit = bodyEnd;
        ++_depth;
        externalizable->readExternal(*this, status);
        --_depth;
        // The outer limit comes back before the status is examined, so a failed body does not
        // leave the reader confined to its frame.
        _limit = outerLimit;
        // The limit prevents reading too much, so a difference means that the object left bytes
        // unread, such as 4 of a 16-byte body.
        if (status >= 0 && _position != bodyEnd) {
            keelMergeStatus(status, kVelkanStatusFrameMismatch);
        }
    }
    if (status < 0) {
        if (object != nullptr) {
            // The deletion gets a status of its own, since the reading error is already in status.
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
    // tObject's assignment changes nothing, so the target keeps its class value and takes over
    // only the GUID.
    tObject::operator=(other);
    _value = other._value;
    return *this;
}

tGUID::~tGUID() = default;

void* tGUID::___CPPKRLDynamicCast(tClassIdentity id) {
    if (id == &tGUID::___classID) {
        return this;
    }
    // The base's cast answers the identities of iExternalizable and tObject, and null for others
    // such as iCloneable's.
    return iExternalizable::___CPPKRLCast(static_cast<iExternalizable*>(this), id);
}

const void* tGUID::___CPPKRLDynamicCast(tClassIdentity id) const {
    return const_cast<tGUID*>(this)->___CPPKRLDynamicCast(id);
}

void tGUID::writeExternal(iObjectWriter& writer, std::int32_t& status) const {
    // The fields are written one by one, 4 + 2 + 2 + 8 = 16 bytes, so the first three are
    // little-endian on every machine, while Data4 keeps its byte order. readExternal must follow
    // the same sequence.
    writer.writeU32(_value.Data1, status);
    writer.writeU16(_value.Data2, status);
    writer.writeU16(_value.Data3, status);
    for (const std::uint8_t byte : _value.Data4) {
        writer.writeU8(byte, status);
    }
}

void tGUID::readExternal(iObjectReader& reader, std::int32_t& status) {
    // The fields are read into a local value; after a failure the remaining reads give 0, so one
    // check at the end is enough.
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
    // Comparing raw memory works because the GUID's fields fill its 16 bytes without padding.
    return std::memcmp(&a._value, &b._value, sizeof a._value) == 0;
}

} // namespace nVELKAN100
