// VELKAN's memory reader on streams that lie: truncated, forged counts and lengths, nesting
// without end, huge or unknown class names, classes that cannot be read, frames whose
// length disagrees with their content, and bad markers. Each must end in a negative status
// of VELKAN's own, without a crash, a leak or an allocation that the stream did not pay for.
#include <string>

#include "velkanTestClasses.h"

namespace nVELKANTEST {
namespace {

using tBytes = std::vector<std::uint8_t>;

class VelkanHostile : public tVelkanTest {
protected:
    // Reads one object from `bytes`; answers the status, destroying whatever came back.
    static std::int32_t readOneObject(const tBytes& bytes) {
        tMemoryObjectReader reader(bytes.data(), bytes.size());
        std::int32_t status = 0;
        iExternalizable* object = reader.readObject(status);
        // An object comes back exactly when the status is not negative, so no failure may hand out
        // a half-read object, and success may not give null for the streams used here.
        EXPECT_EQ(object == nullptr, status < 0);
        // Reached with null after every failed read, so destroy() has to accept it.
        destroy(object);
        return status;
    }

    // Heap bytes the call obtains beyond what was live before it, and the allocation calls.
    template <class F> static std::pair<std::size_t, std::uint64_t> cost(F&& call) {
        // The live bytes are noted before the peak is reset, so the difference is what the call
        // added at its highest point. A call that allocates nothing gives 0 for both numbers.
        // Memory freed again inside the call still counts.
        const std::size_t live = keelLiveBytes();
        const std::uint64_t calls = keelAllocationCalls();
        keelResetPeakBytes();
        call();
        return {keelPeakBytes() - live, keelAllocationCalls() - calls};
    }
};

// --- truncation -----------------------------------------------------------------------------

TEST_F(VelkanHostile, EveryPrefixOfAValidStreamFails) {
    std::int32_t status = 0;
    tNode node;
    node.value = 1;
    node.child = new (status) tSample(7, u"a label long enough to need its own storage");
    const tSample sample(8, u"Hi");

    tMemoryObjectWriter writer;
    writer.writeU32(0x01020304, status);
    writer.writeWideString(u"Gr\u00FC\u00DFe", status);
    writer.writeObject(&node, status);
    writer.writeObject(nullptr, status);
    writer.writeObject(&sample, status);
    writer.writeString("end", status);
    writer.writeBool(true, status);
    writer.writeF64(1.5, status);
    ASSERT_EQ(status, 0);
    const tBytes full = toVector(writer);

    // Runs up to and including the full size. The last round is the counterpart that must succeed,
    // which shows that the shorter ones fail for their length alone.
    for (std::size_t size = 0; size <= full.size(); ++size) {
        SCOPED_TRACE(size);
        tKeelLeakCheck leaks;
        tMemoryObjectReader reader(full.data(), size);
        // One status passes through all the reads. Once a read has failed, the later ones still
        // run, and none of them may set the status back to 0.
        status = 0;
        reader.readU32(status);
        reader.readWideString(status);
        iExternalizable* first = reader.readObject(status);
        iExternalizable* none = reader.readObject(status);
        iExternalizable* second = reader.readObject(status);
        reader.readString(status);
        reader.readBool(status);
        const double last = reader.readF64(status);
        if (size == full.size()) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(last, 1.5);
            EXPECT_NE(first, nullptr);
            EXPECT_NE(second, nullptr);
        } else {
            // Which of the two appears depends on the cut: inside a fixed-size value the stream
            // ends, while inside a string or an object body the announced length exceeds what is
            // left.
            EXPECT_TRUE(status == kVelkanStatusEndOfStream || status == kVelkanStatusCountTooLarge)
                << status;
        }
        EXPECT_EQ(none, nullptr);
        // The first object may be complete although a later read failed, so it is destroyed in
        // every round, before the leak count is read.
        destroy(first);
        destroy(second);
        EXPECT_EQ(leaks.leakedAllocations(), 0);
    }
}

// --- forged counts --------------------------------------------------------------------------

struct tCountCase {
    const char* name;
    // Chooses readWideString, whose count is in units of two bytes, over readString, whose count
    // is in bytes.
    bool wide;
    std::uint32_t count;
    std::size_t bytesAfter;
    std::int32_t expected;
};

TEST_F(VelkanHostile, ACountLargerThanTheRestFailsBeforeAnythingIsAllocated) {
    // The wrapping case is chosen with care: 0x80000006 * 2 is 0x10000000C, which leaves 12 in 32
    // bits, exactly the bytes that follow, so a 32-bit product would accept it. Seven wide units
    // need 14 bytes where 13 are left. The last four cases sit on the allowed side of the limit.
    const tCountCase cases[] = {
        {"narrow, forged", false, 0xFFFFFFFF, 12, kVelkanStatusCountTooLarge},
        {"wide, forged", true, 0xFFFFFFFF, 12, kVelkanStatusCountTooLarge},
        {"wide, twice the count wraps", true, 0x80000006, 12, kVelkanStatusCountTooLarge},
        {"narrow, one too many", false, 13, 12, kVelkanStatusCountTooLarge},
        {"wide, half a unit short", true, 7, 13, kVelkanStatusCountTooLarge},
        {"narrow, exactly the rest", false, 12, 12, 0},
        {"wide, exactly the rest", true, 6, 12, 0},
        {"wide, an odd byte left", true, 6, 13, 0},
        {"narrow, empty", false, 0, 0, 0},
    };
    for (const tCountCase& c : cases) {
        SCOPED_TRACE(c.name);
        tStreamBytes bytes;
        bytes.u32(c.count).text(std::string(c.bytesAfter, 'x'));
        tMemoryObjectReader reader(bytes.data(), bytes.size());
        std::int32_t status = 0;
        std::size_t size = 0;
        const auto [peak, calls] = cost([&] {
            // The string is destroyed inside the measured call, so its size alone is kept.
            size = c.wide ? reader.readWideString(status).size() : reader.readString(status).size();
        });
        EXPECT_EQ(status, c.expected);
        if (c.expected < 0) {
            EXPECT_EQ(size, 0u);
            // No allocation at all, not merely a small one: the count has to be checked against
            // the rest before any storage is requested for it.
            EXPECT_EQ(calls, 0u);
            EXPECT_EQ(peak, 0u);
        } else {
            EXPECT_EQ(size, c.count);
            // The accepted strings hold at most 12 bytes of text; 64 leaves room for a terminator
            // and rounding.
            EXPECT_LE(peak, 64u);
        }
    }
}

TEST_F(VelkanHostile, AStringCountIsBoundedByTheBodyOfItsObject) {
    // The sample's label claims 8 units: the stream holds them, but its frame does not.
    tStreamBytes bytes;
    // The body of 8 bytes is used up by the id and the count, so nothing remains for the label.
    // The 16 bytes that follow lie outside the frame, and a check against the whole stream would
    // wrongly accept them.
    bytes.frame("test::tSample", 8).u32(7).u32(8).text(std::string(16, 'x'));
    EXPECT_EQ(readOneObject(bytes.bytes()), kVelkanStatusCountTooLarge);
}

TEST_F(VelkanHostile, ABodyLengthLargerThanTheRestFailsBeforeTheObjectIsMade) {
    // The body really has 4 + 4 + 2 + 2 = 12 bytes, so 13 is the smallest length that is too
    // large. 0x80000000 would turn negative if taken as a signed number.
    for (const std::uint32_t length : {0xFFFFFFFFu, 0x80000000u, 13u}) {
        tStreamBytes bytes;
        bytes.frame("test::tSample", length).u32(7).u32(2).u16('H').u16('i');
        const std::uint64_t calls = keelAllocationCalls();
        EXPECT_EQ(readOneObject(bytes.bytes()), kVelkanStatusCountTooLarge) << length;
        // An unchanged count shows that the factory was not even called.
        EXPECT_EQ(keelAllocationCalls(), calls);
    }
}

// --- nesting --------------------------------------------------------------------------------

// `depth` nodes, each the child of the one before, the last with a null child; every frame
// length is consistent, so only the depth is wrong.
tBytes nestedNodes(std::size_t depth) {
    const std::string name = "test::tNode";
    // A frame starts with the marker, the name's length, the name and the body's length: 1 + 4 +
    // 11 + 4 = 20 bytes for this name.
    const std::uint32_t header = static_cast<std::uint32_t>(1 + 4 + name.size() + 4);
    std::vector<std::uint32_t> body(depth);
    // The innermost body is its value and the marker of the null child, 5 bytes. This needs a
    // depth of at least 1.
    body[depth - 1] = 4 + 1;
    // Runs from the inside out, because a body contains the whole frame of its child. For a depth
    // of 2 the lengths are 5 and then 4 + 20 + 5 = 29. The decrement inside the condition ends the
    // loop at 0 without wrapping.
    for (std::size_t i = depth - 1; i-- > 0;) {
        body[i] = 4 + header + body[i + 1];
    }
    tStreamBytes bytes;
    for (std::size_t i = 0; i < depth; ++i) {
        bytes.frame(name, body[i]).u32(static_cast<std::uint32_t>(i));
    }
    // A single null marker ends the whole chain, since each body closes together with its child.
    bytes.u8(0);
    return bytes.bytes();
}

TEST_F(VelkanHostile, NestingStopsAtTheLimit) {
    // Tests both sides of the limit: exactly kMaxNesting objects are read, and one more is
    // refused.
    constexpr std::size_t kMax = tMemoryObjectReader::kMaxNesting;
    EXPECT_EQ(readOneObject(nestedNodes(kMax)), 0);
    EXPECT_EQ(readOneObject(nestedNodes(kMax + 1)), kVelkanStatusNestingTooDeep);
}

TEST_F(VelkanHostile, ADeeplyNestedStreamFailsInBoundedMemory) {
    const tBytes bytes = nestedNodes(100000);
    std::int32_t status = 0;
    const auto [peak, calls] = cost([&] { status = readOneObject(bytes); });
    EXPECT_EQ(status, kVelkanStatusNestingTooDeep);
    // One allocation for each object up to the limit and none for the object beyond it, so the
    // cost depends on the limit and not on the 100000 levels in the stream.
    EXPECT_EQ(calls, std::uint64_t{tMemoryObjectReader::kMaxNesting});
    EXPECT_LE(peak, tMemoryObjectReader::kMaxNesting * (sizeof(tNode) + 64));
}

// --- what a read may hold -------------------------------------------------------------------

// Every read of the reader's own, whole or cut short, holds no more than readPeakBound of the
// bytes it was given: strings of each length about the point where the text leaves the
// string object for the heap, objects made by class name, the deepest nesting, and counts
// forged past the end.
TEST_F(VelkanHostile, EveryReadStaysWithinThePeakBound) {
    struct tCase {
        std::string name;
        tBytes bytes;
        void (*read)(tMemoryObjectReader&, std::int32_t&);
    };
    const auto narrow = [](tMemoryObjectReader& r, std::int32_t& s) { r.readString(s); };
    const auto wide = [](tMemoryObjectReader& r, std::int32_t& s) { r.readWideString(s); };
    const auto object = [](tMemoryObjectReader& r, std::int32_t& s) { destroy(r.readObject(s)); };
    std::vector<tCase> cases;
    for (const std::uint32_t length : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 31u, 32u, 100u, 70000u}) {
        tStreamBytes text;
        text.u32(length).text(std::string(length, 'x'));
        cases.push_back({"narrow of " + std::to_string(length), text.bytes(), narrow});
        tStreamBytes units;
        units.u32(length).text(std::string(2 * std::size_t{length}, 'x'));
        cases.push_back({"wide of " + std::to_string(length), units.bytes(), wide});
        tStreamBytes sample;
        sample.frame("test::tSample", 8 + 2 * length).u32(7).u32(length);
        sample.text(std::string(2 * std::size_t{length}, 'x'));
        cases.push_back({"sample labelled " + std::to_string(length), sample.bytes(), object});
    }
    tStreamBytes forged;
    forged.u32(0xFFFFFFFF).text("xxxx");
    cases.push_back({"narrow, forged", forged.bytes(), narrow});
    cases.push_back({"wide, forged", forged.bytes(), wide});
    cases.push_back({"deepest nesting", nestedNodes(tMemoryObjectReader::kMaxNesting), object});
    cases.push_back({"too deep", nestedNodes(tMemoryObjectReader::kMaxNesting + 1), object});
    for (const tCase& c : cases) {
        for (const std::size_t size : {c.bytes.size(), c.bytes.size() - 1}) {
            SCOPED_TRACE(c.name + ", " + std::to_string(size) + " bytes");
            tKeelLeakCheck leaks;
            tMemoryObjectReader reader(c.bytes.data(), size);
            std::int32_t status = 0;
            const std::size_t peak = cost([&] { c.read(reader, status); }).first;
            EXPECT_LE(peak, readPeakBound(size));
            EXPECT_EQ(leaks.leakedAllocations(), 0);
        }
    }
}

