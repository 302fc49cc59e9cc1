// What a reader may allocate for a stream from elsewhere: for every field whose element count
// the stream sets, the peak of memory while reading stays within nVELKAN100::readPeakBound, a
// fixed multiple of the stream's size plus the read-ahead of one vector, with an honest count
// and with a forged one, just past each doubling of the vector and for small and large
// streams alike (the cost is linear). The most expensive element is an empty wide string: 4
// bytes of stream make a string object in the vector, which may be growing with its old
// buffer still alive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "braxen/tConflictingAttributesStatusDescription.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxen/tGenericStatusDescriptionWithF64.h"
#include "braxenTestSupport/descriptionTestSupport.h"
#include "keel/keelTesting.h"
#include "velkan/velkanStream.h"

namespace nBRAXEN100 {
namespace {

using namespace nTESTSUPPORT;

// The generic description's stream with `elements` appended at count field `field` (0 i32,
// 1 u32, 2 u64, 3 GUID, 4 wide string, 5 control element), announced as `count`; an honest
// count is followed by the rest of a valid stream.
tBytes genericStream(int field, std::uint32_t count, std::uint32_t elements,
                     void (*element)(tByteBuilder&)) {
    tByteBuilder builder;
    for (int i = 0; i < field; ++i) {
        builder.u32(0);
    }
    builder.u32(count);
    for (std::uint32_t i = 0; i < elements; ++i) {
        element(builder);
    }
    if (count == elements) {
        for (int i = field + 1; i < 6; ++i) {
            builder.u32(0);
        }
        builder.plainStatus(0);
    }
    return builder.get();
}

// The stream of a description with doubles: `elements` doubles announced as `count`, and
// after an honest count an empty generic part.
tBytes f64Stream(std::uint32_t count, std::uint32_t elements) {
    tByteBuilder builder;
    builder.u32(count);
    for (std::uint32_t i = 0; i < elements; ++i) {
        builder.f64(0.5);
    }
    if (count == elements) {
        for (int i = 0; i < 6; ++i) {
            builder.u32(0);
        }
        builder.plainStatus(0);
    }
    return builder.get();
}

// The stream of one pair with an i32 value, as the conflicting-attributes description writes
// it: its ID, the flag 1 and the value as an object.
const tBytes& pairWithValue() {
    static const tBytes bytes = [] {
        tConflictingAttributesStatusDescription description;
        description.set(7, std::int32_t{-1});
        const tBytes whole = writtenBytes(description);
        // Less the count before it and the internal status after it.
        const std::size_t status = tByteBuilder().plainStatus(0).get().size();
        return tBytes(whole.begin() + 4, whole.end() - static_cast<std::ptrdiff_t>(status));
    }();
    return bytes;
}

// The conflicting-attributes description's stream of `elements` pairs, with or without a
// value.
template <bool withValue> tBytes conflictingStream(std::uint32_t count, std::uint32_t elements) {
    tByteBuilder builder;
    builder.u32(count);
    for (std::uint32_t i = 0; i < elements; ++i) {
        if constexpr (withValue) {
            builder.bytes(pairWithValue());
        } else {
            builder.i32(static_cast<std::int32_t>(i)).u32(0);
        }
    }
    if (count == elements) {
        builder.plainStatus(0);
    }
    return builder.get();
}

// Peak of live bytes above the start while a fresh T reads `bytes`; no leak afterwards.
template <class T> std::size_t peakWhileReading(const tBytes& bytes) {
    tKeelLeakCheck leaks;
    std::size_t peak = 0;
    {
        T description;
        const std::size_t before = keelLiveBytes();
        keelResetPeakBytes();
        readBytes(description, bytes);
        peak = keelPeakBytes() - before;
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
    return peak;
}

struct tHostileCase {
    const char* name;
    tBytes (*stream)(std::uint32_t count, std::uint32_t elements);
    std::size_t (*peak)(const tBytes& bytes);
    // The elements the vector's first reservation holds: it doubles after that many, and
    // after each power of two times as many.
    std::size_t firstRoom;
};

void PrintTo(const tHostileCase& hostile, std::ostream* out) {
    *out << hostile.name;
}

template <int field, void (*element)(tByteBuilder&)>
tBytes genericCase(std::uint32_t count, std::uint32_t elements) {
    return genericStream(field, count, elements, element);
}

// The first reservation of a generic description's vector of T.
template <class T> constexpr std::size_t firstRoomOf = nVELKAN100::kReadAheadBytes / sizeof(T);
// The conflicting-attributes description reserves for 64 pairs at first.
constexpr std::size_t kFirstPairRoom = 64;

const tHostileCase kCases[] = {
    {"emptyWideStrings", genericCase<4, [](tByteBuilder& b) { b.wide(u""); }>,
     peakWhileReading<tGenericStatusDescription>, firstRoomOf<nSTL::wstring>},
    {"oneUnitWideStrings", genericCase<4, [](tByteBuilder& b) { b.wide(u"a"); }>,
     peakWhileReading<tGenericStatusDescription>, firstRoomOf<nSTL::wstring>},
    {"heapWideStrings", genericCase<4, [](tByteBuilder& b) { b.wide(u"eight u!"); }>,
     peakWhileReading<tGenericStatusDescription>, firstRoomOf<nSTL::wstring>},
    {"i32s", genericCase<0, [](tByteBuilder& b) { b.i32(-1); }>,
     peakWhileReading<tGenericStatusDescription>, firstRoomOf<std::int32_t>},
    {"u32s", genericCase<1, [](tByteBuilder& b) { b.u32(1); }>,
     peakWhileReading<tGenericStatusDescription>, firstRoomOf<std::uint32_t>},
    {"u64s", genericCase<2, [](tByteBuilder& b) { b.u64(1); }>,
     peakWhileReading<tGenericStatusDescription>, firstRoomOf<std::uint64_t>},
    {"guids", genericCase<3, [](tByteBuilder& b) { b.guid(makeGUID(1)); }>,
     peakWhileReading<tGenericStatusDescription>, firstRoomOf<nVELKAN100::tGUID>},
    {"controlElements", genericCase<5, [](tByteBuilder& b) { b.i32(43).i32(8).u32(1); }>,
     peakWhileReading<tGenericStatusDescription>, firstRoomOf<_tUsageAndDataType>},
    {"f64s", f64Stream, peakWhileReading<tGenericStatusDescriptionWithF64>, firstRoomOf<double>},
    {"pairsWithoutValue", conflictingStream<false>,
     peakWhileReading<tConflictingAttributesStatusDescription>, kFirstPairRoom},
    {"pairsWithValue", conflictingStream<true>,
     peakWhileReading<tConflictingAttributesStatusDescription>, kFirstPairRoom},
};

// The peak of a read of `bytes` is within the documented bound.
void expectWithinBound(const tBytes& bytes, std::size_t peak) {
    EXPECT_LE(peak, nVELKAN100::readPeakBound(bytes.size()))
        << peak << " bytes for " << bytes.size() << " of stream";
}

class HostileStreamMemoryTest : public ::testing::TestWithParam<tHostileCase> {};
INSTANTIATE_TEST_SUITE_P(EachCountedField, HostileStreamMemoryTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(HostileStreamMemoryTest, PeakStaysWithinTheDocumentedBound) {
    const tHostileCase& hostile = GetParam();
    // One element under a forged count costs the read-ahead. Just past each doubling the old
    // storage and the new one are both alive, the worst moments; the larger ones show that
    // the multiple does not grow.
    std::vector<std::uint32_t> sizes = {1, 2};
    for (std::size_t room = hostile.firstRoom; room <= 210000; room *= 2) {
        sizes.push_back(static_cast<std::uint32_t>(room));
        sizes.push_back(static_cast<std::uint32_t>(room + 1));
    }
    for (const std::uint32_t elements : sizes) {
        for (const std::uint32_t count : {elements, 0xFFFFFFFFu}) {
            SCOPED_TRACE(std::to_string(elements) + " elements, count " + std::to_string(count));
            const tBytes bytes = hostile.stream(count, elements);
            expectWithinBound(bytes, hostile.peak(bytes));
        }
    }
}

// A vector read in full under an honest count, then a forged count at the next field: the
// first is exactly full and the second takes the read-ahead, which counts once.
TEST(HostileStreamMemoryAfterAFullVectorTest, TheReadAheadComesOnTopOnce) {
    struct tCase {
        const char* name;
        int field;
        void (*element)(tByteBuilder&);
        int forgedField;
        void (*forgedElement)(tByteBuilder&);
    };
    const tCase cases[] = {
        {"wide strings, then control elements", 4, [](tByteBuilder& b) { b.wide(u""); }, 5,
         [](tByteBuilder& b) { b.i32(43).i32(8).u32(1); }},
        {"i32s, then wide strings", 0, [](tByteBuilder& b) { b.i32(-1); }, 4,
         [](tByteBuilder& b) { b.wide(u""); }},
        {"GUIDs, then wide strings", 3, [](tByteBuilder& b) { b.guid(makeGUID(1)); }, 4,
         [](tByteBuilder& b) { b.wide(u""); }},
    };
    for (const tCase& c : cases) {
        for (const std::uint32_t elements : {1u, 335u, 818u, 819u, 820u, 1638u, 1639u, 5000u}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(elements) + " elements");
            tByteBuilder builder;
            for (int i = 0; i < c.field; ++i) {
                builder.u32(0);
            }
            builder.u32(elements);
            for (std::uint32_t i = 0; i < elements; ++i) {
                c.element(builder);
            }
            for (int i = c.field + 1; i < c.forgedField; ++i) {
                builder.u32(0);
            }
            builder.u32(0xFFFFFFFF);
            c.forgedElement(builder);
            const tBytes& bytes = builder.get();
            expectWithinBound(bytes, peakWhileReading<tGenericStatusDescription>(bytes));
        }
    }
}

} // namespace
} // namespace nBRAXEN100
