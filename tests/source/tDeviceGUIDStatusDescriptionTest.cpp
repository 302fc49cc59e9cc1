// tDeviceGUIDStatusDescription: construction, setGUID, equality, copying, clone under every
// kind of entry status, the exact stream form, and the description travelling by its
// registered name and inside a status.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "_classMachinery.h"
#include "_statusRules.h"
#include "braxen/tDeviceGUIDStatusDescription.h"
#include "dravik/dravikStatus.h"
#include "keel/keelTesting.h"
#include "velkan/velkanStream.h"

namespace nBRAXEN100 {
namespace {

using nDRAVIK100::iStatus2Description;
using nDRAVIK100::tStatus2;
using nVELKAN100::iCloneable;
using nVELKAN100::iExternalizable;
using nVELKAN100::tGUID;
using nVELKAN100::tMemoryObjectReader;
using nVELKAN100::tMemoryObjectWriter;

using tDescription = tDeviceGUIDStatusDescription;

// The bytes rise from 01 to 10 when read field by field, so a change of byte order is easy to see:
// Data1, 0x01020304, leaves the writer as 04 03 02 01, while Data4 keeps its order.
constexpr _GUID kDeviceA{
    0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};
constexpr _GUID kDeviceB{
    0xA1B2C3D4, 0xE5F6, 0x0718, {0x29, 0x3A, 0x4B, 0x5C, 0x6D, 0x7E, 0x8F, 0x90}};
// Differs from kDeviceA in the last byte only.
constexpr _GUID kDeviceA2{
    0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x11}};

// Compares all 16 bytes at once. This works because _GUID is laid out as 4 + 2 + 2 + 8 bytes with
// no padding between fields that could hold stray values.
bool sameBytes(const tGUID& guid, const _GUID& expected) {
    return std::memcmp(&guid.getValue(), &expected, sizeof expected) == 0;
}

// A description holding `guid` whose validity word was read from a stream.
tDescription withValidityWord(const _GUID& guid, std::uint32_t word) {
    // Builds the stream by hand, word first and GUID second, because readExternal expects that
    // order. The constructors give word 1 and setGUID leaves the word alone, so the tests come
    // through here for any other value.
    tMemoryObjectWriter writer;
    std::int32_t status = 0;
    writer.writeU32(word, status);
    tGUID(guid).writeExternal(writer, status);
    tDescription description;
    tMemoryObjectReader reader(writer.data(), writer.size());
    description.readExternal(reader, status);
    EXPECT_EQ(status, 0);
    return description;
}

std::vector<std::uint8_t> streamOf(const tDescription& description) {
    tMemoryObjectWriter writer;
    std::int32_t status = 0;
    description.writeExternal(writer, status);
    EXPECT_EQ(status, 0);
    // Copies the bytes out, since the writer and its buffer end with this function.
    return {writer.data(), writer.data() + writer.size()};
}

TEST(DeviceGUIDDescriptionTest, ConstructorsSetTheGUIDAndValidityWordOne) {
    const tDescription nil;
    EXPECT_TRUE(sameBytes(nil.getGUID(), _GUID{}));
    EXPECT_EQ(nil.isValid(), 1u);

    const tGUID guid(kDeviceA);
    const tDescription fromGUID(guid);
    EXPECT_TRUE(sameBytes(fromGUID.getGUID(), kDeviceA));
    EXPECT_EQ(fromGUID.isValid(), 1u);
    // The description holds its own GUID, not the argument.
    EXPECT_NE(&fromGUID.getGUID(), &guid);
}

TEST(DeviceGUIDDescriptionTest, EqualityComparesValidityWordAndAllSixteenBytes) {
    struct tCase {
        const char* what;
        tDescription left;
        tDescription right;
        std::uint32_t equal;
    };
    // Goes from a device back to nil, so equality with a fresh description shows that it depends
    // on the present GUID and not on how the object got there.
    tDescription nilAgain{tGUID(kDeviceB)};
    nilAgain.setGUID(tGUID());
    const tCase cases[] = {
        {"two nil descriptions", tDescription(), tDescription(), 1},
        {"nil and a device", tDescription(), tDescription(tGUID(kDeviceA)), 0},
        {"same device", tDescription(tGUID(kDeviceA)), tDescription(tGUID(kDeviceA)), 1},
        {"devices differing in the last byte", tDescription(tGUID(kDeviceA)),
         tDescription(tGUID(kDeviceA2)), 0},
        {"set back to the nil GUID", nilAgain, tDescription(), 1},
        {"same GUID, validity word 0 from a stream", tDescription(tGUID(kDeviceA)),
         withValidityWord(kDeviceA, 0), 0},
        {"same GUID, validity word 7 on both", withValidityWord(kDeviceA, 7),
         withValidityWord(kDeviceA, 7), 1},
    };
    // Each pair is compared both ways round, so an operator that looked at just one side's
    // validity word would fail. The result is a number, 1 or 0, not a bool.
    for (const tCase& c : cases) {
        EXPECT_EQ(c.left == c.right, c.equal) << c.what;
        EXPECT_EQ(c.right == c.left, c.equal) << c.what;
    }
}

TEST(DeviceGUIDDescriptionTest, EqualityIgnoresTheCachedClass) {
    tDescription filled{tGUID(kDeviceA)};
    std::int32_t status = 0;
    // Called for its side effect: getClass stores the class in the object. The getTObjectClass
    // calls below read that stored value without filling it, which is why the second object still
    // reports empty.
    filled.getClass(status);
    const tDescription empty{tGUID(kDeviceA)};
    EXPECT_FALSE(filled.getTObjectClass(status).isEmpty());
    EXPECT_TRUE(empty.getTObjectClass(status).isEmpty());
    EXPECT_EQ(filled == empty, 1u);
}

TEST(DeviceGUIDDescriptionTest, SetGUIDReplacesTheGUIDAndKeepsTheValidityWord) {
    // Starts from word 0 because a constructor would leave 1, and a setGUID that reset the word to
    // 1 would then go unnoticed.
    tDescription description = withValidityWord(kDeviceA, 0);
    description.setGUID(tGUID(kDeviceB));
    EXPECT_TRUE(sameBytes(description.getGUID(), kDeviceB));
    EXPECT_EQ(description.isValid(), 0u);

    // Setting the member from itself changes nothing.
    description.setGUID(description.getGUID());
    // getGUID returns a reference to the member, so source and destination were the same object in
    // the call above. Clearing the member before copying would have left a nil GUID here.
    EXPECT_TRUE(sameBytes(description.getGUID(), kDeviceB));
}

TEST(DeviceGUIDDescriptionTest, CopyingTakesGUIDAndValidityWord) {
    // Both the device and the word 7 differ from what the assignment target below starts with,
    // kDeviceA and 1, so a copy that missed either one is caught.
    const tDescription source = withValidityWord(kDeviceB, 7);

    const tDescription constructed(source);
    EXPECT_TRUE(sameBytes(constructed.getGUID(), kDeviceB));
    EXPECT_EQ(constructed.isValid(), 7u);
    EXPECT_EQ(constructed == source, 1u);

    tDescription assigned{tGUID(kDeviceA)};
    assigned = source;
    EXPECT_EQ(assigned == source, 1u);
    EXPECT_EQ(assigned.isValid(), 7u);

    // Assigning through a reference tests self-assignment without the warning some compilers give
    // for a plain x = x.
    tDescription& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned == source, 1u);
}