// --- class names ----------------------------------------------------------------------------

struct tNameCase {
    const char* name;
    std::string className;
    std::int32_t expected;
};

TEST_F(VelkanHostile, ClassNamesAreBoundedAndMustBeKnown) {
    constexpr std::size_t kLongest = tMemoryObjectReader::kMaxClassNameLength;
    // A name of exactly the permitted length passes the length check and fails as unknown, which
    // fixes the limit from both sides. The last name needs its explicit length of 15, because the
    // constructor would otherwise stop at the NUL; a lookup that stopped there too would find the
    // known class.
    const tNameCase cases[] = {
        {"1 MiB", std::string(1 << 20, 'n'), kVelkanStatusNameTooLong},
        {"one too long", std::string(kLongest + 1, 'n'), kVelkanStatusNameTooLong},
        {"longest, unknown", std::string(kLongest, 'n'), kVelkanStatusUnknownClass},
        {"unknown", "test::tMissing", kVelkanStatusUnknownClass},
        {"a prefix of a known one", "test::tSampl", kVelkanStatusUnknownClass},
        {"empty", "", kVelkanStatusUnknownClass},
        {"shorter than a word", "t::x", kVelkanStatusUnknownClass},
        {"a known one with a NUL inside", std::string("test::tSample\0x", 15),
         kVelkanStatusUnknownClass},
    };
    for (const tNameCase& c : cases) {
        SCOPED_TRACE(c.name);
        tStreamBytes bytes;
        // The body is a valid sample of 12 bytes, so the name is the one thing wrong with the
        // stream.
        bytes.frame(c.className, 12).u32(7).u32(2).u16('H').u16('i');
        std::int32_t status = 0;
        const auto [peak, calls] = cost([&] { status = readOneObject(bytes.bytes()); });
        EXPECT_EQ(status, c.expected);
        EXPECT_EQ(calls, 0u);
        EXPECT_EQ(peak, 0u);
    }
}

