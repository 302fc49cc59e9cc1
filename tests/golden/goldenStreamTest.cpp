// The object streams are the same on every platform: each golden stream that the library
// writes here equals, byte for byte, the file checked in under tests/data (written on Linux by
// writeGoldenStreams), and each checked-in file reads back into an object equal to the one
// built here, with nothing left over and no memory kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "goldenStreams.h"
#include "keel/keelTesting.h"

namespace nGOLDEN {

void PrintTo(const tGoldenStream& golden, std::ostream* out) {
    *out << golden.file;
}

namespace {

const std::filesystem::path kDirectory = BRAXEN_GOLDEN_DIR;

bool readFile(const std::filesystem::path& path, tBytes& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// Up to 16 bytes from `offset` on, in hex.
std::string hexFrom(const tBytes& bytes, std::size_t offset) {
    std::string text;
    for (std::size_t i = offset; i < bytes.size() && i < offset + 16; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, " %02X", bytes[i]);
        text += byte;
    }
    return text.empty() ? " (end)" : text;
}

// Where the written stream first departs from the golden one, showing both from there.
std::string firstDifference(const tBytes& written, const tBytes& golden) {
    const auto [w, g] = std::mismatch(written.begin(), written.end(), golden.begin(), golden.end());
    const auto offset = static_cast<std::size_t>(w - written.begin());
    return "written " + std::to_string(written.size()) + " bytes, golden " +
           std::to_string(golden.size()) + "; first difference at offset " +
           std::to_string(offset) + "\n  written:" + hexFrom(written, offset) +
           "\n  golden: " + hexFrom(golden, offset);
}

class GoldenStreamTest : public ::testing::TestWithParam<tGoldenStream> {
protected:
    void SetUp() override {
        ASSERT_TRUE(readFile(kDirectory / GetParam().file, _golden))
            << (kDirectory / GetParam().file).string()
            << " is missing: write it with writeGoldenStreams";
    }
    tBytes _golden;
};

TEST_P(GoldenStreamTest, WrittenStreamEqualsTheCheckedInFile) {
    const tKeelLeakCheck leaks;
    std::int32_t status = 0;
    const tBytes written = writeGolden(GetParam(), status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(written == _golden) << firstDifference(written, _golden);
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

TEST_P(GoldenStreamTest, CheckedInFileReadsBackIntoAnEqualObject) {
    const tKeelLeakCheck leaks;
    {
        nVELKAN100::tMemoryObjectReader reader(_golden.data(), _golden.size());
        std::int32_t status = 0;
        EXPECT_EQ(GetParam().readAndCompare(reader, status), "");
        EXPECT_EQ(status, 0);
        EXPECT_EQ(reader.remaining(), 0u) << "bytes left after the object";
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

INSTANTIATE_TEST_SUITE_P(Every, GoldenStreamTest, ::testing::ValuesIn(goldenStreams()),
                         [](const auto& info) {
                             return std::filesystem::path(info.param.file).stem().string();
                         });

// A file without a case would never be checked again.
TEST(GoldenFilesTest, EveryCheckedInStreamHasItsCase) {
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kDirectory)) {
        if (entry.path().extension() != ".bin") {
            continue;
        }
        ++files;
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(std::any_of(goldenStreams().begin(), goldenStreams().end(),
                                [&](const tGoldenStream& golden) { return name == golden.file; }))
            << name << " has no golden case";
    }
    EXPECT_EQ(files, goldenStreams().size());
}

} // namespace
} // namespace nGOLDEN