// --- clone ----------------------------------------------------------------------------------

TEST(DeviceGUIDDescriptionTest, CloneByEntryStatus) {
    // Zero and positive statuses let the clone go ahead and come back unchanged, so 9 stays 9. A
    // negative one such as -4 also stays as it was, but the answer is null.
    struct tCase {
        std::int32_t before;
        bool cloned;
        std::int32_t after;
    };
    const tDescription source = withValidityWord(kDeviceA, 3);
    for (const tCase c : {tCase{0, true, 0}, tCase{9, true, 9}, tCase{-4, false, -4}}) {
        tKeelLeakCheck leaks;
        std::int32_t status = c.before;
        iCloneable* clone = source.clone(status);
        EXPECT_EQ(status, c.after) << c.before;
        ASSERT_EQ(clone != nullptr, c.cloned) << c.before;
        if (clone != nullptr) {
            // The cast returns an untyped pointer to the part that matches the class ID.
            // Converting it to tDescription is valid only because the ID passed is that of the
            // same type.
            const auto* copy = static_cast<const tDescription*>(
                clone->___CPPKRLDynamicCast(&tDescription::___classID));
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(*copy == source, 1u);
            EXPECT_EQ(copy->isValid(), 3u);
            // A fresh status keeps the entry value, for example 9, out of the class lookup and the
            // destruction, so the check for 0 after them is meaningful.
            std::int32_t local = 0;
            EXPECT_EQ(clone->getClass(local).getRecord(), &tDescription::___myClassImplementation);
            // The caller owns the clone and must destroy it before the leak count. From here on,
            // copy points to a dead object too.
            destroyByClass(clone, local);
            EXPECT_EQ(local, 0);
        }
        EXPECT_EQ(leaks.leakedAllocations(), 0) << c.before;
    }
}

