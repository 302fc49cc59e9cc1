// Small classes of the broker's class model, written by hand as a component of the platform
// writes its own, and the helpers the VELKAN tests share: a leak-checking fixture and a
// builder for hand-made streams.
//
//   tSample   "test::tSample"   externalizable: a u32 and a wide string
//   tNode     "test::tNode"     externalizable: a u32 and an owned child object (or null)
//   tPlain    "test::tPlain"    cloneable only, so not externalizable
//   tRefusing "test::tRefusing" its factory refuses with kRefusedStatus
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "keel/keelMemory.h"
#include "keel/keelTesting.h"
#include "velkan/velkanObject.h"
#include "velkan/velkanStream.h"

namespace nVELKANTEST {

using namespace nVELKAN100;

inline constexpr std::int32_t kRefusedStatus = -70001;

// Class-specific allocation over KEEL's allocator, so the tests' leak checks see every object.
struct tKeelAllocated {
    static void* operator new(std::size_t size, std::int32_t& status) noexcept {
        return _memNewUsingCRT(size, 0, &status);
    }
    static void operator delete(void* memory) noexcept { _memDelete(memory); }
    static void operator delete(void* memory, std::int32_t&) noexcept { _memDelete(memory); }
};

template <class T> tObject* testFactory(std::int32_t& status) noexcept {
    if (status < 0) {
        return nullptr;
    }
    return new (status) T();
}

inline void testDeleter(tObject* object, std::int32_t& status) noexcept {
    if (status < 0 || object == nullptr) {
        return;
    }
    delete object;
}

inline tObject* refusingFactory(std::int32_t& status) noexcept {
    if (status >= 0) {
        status = kRefusedStatus;
    }
    return nullptr;
}

// getClass of every test class: the cached class, filled with the class's own record when
// it is empty and the status allows.
inline const tClass cachedClass(const tObject& object, const tClassImplementation& record,
                                std::int32_t& status) {
    tClass& cached = object.getTObjectClass(status);
    if (cached.isEmpty() && status >= 0) {
        cached = tClass(&record);
    }
    return cached;
}

// Destroys an object held through an interface by its class.
inline void destroy(iExternalizable* object) {
    if (object != nullptr) {
        velkanDeleteByClass(&object->___ORBGetTObject());
    }
}

class tSample : public virtual iCloneableExternalizable, public tKeelAllocated {
public:
    static void* ___classID;
    static tClassImplementation record;

    tSample() noexcept = default;
    tSample(std::uint32_t id, std::u16string_view label) noexcept : id(id), label(label) {}

    const tClass getClass(std::int32_t& status) const override {
        return cachedClass(*this, record, status);
    }
    void* ___CPPKRLDynamicCast(tClassIdentity classID) override {
        return ___CPPKRLCast(this, classID);
    }
    const void* ___CPPKRLDynamicCast(tClassIdentity classID) const override {
        return ___CPPKRLCast(const_cast<tSample*>(this), classID);
    }
    iCloneable* clone(std::int32_t& status) const override {
        tSample* copy = status < 0 ? nullptr : new (status) tSample(*this);
        return copy;
    }
    void writeExternal(iObjectWriter& writer, std::int32_t& status) const override {
        writer.writeU32(id, status);
        writer.writeWideString(label, status);
    }
    void readExternal(iObjectReader& reader, std::int32_t& status) override {
        id = reader.readU32(status);
        label = reader.readWideString(status);
    }

    std::uint32_t id = 0;
    nSTL::wstring label;

protected:
    static void* ___CPPKRLCast(tSample* object, tClassIdentity classID) {
        if (classID == &tSample::___classID) {
            return object;
        }
        return iCloneableExternalizable::___CPPKRLCast(object, classID);
    }
};

class tNode : public virtual iCloneableExternalizable, public tKeelAllocated {
public:
    static void* ___classID;
    static tClassImplementation record;

    tNode() noexcept = default;
    tNode(const tNode&) = delete;
    tNode& operator=(const tNode&) = delete;
    ~tNode() override { destroy(child); }

