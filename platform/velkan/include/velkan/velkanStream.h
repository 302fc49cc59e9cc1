// VELKAN's object streams: the abstract writer and reader (their operations sit at fixed
// slots of the table, in declaration order), one memory writer and one bounded memory reader,
// and tGUID, the externalizable GUID value.
//
// Every operation does nothing once the status is negative, so a caller may issue all the
// calls of a layout in order and test the status only where a value decides what follows.
// The encoding is described in docs/object-stream.md.
#pragma once

#include <cstddef>
#include <cstdint>

#include "braxen/stl/string.h"
#include "braxen/stl/vector.h"
#include "keel/keelGUID.h"
#include "velkan/velkanObject.h"

namespace nVELKAN100 {

// The broker's stream writer. Each function is the slot of the virtual table beside it, and
// writes one value of its type in the stream encoding; a negative status writes nothing.
class VELKAN_API iObjectWriter {
public:
    virtual void writeBool(bool value, std::int32_t& status) = 0;                       // 0
    virtual void writeString(const nSTL::string& value, std::int32_t& status) = 0;      // 1
    virtual void writeWideString(const nSTL::wstring& value, std::int32_t& status) = 0; // 2
    virtual void writeI8(std::int8_t value, std::int32_t& status) = 0;                  // 3
    virtual void writeU8(std::uint8_t value, std::int32_t& status) = 0;                 // 4
    virtual void writeI16(std::int16_t value, std::int32_t& status) = 0;                // 5
    virtual void writeU16(std::uint16_t value, std::int32_t& status) = 0;               // 6
    virtual void writeI32(std::int32_t value, std::int32_t& status) = 0;                // 7
    virtual void writeU32(std::uint32_t value, std::int32_t& status) = 0;               // 8
    virtual void writeI64(std::int64_t value, std::int32_t& status) = 0;                // 9
    virtual void writeU64(std::uint64_t value, std::int32_t& status) = 0;               // 10
    virtual void writeF32(float value, std::int32_t& status) = 0;                       // 11
    virtual void writeF64(double value, std::int32_t& status) = 0;                      // 12
    // Writes the object framed with its registered class name; null writes the null marker.
    virtual void writeObject(const iExternalizable* object, std::int32_t& status) = 0; // 13
    virtual ~iObjectWriter();
};

// The broker's stream reader, slot for slot the writer's counterpart.
class VELKAN_API iObjectReader {
public:
    // Each answers the value read, or zero / empty when the status is or becomes negative.
    virtual bool readBool(std::int32_t& status) = 0;                // 0
    virtual nSTL::string readString(std::int32_t& status) = 0;      // 1
    virtual nSTL::wstring readWideString(std::int32_t& status) = 0; // 2
    virtual std::int8_t readI8(std::int32_t& status) = 0;           // 3
    virtual std::uint8_t readU8(std::int32_t& status) = 0;          // 4
    virtual std::int16_t readI16(std::int32_t& status) = 0;         // 5
    virtual std::uint16_t readU16(std::int32_t& status) = 0;        // 6
    virtual std::int32_t readI32(std::int32_t& status) = 0;         // 7
    virtual std::uint32_t readU32(std::int32_t& status) = 0;        // 8
    virtual std::int64_t readI64(std::int32_t& status) = 0;         // 9
    virtual std::uint64_t readU64(std::int32_t& status) = 0;        // 10
    virtual float readF32(std::int32_t& status) = 0;                // 11
    virtual double readF64(std::int32_t& status) = 0;               // 12
    // Creates the framed object through the registry by its class name and lets it read its
    // fields. Answers the new object's iExternalizable part, which the caller owns and
    // destroys through its class, or null (the null marker, or any failure: then nothing is
    // left behind and the status is negative).
    virtual iExternalizable* readObject(std::int32_t& status) = 0; // 13
    virtual ~iObjectReader();
};

// Writes the encoding into a growing buffer. A buffer that cannot grow sets
// kVelkanStatusOutOfMemory. It writes nothing the memory reader would refuse: an object
// whose class is empty (kVelkanStatusEmptyClass), a class name longer than the reader's
// kMaxClassNameLength (kVelkanStatusNameTooLong), objects nested deeper than kMaxNesting
// (kVelkanStatusNestingTooDeep), or a string or object body of 4 GiB or more
// (kVelkanStatusCountTooLarge).
class VELKAN_API tMemoryObjectWriter final : public iObjectWriter {
public:
    tMemoryObjectWriter() noexcept = default;
    ~tMemoryObjectWriter() override;

    void writeBool(bool value, std::int32_t& status) override;
    void writeString(const nSTL::string& value, std::int32_t& status) override;
    void writeWideString(const nSTL::wstring& value, std::int32_t& status) override;
    void writeI8(std::int8_t value, std::int32_t& status) override;
    void writeU8(std::uint8_t value, std::int32_t& status) override;
    void writeI16(std::int16_t value, std::int32_t& status) override;
    void writeU16(std::uint16_t value, std::int32_t& status) override;
    void writeI32(std::int32_t value, std::int32_t& status) override;
    void writeU32(std::uint32_t value, std::int32_t& status) override;
    void writeI64(std::int64_t value, std::int32_t& status) override;
    void writeU64(std::uint64_t value, std::int32_t& status) override;
    void writeF32(float value, std::int32_t& status) override;
    void writeF64(double value, std::int32_t& status) override;
    void writeObject(const iExternalizable* object, std::int32_t& status) override;