TEST(DeviceGUIDDescriptionTest, CloneWithoutMemoryAnswersNullAndTheAllocatorsStatus) {
    // Running out of memory replaces a positive entry status: 6 becomes kStatusOutOfMemory,
    // whereas a successful clone would have kept the 6.
    struct tCase {
        std::int32_t before;
        std::int32_t after;
    };
    const tDescription source{tGUID(kDeviceA)};
    for (const tCase c : {tCase{0, kStatusOutOfMemory}, tCase{6, kStatusOutOfMemory}}) {
        tKeelLeakCheck leaks;
        std::int32_t status = c.before;
        // The source is built outside the lambda, so only the clone runs under the forced failure.
        // Capturing by reference lets the status it sets reach the checks below.
        iCloneable* clone = keelRunFailingAt(1, [&] { return source.clone(status); });
        EXPECT_EQ(clone, nullptr);
        EXPECT_EQ(status, c.after);
        EXPECT_EQ(leaks.leakedAllocations(), 0);
    }
}

// --- streams --------------------------------------------------------------------------------

TEST(DeviceGUIDDescriptionTest, StreamIsTheValidityWordFollowedByTheGUIDsOwnForm) {
    const std::vector<std::uint8_t> expected = {
        0x01, 0x00, 0x00, 0x00,                         // validity word
        0x04, 0x03, 0x02, 0x01, 0x06, 0x05, 0x08, 0x07, // Data1, Data2, Data3
        0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, // Data4
    };
    const tDescription description{tGUID(kDeviceA)};
    EXPECT_EQ(streamOf(description), expected);

    tMemoryObjectWriter guidAlone;
    std::int32_t status = 0;
    description.getGUID().writeExternal(guidAlone, status);
    // Skipping the 4 bytes of the validity word leaves the 16 that the GUID writes on its own, so
    // the description adds no framing around it.
    EXPECT_EQ(std::vector<std::uint8_t>(expected.begin() + 4, expected.end()),
              std::vector<std::uint8_t>(guidAlone.data(), guidAlone.data() + guidAlone.size()));
}

TEST(DeviceGUIDDescriptionTest, RoundTripsKeepGUIDAndAnyValidityWord) {
    // The word is kept as a full 32-bit value and not reduced to true or false: 2 and 0xFFFFFFFF
    // must come back exactly.
    for (const std::uint32_t word : {1u, 0u, 2u, 0xFFFFFFFFu}) {
        const tDescription written = withValidityWord(kDeviceB, word);
        const std::vector<std::uint8_t> bytes = streamOf(written);
        tDescription read{tGUID(kDeviceA)};
        tMemoryObjectReader reader(bytes.data(), bytes.size());
        std::int32_t status = 0;
        read.readExternal(reader, status);
        EXPECT_EQ(status, 0);
        // Nothing may be left over, because in a longer stream the next reader would start at the
        // wrong byte.
        EXPECT_EQ(reader.remaining(), 0u);
        EXPECT_EQ(read.isValid(), word);
        EXPECT_EQ(read == written, 1u) << word;
    }
}