TEST_F(VelkanHostile, AClassThatIsNotExternalizableIsRefusedAndDestroyed) {
    tStreamBytes bytes;
    bytes.frame("test::tPlain", 0);
    const std::uint64_t calls = keelAllocationCalls();
    EXPECT_EQ(readOneObject(bytes.bytes()), kVelkanStatusNotExternalizable);
    EXPECT_EQ(keelAllocationCalls(), calls + 1) << "the object was made, then destroyed";
}

TEST_F(VelkanHostile, AFactoryThatRefusesGivesItsOwnStatus) {
    tStreamBytes bytes;
    bytes.frame("test::tRefusing", 0);
    // The factory's status must come through unchanged instead of being replaced by one of the
    // reader's own.
    EXPECT_EQ(readOneObject(bytes.bytes()), kRefusedStatus);
}

TEST_F(VelkanHostile, AClassGoneFromTheRegistryIsUnknown) {
    // Declared outside the block so that the bytes outlive the class record and can be read again
    // without it.
    tBytes bytes;
    {
        const tClassImplementation record("test::tBrief", &testFactory<tSample>, &testDeleter,
                                          &tSample::___classID);
        tSample sample(1, u"x");
        std::int32_t status = 0;
        // Makes the writer store the sample under the short-lived name. The record is declared
        // before the sample and so outlives it.
        sample.setTObjectClass(tClass(&record), status);
        tMemoryObjectWriter writer;
        writer.writeObject(&sample, status);
        ASSERT_EQ(status, 0);
        bytes = toVector(writer);
        // Reading works while the record exists, so the failure after the block comes from its
        // absence and not from the bytes.
        EXPECT_EQ(readOneObject(bytes), 0);
    }
    EXPECT_EQ(readOneObject(bytes), kVelkanStatusUnknownClass);
}

