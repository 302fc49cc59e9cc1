// VELKAN's memory writer and reader on sound streams: round trips, the exact encoding, objects
// (nested and null), the negative status, and running out of memory.
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "velkanTestClasses.h"

namespace nVELKANTEST {
namespace {

using tBytes = std::vector<std::uint8_t>;

// --- round trips ----------------------------------------------------------------------------

template <class T> using tLimits = std::numeric_limits<T>;

// The helper takes pointers to member functions, so one loop serves every write/read pair, and a
// new value type needs only one more call.
class VelkanRoundTrip : public tVelkanTest {
protected:
    // Writes each value with `write`, reads them back in order with `read`, and checks that
    // the reader ends exactly at the end.
    template <class T, class W, class R>
    void roundTrip(std::initializer_list<T> values, W write, R read) {
        // All values share one stream. A value written too wide or too narrow therefore shifts
        // every later one and shows up even if its own bits look right.
        tMemoryObjectWriter writer;
        std::int32_t status = 0;
        for (const T& value : values) {
            (writer.*write)(value, status);
        }
        // ASSERT leaves only this helper, not the calling test, so the remaining types are still
        // tried after one of them fails.
        ASSERT_EQ(status, 0);
        tMemoryObjectReader reader(writer.data(), writer.size());
        for (const T& value : values) {
            EXPECT_EQ((reader.*read)(status), value);
        }
        EXPECT_EQ(status, 0);
        // Catches a reader that returns the right values but consumes the wrong amount. The seven
        // 16-bit values, for example, must leave the position at 14.
        EXPECT_EQ(reader.remaining(), 0u);
        EXPECT_EQ(reader.position(), writer.size());
    }
};

// The element type is given explicitly at each call. Plain literals would deduce int, and a list
// mixing limits with literals, such as std::int8_t beside int, would not deduce at all.
TEST_F(VelkanRoundTrip, Integers) {
    using W = tMemoryObjectWriter;
    using R = tMemoryObjectReader;
    roundTrip<bool>({false, true, true, false}, &W::writeBool, &R::readBool);
    roundTrip<std::int8_t>({tLimits<std::int8_t>::min(), -1, 0, 1, tLimits<std::int8_t>::max()},
                           &W::writeI8, &R::readI8);
    roundTrip<std::uint8_t>({0, 1, 0x7F, 0x80, 0xFF}, &W::writeU8, &R::readU8);
    roundTrip<std::int16_t>(
        {tLimits<std::int16_t>::min(), -256, -1, 0, 1, 255, tLimits<std::int16_t>::max()},
        &W::writeI16, &R::readI16);
    // 0x00FF and 0xFF00 are byte swaps of each other, so a swap on one side only is caught here. A
    // swap on both sides would cancel out, which is why the exact-byte tests exist as well.
    roundTrip<std::uint16_t>({0, 1, 0x00FF, 0xFF00, 0x8000, 0xFFFF}, &W::writeU16, &R::readU16);
    roundTrip<std::int32_t>(
        {tLimits<std::int32_t>::min(), -65536, -1, 0, 1, 0x01020304, tLimits<std::int32_t>::max()},
        &W::writeI32, &R::readI32);
    roundTrip<std::uint32_t>({0, 1, 0x80000000u, 0xDEADBEEFu, 0xFFFFFFFFu}, &W::writeU32,
                             &R::readU32);
    // The bytes of 0x0102030405060708 all differ, so a lost, repeated or misplaced byte changes
    // the result; 0 and -1 alone could not show that.
    roundTrip<std::int64_t>(
        {tLimits<std::int64_t>::min(), -1, 0, 1, 0x0102030405060708, tLimits<std::int64_t>::max()},
        &W::writeI64, &R::readI64);
    roundTrip<std::uint64_t>({0, 1, 0x8000000000000000u, 0xFEDCBA9876543210u, ~0ull}, &W::writeU64,
                             &R::readU64);
}

// Floating-point values must come back bit for bit, NaN payloads and signed zeros included.
TEST_F(VelkanRoundTrip, FloatingPointBits) {
    // In order: both zeros, 1.0, the smallest subnormal, the largest finite value, both
    // infinities, then NaNs. 0x7FA00000 has the quiet bit clear, so it is a signaling NaN, and a
    // conversion through arithmetic could change it. The 64-bit list follows the same pattern.
    const std::uint32_t f32Bits[] = {0x00000000, 0x80000000, 0x3F800000, 0x00000001,
                                     0x7F7FFFFF, 0x7F800000, 0xFF800000, 0x7FC00000,
                                     0x7FC12345, 0xFFC00001, 0x7FA00000};
    const std::uint64_t f64Bits[] = {0x0000000000000000, 0x8000000000000000, 0x3FF0000000000000,
                                     0x0000000000000001, 0x7FEFFFFFFFFFFFFF, 0x7FF0000000000000,
                                     0xFFF0000000000000, 0x7FF8000000000000, 0x7FF8DEADBEEF0001,
                                     0xFFF8000000000001, 0x7FF4000000000000};
    tMemoryObjectWriter writer;
    std::int32_t status = 0;
    for (const std::uint32_t bits : f32Bits) {
        writer.writeF32(std::bit_cast<float>(bits), status);
    }
    for (const std::uint64_t bits : f64Bits) {
        writer.writeF64(std::bit_cast<double>(bits), status);
    }
    ASSERT_EQ(status, 0);
    // Values carry no type tag in the stream, so the reads must repeat the order of the writes:
    // eleven floats in 44 bytes, then eleven doubles in 88.
    tMemoryObjectReader reader(writer.data(), writer.size());
    for (const std::uint32_t bits : f32Bits) {
        // The comparison is made on the integer bits, because as floats a NaN never equals itself
        // and -0.0 equals 0.0, so one case would fail wrongly and the other pass wrongly.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(reader.readF32(status)), bits) << std::hex << bits;
    }
    for (const std::uint64_t bits : f64Bits) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(reader.readF64(status)), bits) << std::hex << bits;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(reader.remaining(), 0u);
}

TEST_F(VelkanRoundTrip, Strings) {
    const std::u16string longWide(1000, u'\u00E9');
    // Units that are no characters on their own: a non-character and a lone surrogate.
    const char16_t kOddUnits[] = {0xFFFF, 0xD800, 0x0100};
    const std::string longNarrow(5000, 'z');
    {
        // The string with an embedded NUL needs its explicit length of 10 (3 + 1 + 6), as a plain
        // literal would end at the NUL. The \xFF\x80 tail is not valid UTF-8 and must still come
        // back unchanged: narrow strings are bytes here, not checked text.
        const nSTL::string narrow[] = {"",
                                       "a",
                                       "plain text",
                                       nSTL::string("nul\0inside", 10),
                                       "\xC3\xA9t\xC3\xA9 \xFF\x80",
                                       longNarrow.c_str()};
        tMemoryObjectWriter writer;
        std::int32_t status = 0;
        for (const nSTL::string& value : narrow) {
            writer.writeString(value, status);
        }
        tMemoryObjectReader reader(writer.data(), writer.size());
        for (const nSTL::string& value : narrow) {
            EXPECT_EQ(reader.readString(status), value);
        }
        // The status is not reset between writing and reading, so this also covers the writes: a
        // failed write would leave it negative.
        EXPECT_EQ(status, 0);
        EXPECT_EQ(reader.remaining(), 0u);
    }
    {
        // Lengths count 16-bit units, not characters: the emoji takes two units, and the NUL case
        // has 6. kOddUnits has no terminator, so its count of 3 must be passed. Its last unit,
        // 0x0100, has a zero low byte, which must not be taken for an end.
        const nSTL::wstring wide[] = {u"",
                                      u"x",
                                      u"Gr\u00FC\u00DFe",
                                      u"\u65E5\u672C\u8A9E",
                                      u"\U0001F600 pair",
                                      nSTL::wstring(u"nul\0in", 6),
                                      nSTL::wstring(kOddUnits, 3),
                                      longWide.c_str()};
        tMemoryObjectWriter writer;
        std::int32_t status = 0;
        for (const nSTL::wstring& value : wide) {
            writer.writeWideString(value, status);
        }
        tMemoryObjectReader reader(writer.data(), writer.size());
        for (const nSTL::wstring& value : wide) {
            EXPECT_EQ(reader.readWideString(status), value);
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(reader.remaining(), 0u);
    }
}

// --- exact bytes ----------------------------------------------------------------------------

struct tEncodingCase {
    // Printed when a check fails, since all cases run inside one test and the line number alone
    // would not tell them apart.
    const char* name;
    // Takes the writer and the status as arguments, so that each case can run on a fresh writer
    // made by the loop.
    std::function<void(tMemoryObjectWriter&, std::int32_t&)> write;
    // The whole stream that `write` must produce, not just a prefix.
    tBytes bytes;
};

class VelkanEncoding : public tVelkanTest {};

// Strings are a 32-bit count of units followed by the units, with no terminator. Worked values:
// 1.0f is 0x3F800000, hence 00 00 80 3F; U+1F600 becomes the units D83D and DE00, so its count is
// 2 and its bytes are 3D D8 00 DE.
TEST_F(VelkanEncoding, ValuesAreWrittenLittleEndian) {
    const tEncodingCase cases[] = {
        {"bool", [](auto& w, auto& s) { w.writeBool(false, s), w.writeBool(true, s); }, {0, 1}},
        {"i8", [](auto& w, auto& s) { w.writeI8(-2, s); }, {0xFE}},
        {"i16", [](auto& w, auto& s) { w.writeI16(-2, s); }, {0xFE, 0xFF}},
        {"u16", [](auto& w, auto& s) { w.writeU16(0x0102, s); }, {0x02, 0x01}},
        {"i32", [](auto& w, auto& s) { w.writeI32(-2, s); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"u32", [](auto& w, auto& s) { w.writeU32(0x01020304, s); }, {4, 3, 2, 1}},
        {"i64",
         [](auto& w, auto& s) { w.writeI64(-2, s); },
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"u64",
         [](auto& w, auto& s) { w.writeU64(0x0102030405060708, s); },
         {8, 7, 6, 5, 4, 3, 2, 1}},
        {"f32", [](auto& w, auto& s) { w.writeF32(1.0f, s); }, {0, 0, 0x80, 0x3F}},
        {"f64", [](auto& w, auto& s) { w.writeF64(-2.0, s); }, {0, 0, 0, 0, 0, 0, 0, 0xC0}},
        {"string", [](auto& w, auto& s) { w.writeString("ab", s); }, {2, 0, 0, 0, 'a', 'b'}},
        {"empty string", [](auto& w, auto& s) { w.writeString("", s); }, {0, 0, 0, 0}},
        {"wide string",
         [](auto& w, auto& s) { w.writeWideString(u"\u00E9\u20AC", s); },
         {2, 0, 0, 0, 0xE9, 0x00, 0xAC, 0x20}},
        {"surrogate pair",
         [](auto& w, auto& s) { w.writeWideString(u"\U0001F600", s); },
         {2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE}},
        {"null object", [](auto& w, auto& s) { w.writeObject(nullptr, s); }, {0}},
    };
    for (const tEncodingCase& c : cases) {
        // A new writer per case keeps the bytes of earlier cases out of the comparison.
        tMemoryObjectWriter writer;
        std::int32_t status = 0;
        c.write(writer, status);
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_EQ(toVector(writer), c.bytes) << c.name;
    }
}

// The example of docs/object-stream.md.
TEST_F(VelkanEncoding, AnObjectIsFramedWithItsClassNameAndBodyLength) {
    // The body is 4 bytes of id, 4 of label count and 2 units of 2 bytes, 12 in all. With the
    // marker, the name length, 13 name bytes and the body length the object takes 1 + 4 + 13 + 4 +
    // 12 = 34 bytes.
    const tSample sample(7, u"Hi");
    tMemoryObjectWriter writer;
    std::int32_t status = 0;
    writer.writeObject(&sample, status);
    ASSERT_EQ(status, 0);
    const tBytes expected = {0x01,                   // object
                             0x0D, 0x00, 0x00, 0x00, // name length 13
                             't',  'e',  's',  't',  ':',  ':',  't',  'S',  'a',
                             'm',  'p',  'l',  'e',  0x0C, 0x00, 0x00, 0x00,  // body length 12
                             0x07, 0x00, 0x00, 0x00,                          // id
                             0x02, 0x00, 0x00, 0x00, 'H',  0x00, 'i',  0x00}; // label
    EXPECT_EQ(toVector(writer), expected);
}

TEST_F(VelkanEncoding, NestedFramesMatchTheHandMadeForm) {
    std::int32_t status = 0;
    tNode outer;
    outer.value = 0xA1;
    auto* inner = new (status) tNode();
    inner->value = 0xB2;
    outer.child = inner;

    tMemoryObjectWriter writer;
    writer.writeObject(&outer, status);
    ASSERT_EQ(status, 0);

    const std::string name = "test::tNode";
    // Four bytes for the value and one for the marker of the null child.
    const std::uint32_t innerBody = 4 + 1;
    // A body length covers the complete frames of nested objects, headers included: 4 for the
    // value, then marker 1, name length 4, name 11, body length 4 and the inner body 5, which
    // makes 29. The writer can know this number only once the child is accounted for.
    const std::uint32_t outerBody = 4 + 1 + 4 + 11 + 4 + innerBody;
    // The expected bytes are put together without the writer, so that an error in its length
    // calculation cannot appear on both sides of the comparison.
    tStreamBytes expected;
    expected.frame(name, outerBody).u32(0xA1).frame(name, innerBody).u32(0xB2).u8(0);
    EXPECT_EQ(toVector(writer), expected.bytes());
}

TEST_F(VelkanEncoding, TheGUIDIsWrittenFieldByField) {
    const tGUID guid(_GUID{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}});
    tMemoryObjectWriter writer;
    std::int32_t status = 0;
    // writeExternal is called directly, so there is no marker, class name or length around the
    // fields, just 4 + 2 + 2 + 8 = 16 bytes.
    guid.writeExternal(writer, status);
    ASSERT_EQ(status, 0);
    // The first three fields are little-endian numbers, while the last eight are single bytes in
    // their own order. The outer parentheses are needed because the macro would otherwise split
    // the braced list at its commas.
    EXPECT_EQ(toVector(writer), (tBytes{4, 3, 2, 1, 6, 5, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16}));

    tGUID back;
    tMemoryObjectReader reader(writer.data(), writer.size());
    back.readExternal(reader, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(back == guid);

    // A GUID read only in part keeps its value.
    tGUID partial(_GUID{1, 2, 3, {4}});
    const tGUID before(partial);
    // Only the last of the 16 bytes is missing, so the first fields can all be read before the
    // failure. The old value survives only if readExternal stores nothing until every field has
    // arrived.
    tMemoryObjectReader truncated(writer.data(), 15);
    partial.readExternal(truncated, status);
    EXPECT_EQ(status, kVelkanStatusEndOfStream);
    EXPECT_TRUE(partial == before);
}

// --- objects --------------------------------------------------------------------------------

class VelkanObjects : public tVelkanTest {
protected:
    // Returns a copy of the bytes, because the writer is gone when the helper returns. It checks
    // with EXPECT, as ASSERT is not allowed in a function that returns a value.
    tBytes write(const iExternalizable* object) {
        tMemoryObjectWriter writer;
        std::int32_t status = 0;
        writer.writeObject(object, status);
        EXPECT_EQ(status, 0);
        return toVector(writer);
    }
};

TEST_F(VelkanObjects, ANullObjectReadsAsNull) {
    const tBytes bytes = write(nullptr);
    tMemoryObjectReader reader(bytes.data(), bytes.size());
    std::int32_t status = 0;
    EXPECT_EQ(reader.readObject(status), nullptr);
    // Null is also what a failed read returns; only the status tells a stored null from an error.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(reader.remaining(), 0u);
}

TEST_F(VelkanObjects, AnObjectIsMadeByItsClassNameAndReadsItsFields) {
    const tSample sample(0xCAFE, u"\u00C5ngstr\u00F6m and more than a few units");
    const tBytes bytes = write(&sample);
    tMemoryObjectReader reader(bytes.data(), bytes.size());
    std::int32_t status = 0;
    iExternalizable* object = reader.readObject(status);
    // Must stop the test here, since the following lines use the pointer.
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(reader.remaining(), 0u);
    // The cast goes by class ID and can answer null. The static_cast is right only because its
    // target type matches the ID that was asked for.
    auto* back = static_cast<tSample*>(object->___CPPKRLDynamicCast(&tSample::___classID));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->id, sample.id);
    EXPECT_EQ(back->label, sample.label);
    // The new object must also report the registered record of its class, because a later write
    // takes the class name from there.
    EXPECT_EQ(object->___ORBGetTObject().getClass(status), tClass(&tSample::record));
    // The caller owns what readObject returns and has to destroy it.
    destroy(object);
}

TEST_F(VelkanObjects, NestedObjectsAndNullChildrenComeBack) {
    std::int32_t status = 0;
    // outer node -> middle node -> sample; a second chain ends in a null child.
    tNode outer;
    outer.value = 1;
    auto* middle = new (status) tNode();
    middle->value = 2;
    outer.child = middle;
    tSample* leaf = new (status) tSample(3, u"leaf");
    middle->child = leaf;

    const tBytes bytes = write(&outer);
    tMemoryObjectReader reader(bytes.data(), bytes.size());
    iExternalizable* object = reader.readObject(status);
    ASSERT_EQ(status, 0);
    auto* outerBack = static_cast<tNode*>(object->___CPPKRLDynamicCast(&tNode::___classID));
    ASSERT_NE(outerBack, nullptr);
    EXPECT_EQ(outerBack->value, 1u);
    auto* middleBack =
        static_cast<tNode*>(outerBack->child->___CPPKRLDynamicCast(&tNode::___classID));
    ASSERT_NE(middleBack, nullptr);
    EXPECT_EQ(middleBack->value, 2u);
    auto* leafBack =
        static_cast<tSample*>(middleBack->child->___CPPKRLDynamicCast(&tSample::___classID));
    ASSERT_NE(leafBack, nullptr);
    EXPECT_EQ(leafBack->id, 3u);
    EXPECT_EQ(leafBack->label, nSTL::wstring(u"leaf"));
    // One call for the root only: the nodes and the sample below it are not destroyed separately.
    destroy(object);

    // A null child is written as a marker byte, so the reader must accept it as a normal value and
    // leave the status at 0.
    tNode lonely;
    lonely.value = 9;
    const tBytes lonelyBytes = write(&lonely);
    tMemoryObjectReader lonelyReader(lonelyBytes.data(), lonelyBytes.size());
    object = lonelyReader.readObject(status);
    ASSERT_EQ(status, 0);
    auto* lonelyBack = static_cast<tNode*>(object->___CPPKRLDynamicCast(&tNode::___classID));
    EXPECT_EQ(lonelyBack->value, 9u);
    EXPECT_EQ(lonelyBack->child, nullptr);
    destroy(object);
}

// A chain of `depth` nodes, the last with a null child.
void buildChain(tNode& head, std::size_t depth) {
    std::int32_t status = 0;
    tNode* node = &head;
    // Starts at 1 because `head` is already the first node. A depth of 3 allocates two nodes with
    // the values 1 and 2; a depth of 0 or 1 leaves `head` alone.
    for (std::size_t i = 1; i < depth; ++i) {
        auto* next = new (status) tNode();
        next->value = static_cast<std::uint32_t>(i);
        node->child = next;
        node = next;
    }
}

TEST_F(VelkanObjects, ObjectsNestUpToTheLimit) {
    // Taken from the reader itself, so the test moves along when the limit changes.
    constexpr std::size_t kMax = tMemoryObjectReader::kMaxNesting;
    tNode head;
    buildChain(head, kMax);
    // The helper expects a status of 0, so this checks the writer at the limit too, not just the
    // reader.
    const tBytes bytes = write(&head);
    tMemoryObjectReader reader(bytes.data(), bytes.size());
    std::int32_t status = 0;
    iExternalizable* object = reader.readObject(status);
    EXPECT_EQ(status, 0);
    std::size_t depth = 0;
    // Walks the chain by its children. Every link is known to be a tNode here, so the result of
    // the cast is used without a check.
    for (iExternalizable* at = object; at != nullptr;
         at = static_cast<tNode*>(at->___CPPKRLDynamicCast(&tNode::___classID))->child) {
        ++depth;
    }
    EXPECT_EQ(depth, kMax);
    destroy(object);
}

TEST_F(VelkanObjects, TheWriterRefusesWhatTheReaderWould) {
    tNode tooDeep;
    // One node more than the reader accepts. Refusing it while writing prevents a stream that
    // could never be read back.
    buildChain(tooDeep, tMemoryObjectReader::kMaxNesting + 1);
    tMemoryObjectWriter writer;
    std::int32_t status = 0;
    writer.writeObject(&tooDeep, status);
    EXPECT_EQ(status, kVelkanStatusNestingTooDeep);

    // tGUID is externalizable but has no registered class.
    const tGUID guid;
    // Each case needs a status of 0 to start from. With the earlier negative value still in place
    // the write would do nothing, and the check would see the old code.
    status = 0;
    writer.writeObject(&guid, status);
    EXPECT_EQ(status, kVelkanStatusEmptyClass);

    const std::string longest(tMemoryObjectReader::kMaxClassNameLength, 'L');
    const std::string tooLong = longest + "L";
    // Both records borrow the factory, deleter and class ID of tSample, so whatever is made under
    // the long name is still a tSample; only the name differs.
    const tClassImplementation longestRecord(longest.c_str(), &testFactory<tSample>, &testDeleter,
                                             &tSample::___classID);
    const tClassImplementation tooLongRecord(tooLong.c_str(), &testFactory<tSample>, &testDeleter,
                                             &tSample::___classID);
    tSample sample(5, u"s");
    status = 0;
    // Changes the class the object reports, and with it the name the writer puts in the frame; the
    // fields stay as they are.
    sample.setTObjectClass(tClass(&tooLongRecord), status);
    writer.writeObject(&sample, status);
    EXPECT_EQ(status, kVelkanStatusNameTooLong);

    // The longest name the reader accepts goes through.
    status = 0;
    sample.setTObjectClass(tClass(&longestRecord), status);
    // A separate writer, so that the stream handed to the reader starts with this object whatever
    // the refused writes did.
    tMemoryObjectWriter longestWriter;
    longestWriter.writeObject(&sample, status);
    ASSERT_EQ(status, 0);
    tMemoryObjectReader reader(longestWriter.data(), longestWriter.size());
    iExternalizable* object = reader.readObject(status);
    EXPECT_EQ(status, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(static_cast<tSample*>(object->___CPPKRLDynamicCast(&tSample::___classID))->id, 5u);
    // The object was made through a record that is local to this test, so it is deleted by way of
    // its class while that record still exists.
    velkanDeleteByClass(&object->___ORBGetTObject());
}

// --- the status -----------------------------------------------------------------------------

// One call of each operation, so that a whole layout can be run under one status.
void writeEveryOperation(tMemoryObjectWriter& writer, const iExternalizable* object,
                         std::int32_t& status) {
    // The order here is a contract with readEveryOperation: plain values have no tags, so an
    // operation added, removed or moved must be changed in both. A null object closes the layout
    // so that both kinds of object marker occur.
    writer.writeBool(true, status);
    writer.writeString("narrow", status);
    writer.writeWideString(u"wide \u00E9", status);
    writer.writeI8(-8, status);
    writer.writeU8(8, status);
    writer.writeI16(-16, status);
    writer.writeU16(16, status);
    writer.writeI32(-32, status);
    writer.writeU32(32, status);
    writer.writeI64(-64, status);
    writer.writeU64(64, status);
    writer.writeF32(32.5f, status);
    writer.writeF64(64.25, status);
    writer.writeObject(object, status);
    writer.writeObject(nullptr, status);
}

// Reads the layout above and checks what it answers: the values written, or all zero, empty
// and null when `expectValues` is false.
void readEveryOperation(tMemoryObjectReader& reader, std::int32_t& status, bool expectValues) {
    // Taking the arguments by value turns the string literals into pointers, which lets "narrow"
    // and "" share one conditional although their array types differ.
    const auto pick = [expectValues](auto value, auto zero) { return expectValues ? value : zero; };
    // The value written was true, so `expectValues` is itself the expected answer.
    EXPECT_EQ(reader.readBool(status), expectValues);
    EXPECT_EQ(reader.readString(status), nSTL::string(pick("narrow", "")));
    EXPECT_EQ(reader.readWideString(status), nSTL::wstring(pick(u"wide \u00E9", u"")));
    EXPECT_EQ(reader.readI8(status), pick(-8, 0));
    EXPECT_EQ(reader.readU8(status), pick(8, 0));
    EXPECT_EQ(reader.readI16(status), pick(-16, 0));
    EXPECT_EQ(reader.readU16(status), pick(16, 0));
    EXPECT_EQ(reader.readI32(status), pick(-32, 0));
    EXPECT_EQ(reader.readU32(status), pick(32u, 0u));
    EXPECT_EQ(reader.readI64(status), pick(-64, 0));
    EXPECT_EQ(reader.readU64(status), pick(64u, 0u));
    EXPECT_EQ(reader.readF32(status), pick(32.5f, 0.0f));
    EXPECT_EQ(reader.readF64(status), pick(64.25, 0.0));
    iExternalizable* object = reader.readObject(status);
    EXPECT_EQ(object != nullptr, expectValues);
    // When zeros are expected the pointer is null, so destroy has to accept null.
    destroy(object);
    EXPECT_EQ(reader.readObject(status), nullptr);
}

class VelkanStatus : public tVelkanTest {};

TEST_F(VelkanStatus, ANegativeStatusMakesEveryOperationDoNothing) {
    const tSample sample(1, u"one");
    // A complete, valid layout, so that the reader further down has bytes it could read; then only
    // the negative status can be what stops it.
    tMemoryObjectWriter good;
    std::int32_t status = 0;
    writeEveryOperation(good, &sample, status);
    ASSERT_EQ(status, 0);

    tMemoryObjectWriter writer;
    status = -12;
    writeEveryOperation(writer, &sample, status);
    EXPECT_EQ(status, -12);
    EXPECT_EQ(writer.size(), 0u);

    // Counted after all writing is done. From here to the end not one allocation may happen, so
    // the empty strings returned under a negative status must not need memory either.
    const std::uint64_t calls = keelAllocationCalls();
    tMemoryObjectReader reader(good.data(), good.size());
    readEveryOperation(reader, status, false);
    EXPECT_EQ(status, -12);
    EXPECT_EQ(reader.position(), 0u);
    EXPECT_EQ(keelAllocationCalls(), calls);
}

TEST_F(VelkanStatus, AWarningIsCarriedThroughUnchanged) {
    const tSample sample(1, u"one");
    tMemoryObjectWriter writer;
    // Only negative values stop the work. A positive one must neither block an operation nor be
    // reset to 0 by one that succeeds.
    std::int32_t status = 3;
    writeEveryOperation(writer, &sample, status);
    EXPECT_EQ(status, 3);
    tMemoryObjectReader reader(writer.data(), writer.size());
    readEveryOperation(reader, status, true);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(reader.remaining(), 0u);
}

TEST_F(VelkanStatus, AFailedReadStopsEveryLaterOne) {
    const tBytes bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    tMemoryObjectReader reader(bytes.data(), bytes.size());
    std::int32_t status = 0;
    EXPECT_EQ(reader.readU8(status), 1u);
    // One byte is gone, so seven are left where eight are needed. The read must return 0 and
    // consume none of them, which is why the position stays at 1.
    EXPECT_EQ(reader.readU64(status), 0u);
    EXPECT_EQ(status, kVelkanStatusEndOfStream);
    EXPECT_EQ(reader.position(), 1u);
    EXPECT_EQ(reader.readU8(status), 0u) << "bytes remain, but the status is negative";
    EXPECT_EQ(reader.position(), 1u);
}

// --- out of memory --------------------------------------------------------------------------

class VelkanOutOfMemory : public tVelkanTest {};

TEST_F(VelkanOutOfMemory, AWriterThatCannotGrowSetsItsStatus) {
    tMemoryObjectWriter writer;
    std::int32_t status = 0;
    // Set after the writer has been constructed, so the allocation that fails is the one made for
    // the first write.
    keelFailAllocationAt(1);
    writer.writeU32(1, status);
    EXPECT_EQ(status, kVelkanStatusOutOfMemory);
    EXPECT_EQ(writer.size(), 0u);
    // Runs under the negative status left by the first write, so it must add nothing, whether or
    // not memory could be had again.
    writer.writeU32(2, status);
    EXPECT_EQ(writer.size(), 0u);
}

// Room reserved ahead is used by the writes that follow, which then need no memory; room that
// cannot be had sets the status and leaves what was written; a negative status reserves
// nothing.
TEST_F(VelkanOutOfMemory, ReservedRoomServesTheWritesThatFollow) {
    tMemoryObjectWriter writer;
    std::int32_t status = 0;
    // With one byte already written, the reservation has to count from the current end: 1 + 12 =
    // 13 bytes, not 12 in total.
    writer.writeU8(7, status);
    writer.reserve(12, status);
    ASSERT_EQ(status, 0);
    // From here every allocation fails, so the next 4 + 8 bytes can only go into the reserved
    // room, which they fill exactly.
    keelFailAllocationsFrom(1);
    writer.writeU32(1, status);
    writer.writeU64(2, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(writer.size(), 13u);
    // Expects an error for a single byte, which means the room must be used up at 13. If reserve
    // rounded its capacity up, no allocation would be needed and this check would fail.
    writer.reserve(1, status);
    EXPECT_EQ(status, kVelkanStatusOutOfMemory);
    EXPECT_EQ(writer.size(), 13u);
    // Must come before the last case, so that the refusal there is due to the size asked for and
    // not to an injected failure.
    keelResetAllocationFailures();

    const std::uint64_t calls = keelAllocationCalls();
    std::int32_t negative = -4;
    writer.reserve(1000, negative);
    EXPECT_EQ(negative, -4);
    EXPECT_EQ(keelAllocationCalls(), calls);
    tMemoryObjectWriter unbounded;
    status = 0;
    unbounded.reserve(~std::size_t{0}, status);
    EXPECT_EQ(status, kVelkanStatusOutOfMemory);
}

TEST_F(VelkanOutOfMemory, EveryAllocationOfAWriteCanFail) {
    tNode outer;
    outer.value = 1;
    std::int32_t status = 0;
    outer.child = new (status) tSample(2, u"a label long enough to need its own storage");
    ASSERT_EQ(status, 0);

    // Pass n makes the nth allocation fail. The loop ends at the first pass in which no failure
    // was injected: if the work makes k allocations, passes 1 to k each fail one and pass k + 1
    // succeeds.
    for (std::uint64_t n = 1;; ++n) {
        SCOPED_TRACE(n);
        // Declared outside the inner block, so the writer has been destroyed and its buffer
        // released by the time leaks are counted.
        tKeelLeakCheck leaks;
        // The injection count is a running total, so a pass is judged by whether it grew, not by
        // its value.
        const std::uint64_t injected = keelInjectedFailures();
        {
            tMemoryObjectWriter writer;
            status = 0;
            keelFailAllocationAt(n);
            // Repeated so that the buffer has to grow more than once. The plain values alone take
            // 69 bytes per round. After the failure the remaining calls run under a negative
            // status and must leave it as it is.
            for (int i = 0; i < 40; ++i) {
                writeEveryOperation(writer, &outer, status);
            }
            keelResetAllocationFailures();
            if (keelInjectedFailures() == injected) {
                EXPECT_EQ(status, 0);
                // Guards against an empty test: at least two passes must have had an allocation to
                // fail.
                EXPECT_GT(n, 2u);
                break;
            }
            EXPECT_EQ(status, kVelkanStatusOutOfMemory);
        }
        EXPECT_EQ(leaks.leakedAllocations(), 0);
    }
}

TEST_F(VelkanOutOfMemory, AStringTheReaderCannotStoreSetsItsStatus) {
    tMemoryObjectWriter writer;
    std::int32_t status = 0;
    const std::u16string wide(100, u'w');
    writer.writeWideString(wide.c_str(), status);
    writer.writeString(std::string(100, 'n').c_str(), status);
    ASSERT_EQ(status, 0);

    tMemoryObjectReader wideReader(writer.data(), writer.size());
    keelFailAllocationAt(1);
    EXPECT_TRUE(wideReader.readWideString(status).empty());
    EXPECT_EQ(status, kVelkanStatusOutOfMemory);

    // Starts again from the beginning with a new reader, as the narrow string can be reached only
    // by first reading the wide one in full.
    status = 0;
    tMemoryObjectReader narrowReader(writer.data(), writer.size());
    EXPECT_EQ(narrowReader.readWideString(status).size(), 100u);
    // Set only now, so that the wide string above gets its memory and the failure falls on the
    // narrow one.
    keelFailAllocationAt(1);
    EXPECT_TRUE(narrowReader.readString(status).empty());
    EXPECT_EQ(status, kVelkanStatusOutOfMemory);
}

TEST_F(VelkanOutOfMemory, EveryAllocationOfAReadCanFailWithoutALeak) {
    tNode outer;
    outer.value = 1;
    std::int32_t status = 0;
    auto* middle = new (status) tNode();
    outer.child = middle;
    middle->child = new (status) tSample(2, u"a label long enough to need its own storage");
    tMemoryObjectWriter writer;
    writer.writeObject(&outer, status);
    writer.writeWideString(u"and a wide string after it", status);
    ASSERT_EQ(status, 0);

    for (std::uint64_t n = 1;; ++n) {
        SCOPED_TRACE(n);
        // There is no inner block here, so `reader` and `after` are still alive when leaks are
        // counted; neither may hold memory after a failed pass.
        tKeelLeakCheck leaks;
        const std::uint64_t injected = keelInjectedFailures();
        tMemoryObjectReader reader(writer.data(), writer.size());
        status = 0;
        keelFailAllocationAt(n);
        iExternalizable* object = reader.readObject(status);
        // Sampled before the wide string is read, to tell a failure inside the object from one in
        // the string. Only the first may make the object null; in the second case a complete
        // object comes back and must be destroyed.
        const bool failedInObject = keelInjectedFailures() != injected;
        EXPECT_EQ(object == nullptr, failedInObject) << "a failed object is destroyed";
        // After a failed object the status is already negative, so this read must return an empty
        // string without trying.
        const nSTL::wstring after = reader.readWideString(status);
        keelResetAllocationFailures();
        destroy(object);
        if (keelInjectedFailures() == injected) {
            EXPECT_EQ(status, 0);
            // At least four allocations must have been failed in turn, so that the passes reach
            // into the nested objects and do not end at the root.
            EXPECT_GT(n, 4u);
            break;
        }
        // Which of the two codes arrives depends on the allocation that pass n hit, so both are
        // accepted.
        EXPECT_TRUE(status == kVelkanStatusOutOfMemory || status == kKeelStatusOutOfMemory)
            << status;
        EXPECT_TRUE(after.empty());
        EXPECT_EQ(leaks.leakedAllocations(), 0);
    }
}

} // namespace
} // namespace nVELKANTEST
