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

#include "braxenTestSupport/littleEndianBytes.h"
#include "braxenTestSupport/testClassMachinery.h"
#include "keel/keelTesting.h"
#include "velkan/velkanObject.h"
#include "velkan/velkanStream.h"

namespace nVELKANTEST {

using namespace nVELKAN100;
using nTESTCLASSMACHINERY::testFactory;

// Supplies object types that can be made, cast, cloned, streamed and destroyed through the
// platform's class records, plus what tests need to check the results. A record ties a name to a
// factory, a deleter and a class ID, and getClass hands that record out through a cache kept in
// the object. A status reference runs through the calls, and a negative value means an earlier
// step failed, so factories and deleters then do nothing. Objects take their memory from KEEL,
// which lets the fixture compare allocations, while the byte builder and toVector give expected
// and actual streams a common form.
inline constexpr std::int32_t kRefusedStatus = -70001;

// One deleter serves all the records because it deletes through tObject and relies on virtual
// destruction to reach the real class. With a negative status the object stays alive and still
// belongs to the caller.
inline void testDeleter(tObject* object, std::int32_t& status) noexcept {
    if (status < 0 || object == nullptr) {
        return;
    }
    delete object;
}

// An earlier error is kept: status 0 becomes -70001, but a status of -5 stays -5.
inline tObject* refusingFactory(std::int32_t& status) noexcept {
    if (status >= 0) {
        status = kRefusedStatus;
    }
    return nullptr;
}

// Destroys an object held through an interface by its class.
inline void destroy(iExternalizable* object) {
    if (object != nullptr) {
        velkanDeleteByClass(&object->___ORBGetTObject());
    }
}

class tSample : public virtual iCloneableExternalizable,
                public nTESTCLASSMACHINERY::tKeelAllocated {
    BRAXEN_TEST_CLASS(tSample, iCloneableExternalizable)

    tSample() noexcept = default;
    tSample(std::uint32_t id, std::u16string_view label) noexcept : id(id), label(label) {}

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
};

class tNode : public virtual iCloneableExternalizable, public nTESTCLASSMACHINERY::tKeelAllocated {
    BRAXEN_TEST_CLASS(tNode, iCloneableExternalizable)

    tNode() noexcept = default;
    // A copied node would share the child pointer, and both destructors would then destroy the
    // same object.
    tNode(const tNode&) = delete;
    tNode& operator=(const tNode&) = delete;
    ~tNode() override { destroy(child); }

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
};

class tPlain : public virtual iCloneable, public nTESTCLASSMACHINERY::tKeelAllocated {
    BRAXEN_TEST_CLASS(tPlain, iCloneable)

    iCloneable* clone(std::int32_t&) const override { return nullptr; }
};

BRAXEN_TEST_CLASS_RECORD(tSample, "test::tSample", &testFactory<tSample>, &testDeleter);
BRAXEN_TEST_CLASS_RECORD(tNode, "test::tNode", &testFactory<tNode>, &testDeleter);
BRAXEN_TEST_CLASS_RECORD(tPlain, "test::tPlain", &testFactory<tPlain>, &testDeleter);
inline void* refusingClassID = &refusingClassID;
inline tClassImplementation refusingRecord("test::tRefusing", &refusingFactory, &testDeleter,
                                           &refusingClassID);

// Every test starts and ends with the same live KEEL allocations and bytes.
class tVelkanTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Clears simulated allocation failures so that none carry over into the next test.
        keelResetAllocationFailures();
        // The baseline is taken when the fixture is constructed. Members of a derived fixture are
        // still alive here, so any KEEL memory they hold counts as leaked unless it is released
        // first.
        EXPECT_EQ(_leaks.leakedAllocations(), 0);
        EXPECT_EQ(_leaks.leakedBytes(), 0);
    }

private:
    tKeelLeakCheck _leaks;
};

// Hand-made stream bytes, in the encoding's little-endian form.
class tStreamBytes : public nTESTBYTES::tLittleEndianBytes<tStreamBytes> {
public:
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

    // The reference and the data pointer are valid only while the builder lives, and further
    // appends can move the bytes.
    const std::vector<std::uint8_t>& bytes() const { return _bytes; }
    const std::uint8_t* data() const { return _bytes.data(); }
    std::size_t size() const { return _bytes.size(); }
};

inline std::vector<std::uint8_t> toVector(const tMemoryObjectWriter& writer) {
    // The braces pick the iterator-range constructor, as pointers can't convert to byte elements.
    // The result is a copy that no longer depends on the writer.
    return {writer.data(), writer.data() + writer.size()};
}

} // namespace nVELKANTEST
