// tSSVersion's fields and text form, the version range rule, and KEEL's installed range.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "keel/keelTesting.h"
#include "keel/keelVersion.h"

namespace {

// The buffer is filled with '#' first, so memchr finds a zero byte only if toString wrote one
// within the 16 bytes; memory that happened to be zero can't pass for a terminator.
std::string text(std::uint32_t value) {
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    tSSVersion(value).toString(buffer);
    EXPECT_NE(std::memchr(buffer, '\0', sizeof buffer), nullptr);
    return buffer;
}

TEST(KeelVersionTest, Fields) {
    // No hex digit repeats, so a wrong shift or mask changes a result. From the top: 8 bits of
    // major (0x12), 4 of minor, 4 of update, 4 of phase and 12 of build (0xBCD), 32 in all.
    const tSSVersion v(0x1234ABCD);
    EXPECT_EQ(v.getValue(), 0x1234ABCDu);
    EXPECT_EQ(v.getMajor(), 0x12u);
    EXPECT_EQ(v.getMinor(), 0x3u);
    EXPECT_EQ(v.getUpdate(), 0x4u);
    EXPECT_EQ(v.getPhase(), 0xAu);
    EXPECT_EQ(v.getBuild(), 0xBCDu);
    EXPECT_EQ(tSSVersion().getValue(), 0u);
}

TEST(KeelVersionTest, OrdersByUnsignedValue) {
    // The pair straddles the sign bit: as a signed number 0x80000000 is negative and would sort
    // first, failing this check and the next.
    EXPECT_TRUE(tSSVersion(0x7FFFFFFF) < tSSVersion(0x80000000));
    EXPECT_FALSE(tSSVersion(0x80000000) < tSSVersion(0x7FFFFFFF));
    EXPECT_TRUE(tSSVersion(5) == tSSVersion(5));
    EXPECT_FALSE(tSSVersion(5) < tSSVersion(5));
}

TEST(KeelVersionTest, TextForm) {
    struct tCase {
        std::uint32_t value;
        const char* expected;
    };
    // The top two bits of the phase digit choose the letter: 0 to 3 give d, 4 to 7 a, 8 to B b,
    // and C to F f, with rows for both ends of each group. 0x0A5A7123 splits into 10, 5, 10, phase
    // 7 and build 0x123, hence "10.5.10a291".
    const tCase cases[] = {
        {0x01B0C000, "1.11.0f0"},       {0x01004C00, "1.0.0a3072"}, {0x0240C000, "2.4.0f0"},
        {0x02004009, "2.0.0a9"},        {0x0190C000, "1.9.0f0"},    {0x01604000, "1.6.0a0"},
        {0x00000000, "0.0.0d0"},        {0x00003000, "0.0.0d0"},    {0x00008001, "0.0.0b1"},
        {0x0000B000, "0.0.0b0"},        {0x0000F000, "0.0.0f0"},    {0x0A5A7123, "10.5.10a291"},
        {0xFFFFFFFF, "255.15.15f4095"},
    };
    for (const tCase& c : cases) {
        EXPECT_EQ(text(c.value), c.expected) << std::hex << c.value;
    }
    // The longest text, with its terminator, fits the 16-byte buffer.
    EXPECT_LT(std::strlen("255.15.15f4095"), 16u);
}

// The range rule for a caller desiring [oldest, newest] against an installed range.
TEST(KeelVersionTest, CompareVersionRange) {
    constexpr std::uint32_t kOldest = 0x01004C00;
    constexpr std::uint32_t kCurrent = 0x01B0C000;
    struct tCase {
        const char* name;
        std::uint32_t newest;
        std::uint32_t oldest;
        std::int32_t expected;
    };
    // Ranges are compatible when they share at least one version, ends included. Inversion is
    // decided first: newest kCurrent + 2 with oldest kCurrent + 3 also lies above the installed
    // range, yet must give the invalid status.
    const tCase cases[] = {
        {"equal to the installed range", kCurrent, kOldest, 0},
        {"inside it", 0x01500000, 0x01400000, 0},
        {"around it", 0xFFFFFFFF, 0, 0},
        {"a single version at the oldest edge", kOldest, kOldest, 0},
        {"a single version at the current edge", kCurrent, kCurrent, 0},
        {"inverted", kCurrent, kCurrent + 1, kKeelStatusVersionRangeInvalid},
        {"inverted and too old", kCurrent + 2, kCurrent + 3, kKeelStatusVersionRangeInvalid},
        {"inverted and too new", 0, 1, kKeelStatusVersionRangeInvalid},
        {"newest just below the oldest installed", kOldest - 1, 0,
         kKeelStatusInstalledVersionTooNew},
        {"newest far below", 0x00100000, 0x00100000, kKeelStatusInstalledVersionTooNew},
        {"oldest just above the current installed", kCurrent + 5, kCurrent + 1,
         kKeelStatusInstalledVersionTooOld},
        {"oldest far above", 0xFFFFFFFF, 0xFF000000, kKeelStatusInstalledVersionTooOld},
    };
    for (const tCase& c : cases) {
        // Newest comes before oldest in both pairs; swapping the first two turns a valid range
        // into an inverted one.
        EXPECT_EQ(keelCompareVersionRange(tSSVersion(c.newest), tSSVersion(c.oldest),
                                          tSSVersion(kCurrent), tSSVersion(kOldest)),
                  c.expected)
            << c.name;
    }
    EXPECT_EQ(kKeelStatusVersionRangeInvalid, -50000);
    EXPECT_EQ(kKeelStatusInstalledVersionTooOld, -50252);
    EXPECT_EQ(kKeelStatusInstalledVersionTooNew, -50253);
}

// The installed range outlives a single test, so TearDown puts back 2.4.0f0 and 2.0.0a9, the
// values the default-range test expects to find.
class KeelInstalledVersionTest : public ::testing::Test {
protected:
    void TearDown() override {
        keelSetInstalledVersionRange(tSSVersion(0x0240C000), tSSVersion(0x02004009));
    }
};

TEST_F(KeelInstalledVersionTest, DefaultRangeAcceptsTheLibrarysDesiredRange) {
    EXPECT_EQ(keelGetCurrentVersion().getValue(), 0x0240C000u);
    EXPECT_EQ(keelGetOldestCompatibleVersion().getValue(), 0x02004009u);
    EXPECT_EQ(keelCompareVersion(tSSVersion(0x0240C000), tSSVersion(0x02004009)), 0);
}

TEST_F(KeelInstalledVersionTest, ASetRangeDecides) {
    // Installed is now 3.0.0a0 to 3.0.0f0, so the desired newest, 2.4.0f0, falls short of its
    // oldest end.
    keelSetInstalledVersionRange(tSSVersion(0x0300C000), tSSVersion(0x03004000));
    EXPECT_EQ(keelGetCurrentVersion().getValue(), 0x0300C000u);
    EXPECT_EQ(keelGetOldestCompatibleVersion().getValue(), 0x03004000u);
    EXPECT_EQ(keelCompareVersion(tSSVersion(0x0240C000), tSSVersion(0x02004009)),
              kKeelStatusInstalledVersionTooNew);
    // With 1.0.0a0 to 1.0.0f0 installed, the desired oldest, 2.0.0a9, lies beyond the current
    // version.
    keelSetInstalledVersionRange(tSSVersion(0x0100C000), tSSVersion(0x01004000));
    EXPECT_EQ(keelCompareVersion(tSSVersion(0x0240C000), tSSVersion(0x02004009)),
              kKeelStatusInstalledVersionTooOld);
    EXPECT_EQ(keelCompareVersion(tSSVersion(0x02004009), tSSVersion(0x0240C000)),
              kKeelStatusVersionRangeInvalid);
}

} // namespace