// --- frames ---------------------------------------------------------------------------------

struct tFrameCase {
    std::uint32_t bodyLength;
    std::int32_t expected;
};

TEST_F(VelkanHostile, TheBodyLengthMustMatchWhatTheClassReads) {
    // A sample's body is 12 bytes: its id, and a label of 2 units. One spare byte follows.
    const tFrameCase cases[] = {
        {12, 0},
        {13, kVelkanStatusFrameMismatch},
        {11, kVelkanStatusCountTooLarge},
        {8, kVelkanStatusCountTooLarge},
        {7, kVelkanStatusEndOfStream},
        {3, kVelkanStatusEndOfStream},
        {0, kVelkanStatusEndOfStream},
    };
    for (const tFrameCase& c : cases) {
        tStreamBytes bytes;
        // The spare byte makes a length of 13 fit into the stream. Without it, that case would
        // fail earlier, as a length larger than the rest.
        bytes.frame("test::tSample", c.bodyLength).u32(7).u32(2).u16('H').u16('i').u8(0xEE);
        EXPECT_EQ(readOneObject(bytes.bytes()), c.expected) << c.bodyLength;
    }
}

TEST_F(VelkanHostile, AFaultyInnerFrameDestroysTheWholeObject) {
    // node(1) -> node(2) -> sample whose frame is one byte too long.
    const std::string node = "test::tNode";
    const std::string sample = "test::tSample";
    const std::uint32_t sampleBody = 13;
    // The lengths are built from the inside out: 4 + 1 + 4 + 13 + 4 + 13 = 39 for the inner node,
    // and 4 + 1 + 4 + 11 + 4 + 39 = 63 for the outer one. Both include the extra byte, so the
    // sample's frame alone disagrees with its content.
    const std::uint32_t innerBody =
        4 + 1 + 4 + static_cast<std::uint32_t>(sample.size()) + 4 + sampleBody;
    const std::uint32_t outerBody =
        4 + 1 + 4 + static_cast<std::uint32_t>(node.size()) + 4 + innerBody;
    tStreamBytes bytes;
    bytes.frame(node, outerBody).u32(1).frame(node, innerBody).u32(2);
    bytes.frame(sample, sampleBody).u32(7).u32(2).u16('H').u16('i').u8(0);
    const std::uint64_t calls = keelAllocationCalls();
    EXPECT_EQ(readOneObject(bytes.bytes()), kVelkanStatusFrameMismatch);
    // Two nodes and one sample had been made when the mismatch showed, so the failure has to take
    // down both levels above it too.
    EXPECT_EQ(keelAllocationCalls(), calls + 3);
}

