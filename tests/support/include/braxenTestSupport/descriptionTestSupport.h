// Shared by the tests of the variant values and the generic descriptions: expected stream
// bytes built by hand, a description's stream written and read back, a reader that counts
// its calls, a view of a description's internal status, and containers whose failure record
// is set.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "braxen/stl/string.h"
#include "braxen/stl/vector.h"
#include "braxenTestSupport/littleEndianBytes.h"
#include "dravik/dravikStatus.h"
#include "keel/keelTesting.h"
#include "velkan/velkanObject.h"
#include "velkan/velkanStream.h"

namespace nBRAXEN100::nTESTSUPPORT {

using tBytes = std::vector<std::uint8_t>;

// Builds the bytes of the object stream encoding by hand: little-endian integers, doubles by
// their IEEE-754 bits, wide strings as a u32 count of UTF-16 units and the units.
class tByteBuilder : public nTESTBYTES::tLittleEndianBytes<tByteBuilder> {
public:
    tByteBuilder& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
    tByteBuilder& f64(double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return u64(bits);
    }
    tByteBuilder& wide(std::u16string_view text) {
        u32(static_cast<std::uint32_t>(text.size()));
        for (const char16_t unit : text) {
            u16(static_cast<std::uint16_t>(unit));
        }
        return *this;
    }
    tByteBuilder& narrow(std::string_view text) {
        u32(static_cast<std::uint32_t>(text.size()));
        _bytes.insert(_bytes.end(), text.begin(), text.end());
        return *this;
    }
    tByteBuilder& guid(const _GUID& value) {
        u32(value.Data1).u16(value.Data2).u16(value.Data3);
        for (const std::uint8_t byte : value.Data4) {
            u8(byte);
        }
        return *this;
    }
    // A tStatus2 without a location: its code and 0.
    tByteBuilder& plainStatus(std::int32_t code) { return i32(code).u32(0); }
    tByteBuilder& bytes(const tBytes& more) {
        _bytes.insert(_bytes.end(), more.begin(), more.end());
        return *this;
    }
    const tBytes& get() const { return _bytes; }
};

// What `object.writeExternal` writes (unframed), and the writer's status.
inline tBytes writtenBytes(const nVELKAN100::iExternalizable& object, std::int32_t& status) {
    nVELKAN100::tMemoryObjectWriter writer;
    object.writeExternal(writer, status);
    return tBytes(writer.data(), writer.data() + writer.size());
}

inline tBytes writtenBytes(const nVELKAN100::iExternalizable& object) {
    std::int32_t status = 0;
    tBytes bytes = writtenBytes(object, status);
    EXPECT_EQ(status, 0);
    return bytes;
}

// Lets `object` read `bytes` with its readExternal; answers the reader's status.
inline std::int32_t readBytes(nVELKAN100::iExternalizable& object, const tBytes& bytes,
                              std::int32_t status = 0) {
    nVELKAN100::tMemoryObjectReader reader(bytes.data(), bytes.size());
    object.readExternal(reader, status);
    return status;
}

// A reader that passes every call on to another and counts them.
class tCountingReader final : public nVELKAN100::iObjectReader {
public:
    explicit tCountingReader(nVELKAN100::iObjectReader& inner) : _inner(inner) {}
    std::uint64_t calls() const { return _calls; }

    bool readBool(std::int32_t& s) override { return ++_calls, _inner.readBool(s); }
    nSTL::string readString(std::int32_t& s) override { return ++_calls, _inner.readString(s); }
    nSTL::wstring readWideString(std::int32_t& s) override {
        return ++_calls, _inner.readWideString(s);
    }
    std::int8_t readI8(std::int32_t& s) override { return ++_calls, _inner.readI8(s); }
    std::uint8_t readU8(std::int32_t& s) override { return ++_calls, _inner.readU8(s); }
    std::int16_t readI16(std::int32_t& s) override { return ++_calls, _inner.readI16(s); }
    std::uint16_t readU16(std::int32_t& s) override { return ++_calls, _inner.readU16(s); }
    std::int32_t readI32(std::int32_t& s) override { return ++_calls, _inner.readI32(s); }
    std::uint32_t readU32(std::int32_t& s) override { return ++_calls, _inner.readU32(s); }
    std::int64_t readI64(std::int32_t& s) override { return ++_calls, _inner.readI64(s); }
    std::uint64_t readU64(std::int32_t& s) override { return ++_calls, _inner.readU64(s); }
    float readF32(std::int32_t& s) override { return ++_calls, _inner.readF32(s); }
    double readF64(std::int32_t& s) override { return ++_calls, _inner.readF64(s); }
    nVELKAN100::iExternalizable* readObject(std::int32_t& s) override {
        return ++_calls, _inner.readObject(s);
    }

private:
    nVELKAN100::iObjectReader& _inner;
    std::uint64_t _calls = 0;
};

// Reads a stream holding a forged count into a fresh T: the read must end at once with a
// negative status, after fewer than `maxCalls` reader calls, within 64 KiB of peak memory and
// without a leak.
template <class T> void expectForgedCountEndsAtOnce(const tBytes& stream, std::uint64_t maxCalls) {
    tKeelLeakCheck leaks;
    {
        T description;
        keelResetPeakBytes();
        const std::size_t before = keelPeakBytes();
        nVELKAN100::tMemoryObjectReader inner(stream.data(), stream.size());
        tCountingReader reader(inner);
        std::int32_t status = 0;
        description.readExternal(reader, status);
        EXPECT_LT(status, 0);
        EXPECT_LT(reader.calls(), maxCalls);
        EXPECT_LE(keelPeakBytes() - before, 64u * 1024u);
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

// A description with its internal status in reach.
template <class tDescription> class tProbe : public tDescription {
public:
    nDRAVIK100::tStatus2& internalStatus() { return this->_internalStatus; }
    const nDRAVIK100::tStatus2& internalStatus() const { return this->_internalStatus; }
    std::int32_t code() const { return this->_internalStatus.getCode(); }
    // Puts a code into the internal status as the library would raise it.
    void raise(std::int32_t code) {
        this->_internalStatus._allocateImplementationObject(code, "test", "probe", 1, nullptr);
    }
};

// Sets a container's failure record, leaving its content as it is: a growth fails under an
// injected failure.
template <class tContainer> tContainer&& withFailureRecord(tContainer&& container) {
    keelFailAllocationsFrom(1);
    container.reserve(container.capacity() + 1000);
    keelResetAllocationFailures();
    EXPECT_TRUE(container.failed());
    return std::forward<tContainer>(container);
}

inline _GUID makeGUID(std::uint8_t seed) {
    _GUID value{};
    value.Data1 = 0x01020304u * seed;
    value.Data2 = static_cast<std::uint16_t>(0x0506 * seed);
    value.Data3 = static_cast<std::uint16_t>(0x0708 * seed);
    for (int i = 0; i < 8; ++i) {
        value.Data4[i] = static_cast<std::uint8_t>(seed + i);
    }
    return value;
}

} // namespace nBRAXEN100::nTESTSUPPORT