TEST(DeviceGUIDDescriptionTest, NegativeStatusOnEntryWritesAndReadsNothing) {
    const tDescription description{tGUID(kDeviceA)};
    tMemoryObjectWriter writer;
    std::int32_t status = -2;
    description.writeExternal(writer, status);
    EXPECT_EQ(writer.size(), 0u);
    EXPECT_EQ(status, -2);

    // streamOf uses a status of its own, so these bytes are complete even though the local status
    // is still -2.
    const std::vector<std::uint8_t> bytes = streamOf(tDescription(tGUID(kDeviceB)));
    // Word 5 and kDeviceA both differ from the stream's 1 and kDeviceB, so even a partial read
    // would show.
    tDescription target = withValidityWord(kDeviceA, 5);
    tMemoryObjectReader reader(bytes.data(), bytes.size());
    target.readExternal(reader, status);
    EXPECT_EQ(status, -2);
    EXPECT_EQ(reader.position(), 0u);
    EXPECT_TRUE(sameBytes(target.getGUID(), kDeviceA));
    EXPECT_EQ(target.isValid(), 5u);
}

TEST(DeviceGUIDDescriptionTest, TruncatedStreamFailsAndKeepsTheGUID) {
    const std::vector<std::uint8_t> bytes = streamOf(tDescription(tGUID(kDeviceB)));
    // Tries every length from 0 to 19 of the 20 bytes. Lengths 0 to 3 cut the validity word and 4
    // to 19 cut the GUID, yet the old GUID must survive whole, even when some of the new fields
    // were available.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        tDescription target{tGUID(kDeviceA)};
        tMemoryObjectReader reader(bytes.data(), size);
        std::int32_t status = 0;
        target.readExternal(reader, status);
        EXPECT_LT(status, 0) << size;
        EXPECT_TRUE(sameBytes(target.getGUID(), kDeviceA)) << size;
    }
}

TEST(DeviceGUIDDescriptionTest, TravelsAsAnObjectByItsRegisteredName) {
    std::int32_t status = 0;
    const nVELKAN100::tClass byName =
        nVELKAN100::tClass::forName("nBRAXEN100::tDeviceGUIDStatusDescription", status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(byName.getRecord(), &tDescription::___myClassImplementation);

    // Counting starts after the lookup by name, and the inner block ends the writer, reader and
    // description before the count is read.
    tKeelLeakCheck leaks;
    {
        const tDescription written = withValidityWord(kDeviceB, 0);
        tMemoryObjectWriter writer;
        writer.writeObject(&written, status);
        tMemoryObjectReader reader(writer.data(), writer.size());
        iExternalizable* object = reader.readObject(status);
        ASSERT_EQ(status, 0);
        ASSERT_NE(object, nullptr);
        const auto* read = static_cast<const tDescription*>(
            object->___CPPKRLDynamicCast(&tDescription::___classID));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(*read == written, 1u);
        // Asking for the interface's ID must give the same address as the compiler's own upcast.
        // Both sides are compared as void pointers, so no implicit conversion can hide a wrong
        // offset.
        EXPECT_EQ(object->___CPPKRLDynamicCast(&iStatus2Description::___classID),
                  static_cast<const void*>(static_cast<const iStatus2Description*>(read)));
        // readObject hands over a new object, which has to be destroyed here.
        destroyByClass(object, status);
        EXPECT_EQ(status, 0);
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

TEST(DeviceGUIDDescriptionTest, TravelsInsideAStatus) {
    tKeelLeakCheck leaks;
    {
        const tDescription description{tGUID(kDeviceA)};
        tStatus2 sent;
        sent._allocateImplementationObject(-50104, "driver", "device.cpp", 12, &description);
        // The status carries a separate object, not the caller's pointer.
        ASSERT_NE(sent.getDescription(), &description);

        tMemoryObjectWriter writer;
        std::int32_t status = 0;
        sent.writeExternal(writer, status);
        tStatus2 received;
        tMemoryObjectReader reader(writer.data(), writer.size());
        received.readExternal(reader, status);
        ASSERT_EQ(status, 0);
        // The negative code is data inside the status being sent. It is separate from the running
        // status, which stays 0 because the transfer itself succeeded.
        EXPECT_EQ(received.getCode(), -50104);
        // This pointer still belongs to the received status, so unlike an object from readObject
        // it is not destroyed here; it goes when the block ends, ahead of the leak count.
        const iStatus2Description* carried = received.getDescription();
        ASSERT_NE(carried, nullptr);
        const auto* read = static_cast<const tDescription*>(
            carried->___CPPKRLDynamicCast(&tDescription::___classID));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(*read == description, 1u);
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

} // namespace
} // namespace nBRAXEN100
