// The generic description's stream form: the exact bytes of fields 1 to 13, round trips of
// every kind of content (also framed as an object and read back by class name), streams that
// a writer of this class would never produce, forged counts, and every allocation failure of
// readExternal.
#include <gtest/gtest.h>

#include <string>

#include "_classMachinery.h"
#include "_statusRules.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxenTestSupport/descriptionTestSupport.h"
#include "keel/keelTesting.h"

namespace nBRAXEN100 {
namespace {

using namespace nTESTSUPPORT;
using nVELKAN100::iExternalizable;
using nVELKAN100::tGUID;
using nVELKAN100::tMemoryObjectReader;
using nVELKAN100::tMemoryObjectWriter;
using tDescription = tProbe<tGenericStatusDescription>;

constexpr auto kU = static_cast<tUsageType>(0x2A);

// Compares the vectors alone. operator== treats two failed descriptions as equal, so the round
// trip of a failed one needs this check as well.
bool sameContents(const tGenericStatusDescription& a, const tGenericStatusDescription& b) {
    return a.getUsageAndDataTypeVector() == b.getUsageAndDataTypeVector() &&
           a.getI32Vector() == b.getI32Vector() && a.getU32Vector() == b.getU32Vector() &&
           a.getU64Vector() == b.getU64Vector() && a.getGUIDVector() == b.getGUIDVector() &&
           a.getWideStringVector() == b.getWideStringVector();
}

TEST(StreamFormTest, AnEmptyDescriptionWritesSixZeroCountsAndItsStatus) {
    const tGenericStatusDescription empty;
    const tBytes expected =
        tByteBuilder().u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).plainStatus(0).get();
    EXPECT_EQ(writtenBytes(empty), expected);
    // Six counts of 4 bytes are 24; the plain status adds 8.
    EXPECT_EQ(expected.size(), 32u);
}

TEST(StreamFormTest, OneSignedValueWritesItsCountValueAndControlElement) {
    tGenericStatusDescription d;
    // Values come before the control elements that describe them: 8 bytes for the i32 count and
    // value, 16 for four zero counts, 16 for the control element with its count and 8 for the
    // status make 48.
    d.set(kU, std::int32_t{5});
    const tBytes expected = tByteBuilder()
                                .u32(1)
                                .i32(5) // fields 1, 2
                                .u32(0) // U32
                                .u32(0) // U64
                                .u32(0) // GUID
                                .u32(0) // wide string
                                .u32(1)
                                .i32(kU)
                                .i32(0)
                                .u32(1) // fields 11, 12
                                .plainStatus(0)
                                .get();
    EXPECT_EQ(writtenBytes(d), expected);
}

TEST(StreamFormTest, EveryFieldInOrder) {
    tDescription d;
    // One call fills two vectors and adds two control elements, in the list below 43, 8, 1 for the
    // attribute and 83, 1, 1 for its value. The four bytes of the value differ, so a wrong byte
    // order would show.
    d.setAttributeAndCorrespondingValue(-2, std::uint32_t{0xA0B0C0D0u});
    d.set(kU, std::uint64_t{0x1122334455667788ull});
    d.set(kU, tGUID(makeGUID(1)));
    d.set(kU, nSTL::wstring(u"\u00e9t\u00e9"));
    d.internalStatus()._allocateImplementationObject(4, "comp", "f.cpp", 77, nullptr);
    const tBytes expected = tByteBuilder()
                                .u32(1)
                                .i32(-2)
                                .u32(1)
                                .u32(0xA0B0C0D0u)
                                .u32(1)
                                .u64(0x1122334455667788ull)
                                .u32(1)
                                .guid(makeGUID(1))
                                .u32(1)
                                .wide(u"\u00e9t\u00e9")
                                .u32(5)
                                .i32(43)
                                .i32(8)
                                .u32(1)
                                .i32(83)
                                .i32(1)
                                .u32(1)
                                .i32(kU)
                                .i32(6)
                                .u32(1)
                                .i32(kU)
                                .i32(3)
                                .u32(1)
                                .i32(kU)
                                .i32(4)
                                .u32(1)
                                // DRAVIK's status: code, a location, component, file, line, and
                                // the null marker of its missing description.
                                .i32(4)
                                .u32(1)
                                .narrow("comp")
                                .narrow("f.cpp")
                                .u32(77)
                                .u8(0)
                                .get();
    EXPECT_EQ(writtenBytes(d), expected);

    tDescription read;
    // Reads the hand-built list rather than the writer's output, so the reader is tested against
    // the fixed form even if the writer's check above fails.
    EXPECT_EQ(readBytes(read, expected), 0);
    EXPECT_TRUE(sameContents(read, d));
    EXPECT_EQ(read.code(), 4);
    EXPECT_STREQ(read.internalStatus().getFile(), "f.cpp");
    EXPECT_EQ(read.internalStatus().getLine(), 77u);
}

TEST(StreamFormTest, AFailedDescriptionWritesItsVectorsAsTheyStand) {
    tDescription d;
    d.set(kU, std::int32_t{1});
    d.raise(-12);
    const tBytes bytes = writtenBytes(d);
    tDescription read;
    // Is 0 although the description that was read has failed: this status reports the reading, and
    // -12 arrives as content.
    EXPECT_EQ(readBytes(read, bytes), 0);
    EXPECT_EQ(read.isValid(), 0u);
    EXPECT_EQ(read.code(), -12);
    // Unlike assignment, which copies no contents from a failed source, the stream keeps them.
    EXPECT_EQ(read.getI32Vector().size(), 1u);
}

// --- round trips -----------------------------------------------------------------------------

struct tRoundTrip {
    const char* name;
    void (*build)(tDescription& d);
    // Test lists name a row by its name, not by its bytes.
    friend void PrintTo(const tRoundTrip& row, std::ostream* out) { *out << row.name; }
};

const tRoundTrip kRoundTrips[] = {
    {"empty", [](tDescription&) {}},
    {"noValues", [](tDescription& d) { d.set(kU); }},
    {"signed",
     [](tDescription& d) {
         // Both ends of the range and -1, so that a lost sign or a narrower type would show.
         d.set(kU, nSTL::vector<std::int32_t>{INT32_MIN, -1, 0, INT32_MAX});
         d.setWithAttributeID(kU, 3);
         d.setWithEnumAttrValue(kU, 4, nSTL::vector<std::int32_t>{5, 6});
         d.setAttributeAndCorrespondingValue(7, std::int32_t{8});
     }},
    {"unsigned",
     [](tDescription& d) {
         d.set(kU, nSTL::vector<std::uint32_t>{0, 0xFFFFFFFFu});
         d.setAttributeAndCorrespondingValue(1, std::uint32_t{2});
     }},
    {"unsigned64",
     [](tDescription& d) {
         d.set(kU, nSTL::vector<std::uint64_t>{0, ~std::uint64_t{0}});
         d.setAttributeAndCorrespondingValue(1, std::uint64_t{2});
     }},
    {"guids",
     [](tDescription& d) {
         d.set(kU, nSTL::vector<tGUID>{tGUID(makeGUID(1)), tGUID(makeGUID(200))});
         d.set(kU, tGUID());
     }},
    {"strings",
     [](tDescription& d) {
         d.set(kU, nSTL::wstring(u""));
         // The first character lies outside the 16-bit range and takes two UTF-16 units, D83D and
         // DE00; a stream that lost or altered one of them would not read back equal.
         d.set(kU, nSTL::wstring(u"\U0001F600 \uFFFF \u0000 end"));
         // What a setter makes of a tab or of a lone 0xFF byte is settled before the stream is
         // written; the tests compare the stored strings, not these literals.
         d.set(kU, nSTL::vector<nSTL::string>{nSTL::string("a\tb"), nSTL::string("\xFF")});
         d.setAttributeAndCorrespondingValue(9, nSTL::wstring(u"carriage\rreturn"));
     }},
    {"warning",
     [](tDescription& d) {
         d.set(kU, std::int32_t{1});
         d.raise(9);
     }},
    {"failed",
     [](tDescription& d) {
         d.set(kU, std::uint32_t{1});
         d.raise(-9);
     }},
    {"usageValuesOfAnyKind",
     [](tDescription& d) {
         // The usage is carried as a signed 32-bit number and is not checked against the named
         // values.
         d.set(static_cast<tUsageType>(-1));
         d.set(static_cast<tUsageType>(INT32_MIN), std::int32_t{0});
     }},
};

class RoundTripTest : public ::testing::TestWithParam<tRoundTrip> {};
INSTANTIATE_TEST_SUITE_P(EveryContent, RoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(RoundTripTest, ReadsBackEqual) {
    tDescription written;
    GetParam().build(written);
    tDescription read;
    read.set(kU, std::int32_t{77}); // replaced by the stream
    EXPECT_EQ(readBytes(read, writtenBytes(written)), 0);
    // Equality overlooks a warning and the contents of two failed descriptions, so contents and
    // code are checked separately below. In the warning row this line would pass even if the 9
    // came back as 0.
    EXPECT_EQ(read == written, 1u);
    EXPECT_TRUE(sameContents(read, written));
    EXPECT_EQ(read.code(), written.code());
}

TEST_P(RoundTripTest, TravelsAsAnObjectAndIsCreatedByItsClassName) {
    tKeelLeakCheck leaks;
    {
        tDescription built;
        GetParam().build(built);
        // The broker frames the object under the class of the instance it is given.
        tGenericStatusDescription written(built);
        std::int32_t status = 0;
        tMemoryObjectWriter writer;
        writer.writeObject(&written, status);
        ASSERT_EQ(status, 0);

        const std::string name = "nBRAXEN100::tGenericStatusDescription";
        const tBytes body = writtenBytes(written);
        // The frame is a byte 1, the class name, the length of the body in bytes, and then the
        // same body that the description writes on its own.
        const tBytes expected = tByteBuilder()
                                    .u8(1)
                                    .narrow(name)
                                    .u32(static_cast<std::uint32_t>(body.size()))
                                    .bytes(body)
                                    .get();
        EXPECT_EQ(tBytes(writer.data(), writer.data() + writer.size()), expected);

        tMemoryObjectReader reader(writer.data(), writer.size());
        // The reader creates the instance from the class name and the caller owns it; it has to be
        // destroyed before the leak check at the end.
        iExternalizable* object = reader.readObject(status);
        ASSERT_EQ(status, 0);
        ASSERT_NE(object, nullptr);
        auto* read = static_cast<tGenericStatusDescription*>(
            object->___CPPKRLDynamicCast(&tGenericStatusDescription::___classID));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(*read == written, 1u);
        EXPECT_TRUE(sameContents(*read, written));
        destroyByClass(read, status);
        EXPECT_EQ(status, 0);
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

// --- streams no writer of this class makes ---------------------------------------------------

TEST(StreamReadTest, StringsAreStoredAsReadWithTabsAndLineFeeds) {
    // Four empty value vectors and one string, then the string's control element with data type 4.
    const tBytes stream = tByteBuilder()
                              .u32(0)
                              .u32(0)
                              .u32(0)
                              .u32(0)
                              .u32(1)
                              .wide(u"a\tb\nc")
                              .u32(1)
                              .i32(kU)
                              .i32(4)
                              .u32(1)
                              .plainStatus(0)
                              .get();
    tDescription d;
    EXPECT_EQ(readBytes(d, stream), 0);
    ASSERT_EQ(d.getWideStringVector().size(), 1u);
    EXPECT_EQ(d.getWideStringVector()[0].view(), std::u16string_view(u"a\tb\nc"));
    // ... and written back as they are.
    EXPECT_EQ(writtenBytes(d), stream);
}

TEST(StreamReadTest, ControlElementsThatDoNotMatchTheValuesAreReadWithoutComplaint) {
    // The stream holds two i32 values, yet its control elements announce 40 u32 values, an
    // unassigned data type and a count of 0xFFFFFFFF. Reading does not compare the two, so
    // isValid() is no promise that announced values exist: code that walks the vectors by control
    // elements has to check their sizes itself.
    const tBytes stream = tByteBuilder()
                              .u32(2)
                              .i32(1)
                              .i32(2)
                              .u32(0)
                              .u32(0)
                              .u32(0)
                              .u32(0)
                              .u32(3)
                              .i32(kU)
                              .i32(1)
                              .u32(40) // U32 values that are not there
                              .i32(kU)
                              .i32(5)
                              .u32(0) // data type 5, assigned by no setter
                              .i32(kU)
                              .i32(-77)
                              .u32(0xFFFFFFFFu)
                              .plainStatus(0)
                              .get();
    tDescription d;
    EXPECT_EQ(readBytes(d, stream), 0);
    EXPECT_EQ(d.isValid(), 1u);
    ASSERT_EQ(d.getUsageAndDataTypeVector().size(), 3u);
    EXPECT_EQ(d.getUsageAndDataTypeVector()[2], (_tUsageAndDataType{kU, -77, 0xFFFFFFFFu}));
    EXPECT_EQ(writtenBytes(d), stream);
}

TEST(StreamReadTest, ANegativeStatusOnEntryChangesNothing) {
    tDescription d;
    d.set(kU, std::int32_t{3});
    const tBytes other = writtenBytes(tGenericStatusDescription());
    // The third argument is the status on entry. The description must return before it empties
    // anything, so the one i32 value is still there afterwards.
    EXPECT_EQ(readBytes(d, other, -5), -5);
    EXPECT_EQ(d.getI32Vector().size(), 1u);
    std::int32_t status = -5;
    // Writing follows the same rule: a negative status on entry produces no bytes.
    EXPECT_TRUE(writtenBytes(d, status).empty());
    EXPECT_EQ(status, -5);
}

TEST(StreamReadTest, AReaderFailureMakesTheStatusNegative) {
    tDescription written;
    written.set(kU, nSTL::wstring(u"cut"));
    const tBytes bytes = writtenBytes(written);
    // Tries each proper prefix, from the empty stream to one byte short of the whole. The full
    // size is left out because it reads without a failure.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        tKeelLeakCheck leaks;
        {
            tDescription read;
            const tBytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
            // Even a cut inside the last field, the status, must fail: no field at the end is
            // optional.
            EXPECT_LT(readBytes(read, cut), 0) << size;
        }
        EXPECT_EQ(leaks.leakedAllocations(), 0);
    }
}

// A count of 0xFFFFFFFF at each count field, followed by 12 bytes (for the first field, a
// 16-byte stream): reading ends at once with the reader's status, reserves next to nothing and
// does not loop over the forged count.
constexpr const char* kCountFieldNames[] = {"i32",  "u32",        "u64",
                                            "guid", "wideString", "controlElement"};

class ForgedCountTest : public ::testing::TestWithParam<int> {};
// Range(0, 6) excludes 6, so the parameters 0 to 5 match the six names. A further count field
// needs both the range and the names extended.
INSTANTIATE_TEST_SUITE_P(EachCountField, ForgedCountTest, ::testing::Range(0, 6),
                         [](const auto& info) {
                             return std::string(kCountFieldNames[info.param]);
                         });

TEST_P(ForgedCountTest, EndsAtOnceWithoutReservingOrIdleReads) {
    tByteBuilder builder;
    // Parameter 3, for example, writes three zero counts, so the forged count stands where the
    // GUID count is read.
    for (int i = 0; i < GetParam(); ++i) {
        builder.u32(0);
    }
    builder.u32(0xFFFFFFFFu);
    // These 12 bytes hold three i32 or u32 values, one and a half u64 values, less than one GUID
    // or exactly one control element, so the stream ends at different points of an element.
    for (int i = 0; i < 12; ++i) {
        builder.u8(0x41);
    }
    const tBytes stream = builder.get();

    expectForgedCountEndsAtOnce<tDescription>(stream, 64);
}

TEST(StreamReadTest, ALargeValidStreamReadsCompletely) {
    tDescription written;
    nSTL::vector<std::uint64_t> values;
    // The 300000 values take 2400000 bytes, so what stops a forged count must not stop an honest
    // large one. No two values are equal, so a lost or repeated block would break the equality
    // below.
    for (std::uint64_t i = 0; i < 300000; ++i) {
        values.push_back(i * 3);
    }
    written.set(kU, values);
    const tBytes bytes = writtenBytes(written);
    tDescription read;
    EXPECT_EQ(readBytes(read, bytes), 0);
    EXPECT_EQ(read == written, 1u);
    // Grown in bounded steps, the vector still holds at most twice what it needs.
    EXPECT_LE(read.getU64Vector().capacity(), 2 * values.size());
}

// --- allocation failures ---------------------------------------------------------------------

bool anyVectorFailed(const tGenericStatusDescription& d) {
    // A vector's failure record outlives clear() and does not show when contents are compared, so
    // it has to be asked for separately.
    return d.getUsageAndDataTypeVector().failed() || d.getI32Vector().failed() ||
           d.getU32Vector().failed() || d.getU64Vector().failed() || d.getGUIDVector().failed() ||
           d.getWideStringVector().failed();
}

// Fails each allocation of readExternal in turn. Either the reader's status reports it (its
// own string, the status's location), or the description is failed with kStatusOutOfMemory:
// then the remaining fields were still read in place, up to the status at the end. Nothing
// leaks, and after clear() a re-read fails again only through a vector that failed.
TEST(StreamReadTest, EveryAllocationFailureIsReported) {
    tDescription written;
    // The 40 rounds give 200 control elements, five a round, and 40 strings with storage of their
    // own, so failures strike early, midway and late in the reading.
    for (std::int32_t i = 0; i < 40; ++i) {
        written.setAttributeAndCorrespondingValue(i, std::uint32_t(i));
        written.set(kU, std::uint64_t(i));
        written.set(kU, tGUID(makeGUID(static_cast<std::uint8_t>(i))));
        written.set(kU, nSTL::wstring(u"a string longer than the short-string buffer"));
    }
    written.internalStatus()._allocateImplementationObject(3, "writer", "w.cpp", 5, nullptr);
    const tBytes bytes = writtenBytes(written);

    const std::uint64_t fired = keelSweepAllocationFailures([&](std::uint64_t n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        tKeelLeakCheck leaks;
        {
            tDescription read;
            // Made here and not through readBytes(), because the reader's position is checked
            // afterwards.
            tMemoryObjectReader reader(bytes.data(), bytes.size());
            std::int32_t status = 0;
            keelRunFailingAt(n, [&] { read.readExternal(reader, status); });
            if (status >= 0) {
                // Values that a failed vector cannot store must still be consumed; otherwise the
                // fields after them would be read from the wrong offset.
                EXPECT_EQ(reader.position(), bytes.size());
                if (read.code() != kStatusOutOfMemory) {
                    // Only the location of the status could not be kept.
                    EXPECT_EQ(read.code(), 3);
                    // Incomplete contents have to come with the out-of-memory code; together with
                    // code 3 they would look like a good result.
                    EXPECT_TRUE(sameContents(read, written));
                }
            }
            read.clear();
            EXPECT_EQ(readBytes(read, bytes), 0);
            // Memory is available again, so a second failure can come only from a record that a
            // vector kept. readBytes() returns 0 even then, because that failure belongs to the
            // description and not to the reader.
            EXPECT_EQ(read.isValid(), anyVectorFailed(read) ? 0u : 1u);
        }
        EXPECT_EQ(leaks.leakedAllocations(), 0);
    });
    // A loose lower bound: the 40 long strings alone need more allocations than this.
    EXPECT_GE(fired, 20u);
}

} // namespace
} // namespace nBRAXEN100
