// What a reader may allocate for a stream from elsewhere: for every field whose element count
// the stream sets, the peak of memory while reading stays below a fixed multiple of the
// stream's size, with an honest count and with a forged one, for small and large streams
// alike (the cost is linear). The most expensive element is an empty wide string: 4 bytes of
// stream make a string object in the vector, which may be growing with its old buffer still
// alive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>

#include "braxen/tConflictingAttributesStatusDescription.h"
#include "braxen/tGenericStatusDescription.h"
#include "descriptionTestSupport.h"
#include "keel/keelTesting.h"

namespace nBRAXEN100 {
namespace {

using namespace testSupport;

// The figures docs/object-stream.md gives: at its peak a reader holds at most 24 bytes per
// byte of stream, or the 32 KiB a vector reserves ahead of the values that arrived when that
// is more, beside a little for the objects the read starts from.
constexpr std::size_t kBytesPerStreamByte = 24;
constexpr std::size_t kReadAheadBytes = 32 * 1024;
constexpr std::size_t kFixedBytes = 1024;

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

// The conflicting-attributes description's stream of `elements` pairs without a value.
tBytes conflictingStream(std::uint32_t count, std::uint32_t elements) {
    tByteBuilder builder;
    builder.u32(count);
    for (std::uint32_t i = 0; i < elements; ++i) {
        builder.i32(static_cast<std::int32_t>(i)).u32(0);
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
};

void PrintTo(const tHostileCase& hostile, std::ostream* out) {
    *out << hostile.name;
}

template <int field, void (*element)(tByteBuilder&)>
tBytes genericCase(std::uint32_t count, std::uint32_t elements) {
    return genericStream(field, count, elements, element);
}

const tHostileCase kCases[] = {
    {"emptyWideStrings", genericCase<4, [](tByteBuilder& b) { b.wide(u""); }>,
     peakWhileReading<tGenericStatusDescription>},
    {"oneUnitWideStrings", genericCase<4, [](tByteBuilder& b) { b.wide(u"a"); }>,
     peakWhileReading<tGenericStatusDescription>},
    {"i32s", genericCase<0, [](tByteBuilder& b) { b.i32(-1); }>,
     peakWhileReading<tGenericStatusDescription>},
    {"u64s", genericCase<2, [](tByteBuilder& b) { b.u64(1); }>,
     peakWhileReading<tGenericStatusDescription>},
    {"guids", genericCase<3, [](tByteBuilder& b) { b.guid(makeGUID(1)); }>,
     peakWhileReading<tGenericStatusDescription>},
    {"controlElements", genericCase<5, [](tByteBuilder& b) { b.i32(43).i32(8).u32(1); }>,
     peakWhileReading<tGenericStatusDescription>},
    {"pairsWithoutValue", conflictingStream,
     peakWhileReading<tConflictingAttributesStatusDescription>},
};

class HostileStreamMemoryTest : public ::testing::TestWithParam<tHostileCase> {};
INSTANTIATE_TEST_SUITE_P(EachCountedField, HostileStreamMemoryTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(HostileStreamMemoryTest, PeakStaysWithinAFixedMultipleOfTheStreamSize) {
    const tHostileCase& hostile = GetParam();
    // One element under a forged count costs the read-ahead; 1025 make the vector double
    // just past a full buffer, the worst moment; the larger sizes show that the multiple
    // does not grow.
    for (const std::uint32_t elements : {1u, 1025u, 40000u, 200000u}) {
        for (const std::uint32_t count : {elements, 0xFFFFFFFFu}) {
            const tBytes bytes = hostile.stream(count, elements);
            const std::size_t peak = hostile.peak(bytes);
            EXPECT_LE(peak,
                      std::max(kBytesPerStreamByte * bytes.size(), kReadAheadBytes) + kFixedBytes)
                << elements << " elements, count " << count << ": " << peak << " bytes for "
                << bytes.size() << " of stream";
        }
    }
}

} // namespace
} // namespace nBRAXEN100