    // The bytes written so far: their start, their number, and the buffer that holds them.
    const std::uint8_t* data() const noexcept { return _bytes.data(); }
    std::size_t size() const noexcept { return _bytes.size(); }
    const nSTL::vector<std::uint8_t>& bytes() const noexcept { return _bytes; }
    // Empties the buffer, keeping its storage.
    void clear() noexcept { _bytes.clear(); }
    // Makes room for `count` more bytes at once, so that writing them needs no growth. Does
    // nothing on a negative status; sets kVelkanStatusOutOfMemory when the room cannot be had.
    void reserve(std::size_t count, std::int32_t& status);

private:
    void put(const void* bytes, std::size_t count, std::int32_t& status);
    void putCount(std::size_t count, std::int32_t& status);
    nSTL::vector<std::uint8_t> _bytes;
    std::uint32_t _depth = 0;
};

// Reads the encoding from bytes it does not own, trusting nothing: a read past the end of
// the bytes or of the enclosing object's frame, an unknown or non-externalizable class, a
// count larger than the remaining bytes could fill, or objects nested deeper than
// kMaxNesting end in a negative status of VELKAN's own.
class VELKAN_API tMemoryObjectReader final : public iObjectReader {
public:
    // The deepest nesting of objects it reads, and the longest class name in bytes.
    static constexpr std::uint32_t kMaxNesting = 64;
    static constexpr std::uint32_t kMaxClassNameLength = 255;

    // Reads the `size` bytes at `bytes`, which must outlive the reader.
    tMemoryObjectReader(const std::uint8_t* bytes, std::size_t size) noexcept;
    ~tMemoryObjectReader() override;

    bool readBool(std::int32_t& status) override;
    nSTL::string readString(std::int32_t& status) override;
    nSTL::wstring readWideString(std::int32_t& status) override;
    std::int8_t readI8(std::int32_t& status) override;
    std::uint8_t readU8(std::int32_t& status) override;
    std::int16_t readI16(std::int32_t& status) override;
    std::uint16_t readU16(std::int32_t& status) override;
    std::int32_t readI32(std::int32_t& status) override;
    std::uint32_t readU32(std::int32_t& status) override;
    std::int64_t readI64(std::int32_t& status) override;
    std::uint64_t readU64(std::int32_t& status) override;
    float readF32(std::int32_t& status) override;
    double readF64(std::int32_t& status) override;
    iExternalizable* readObject(std::int32_t& status) override;

    // Bytes read so far from the start.
    std::size_t position() const noexcept { return _position; }
    // Bytes left before the end of the stream or of the object being read.
    std::size_t remaining() const noexcept { return _limit - _position; }

private:
    bool take(void* target, std::size_t count, std::int32_t& status);
    // Reads a u32 count of units of `unitSize` bytes; 0 with kVelkanStatusCountTooLarge when
    // the units would not fit in what remains.
    std::uint32_t takeCount(std::size_t unitSize, std::int32_t& status);
    const std::uint8_t* _bytes;
    std::size_t _size;
    std::size_t _position = 0;
    std::size_t _limit;
    std::uint32_t _depth = 0;
};

// What a read may hold, whatever a stream's counts say (docs/object-stream.md, "What reading
// may cost"). A class that reads a counted vector reserves at most kReadAheadBytes beyond the
// elements that arrived, and otherwise grows by doubling, so its old storage and the new one
// twice as large are alive together while it moves: 3 slots per element read. The costliest
// element is an empty wide string, 4 bytes of stream for one nSTL::wstring slot. Only the
// vector being filled has room beyond its elements (one filled under an honest count ends
// exactly full, and a forged one runs to the end of the stream or of its object), so the
// read-ahead counts once.
inline constexpr std::size_t kReadAheadBytes = 32768;
inline constexpr std::size_t kReadPeakBytesPerStreamByte = 3 * sizeof(nSTL::wstring) / 4;

// The most heap a read of `streamBytes` bytes holds at any moment, above what was live before
// it began.
constexpr std::size_t readPeakBound(std::size_t streamBytes) noexcept {
    return kReadPeakBytesPerStreamByte * streamBytes + kReadAheadBytes;
}

// The broker's GUID value: a tObject part and the 16 bytes of a GUID record. Copying and
// assignment take the tObject part, then the bytes; equality compares the bytes only. Its
// stream form is Data1 (u32), Data2 (u16), Data3 (u16) and the 8 bytes of Data4 (u8 each).
class VELKAN_API tGUID : public virtual iExternalizable {
public:
    static void* ___classID;

    // All bytes zero, or those of `value`; copies as said above.
    tGUID() noexcept;
    explicit tGUID(const _GUID& value) noexcept;
    tGUID(const tGUID& other) noexcept;
    tGUID& operator=(const tGUID& other) noexcept;
    ~tGUID() override;

    // The GUID record held.
    const _GUID& getValue() const noexcept { return _value; }
    void setValue(const _GUID& value) noexcept { _value = value; }

    void* ___CPPKRLDynamicCast(tClassIdentity id) override;
    const void* ___CPPKRLDynamicCast(tClassIdentity id) const override;
    // The stream form said above.
    void writeExternal(iObjectWriter& writer, std::int32_t& status) const override;
    void readExternal(iObjectReader& reader, std::int32_t& status) override;

    // Equal in the 16 bytes.
    friend VELKAN_API bool operator==(const tGUID& a, const tGUID& b) noexcept;

private:
    _GUID _value;
};

} // namespace nVELKAN100