// --- markers --------------------------------------------------------------------------------

TEST_F(VelkanHostile, MarkersOtherThanZeroOrOneAreRefused) {
    // 0 and 1 are the valid markers. The values cover the first one above them and both sides of
    // the sign bit, in case a byte is read as signed.
    for (const std::uint8_t marker : {2, 0x7F, 0x80, 0xFF}) {
        // Four more bytes follow, so the refusal cannot come from the end of the stream.
        const tBytes bytes = {marker, 0, 0, 0, 0};
        EXPECT_EQ(readOneObject(bytes), kVelkanStatusBadMarker) << int{marker};

        tMemoryObjectReader reader(bytes.data(), bytes.size());
        std::int32_t status = 0;
        EXPECT_FALSE(reader.readBool(status));
        EXPECT_EQ(status, kVelkanStatusBadMarker) << int{marker};
    }
}

TEST_F(VelkanHostile, AnEmptyStreamHasNothingToRead) {
    // Without any bytes the pointer may be null; the reader has to look at the size before it
    // touches the data.
    tMemoryObjectReader reader(nullptr, 0);
    std::int32_t status = 0;
    EXPECT_EQ(reader.readObject(status), nullptr);
    EXPECT_EQ(status, kVelkanStatusEndOfStream);
}

} // namespace
} // namespace nVELKANTEST