    const tClass getClass(std::int32_t& status) const override {
        return cachedClass(*this, record, status);
    }
    void* ___CPPKRLDynamicCast(tClassIdentity classID) override {
        return ___CPPKRLCast(this, classID);
    }
    const void* ___CPPKRLDynamicCast(tClassIdentity classID) const override {
        return ___CPPKRLCast(const_cast<tNode*>(this), classID);
    }
    iCloneable* clone(std::int32_t&) const override { return nullptr; }
    void writeExternal(iObjectWriter& writer, std::int32_t& status) const override {
        writer.writeU32(value, status);
        writer.writeObject(child, status);
    }
    void readExternal(iObjectReader& reader, std::int32_t& status) override {
        value = reader.readU32(status);
        destroy(child);
        child = reader.readObject(status);
    }

    std::uint32_t value = 0;
    iExternalizable* child = nullptr; // owned

protected:
    static void* ___CPPKRLCast(tNode* object, tClassIdentity classID) {
        if (classID == &tNode::___classID) {
            return object;
        }
        return iCloneableExternalizable::___CPPKRLCast(object, classID);
    }
};

class tPlain : public virtual iCloneable, public tKeelAllocated {
public:
    static void* ___classID;
    static tClassImplementation record;

    const tClass getClass(std::int32_t& status) const override {
        return cachedClass(*this, record, status);
    }
    void* ___CPPKRLDynamicCast(tClassIdentity classID) override {
        if (classID == &tPlain::___classID) {
            return this;
        }
        return iCloneable::___CPPKRLCast(this, classID);
    }
    const void* ___CPPKRLDynamicCast(tClassIdentity classID) const override {
        return const_cast<tPlain*>(this)->___CPPKRLDynamicCast(classID);
    }
    iCloneable* clone(std::int32_t&) const override { return nullptr; }
};

inline void* tSample::___classID = &tSample::___classID;
inline tClassImplementation tSample::record("test::tSample", &testFactory<tSample>, &testDeleter,
                                            &tSample::___classID);
inline void* tNode::___classID = &tNode::___classID;
inline tClassImplementation tNode::record("test::tNode", &testFactory<tNode>, &testDeleter,
                                          &tNode::___classID);
inline void* tPlain::___classID = &tPlain::___classID;
inline tClassImplementation tPlain::record("test::tPlain", &testFactory<tPlain>, &testDeleter,
                                           &tPlain::___classID);
inline void* refusingClassID = &refusingClassID;
inline tClassImplementation refusingRecord("test::tRefusing", &refusingFactory, &testDeleter,
                                           &refusingClassID);

// Every test starts and ends with the same live KEEL allocations and bytes.
class tVelkanTest : public ::testing::Test {
protected:
    void TearDown() override {
        keelResetAllocationFailures();
        EXPECT_EQ(_leaks.leakedAllocations(), 0);
        EXPECT_EQ(_leaks.leakedBytes(), 0);
    }

private:
    tKeelLeakCheck _leaks;
};

// Hand-made stream bytes, in the encoding's little-endian form.
class tStreamBytes {
public:
    tStreamBytes& u8(std::uint8_t value) {
        _bytes.push_back(value);
        return *this;
    }
    tStreamBytes& u16(std::uint16_t value) { return little(value, 2); }
    tStreamBytes& u32(std::uint32_t value) { return little(value, 4); }
    tStreamBytes& text(std::string_view text) {
        _bytes.insert(_bytes.end(), text.begin(), text.end());
        return *this;
    }
    // An object frame header: marker 1, the class name, the body length.
    tStreamBytes& frame(std::string_view name, std::uint32_t bodyLength) {
        return u8(1).u32(static_cast<std::uint32_t>(name.size())).text(name).u32(bodyLength);
    }
    tStreamBytes& append(const std::vector<std::uint8_t>& bytes) {
        _bytes.insert(_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }

    const std::vector<std::uint8_t>& bytes() const { return _bytes; }
    const std::uint8_t* data() const { return _bytes.data(); }
    std::size_t size() const { return _bytes.size(); }

private:
    tStreamBytes& little(std::uint64_t value, int count) {
        for (int i = 0; i < count; ++i) {
            _bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
        return *this;
    }
    std::vector<std::uint8_t> _bytes;
};

inline std::vector<std::uint8_t> toVector(const tMemoryObjectWriter& writer) {
    return {writer.data(), writer.data() + writer.size()};
}

} // namespace nVELKANTEST
