// A path is UTF-8 on every system: a log saved and read back and a catalogue loaded, each by a
// name with letters outside ASCII (and outside any one ANSI code page), and each file found
// under that name by the system's own calls, which are wide on Windows.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "braxen/c/braxen.h"

extern "C" {
#include "exampleStatuses.h"
}

namespace {

const std::uint32_t kLines[EXAMPLE_STATUS_COUNT] = {10, 20, 30, 40};

// The name as the system takes it, from its UTF-8 bytes.
std::filesystem::path systemPath(const std::string& utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// Saves the example's statuses to `name`.bin, reads them back and loads `name`.json.
void saveReadAndLoad(const std::string& name) {
    const std::string log = name + ".bin";
    const std::string catalogue = name + ".json";

    SCOPED_TRACE(name);
    braxen_status* statuses[EXAMPLE_STATUS_COUNT];
    ASSERT_EQ(example_make_statuses(kLines, statuses), 0);
    braxen_writer* writer = nullptr;
    ASSERT_EQ(braxen_writer_new(&writer), 0);
    for (braxen_status* status : statuses) {
        ASSERT_EQ(braxen_writer_write(writer, status), 0);
    }
    ASSERT_EQ(braxen_writer_save(writer, log.data(), log.size()), 0);
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    ASSERT_EQ(braxen_writer_data(writer, &data, &size), 0);
    EXPECT_EQ(std::filesystem::file_size(systemPath(log)), size);

    braxen_reader* reader = nullptr;
    ASSERT_EQ(braxen_reader_open_path(log.data(), log.size(), &reader), 0);
    std::int32_t result = 0;
    int read = 0;
    while (braxen_reader_next(reader, &result) == 0 && result == BRAXEN_READ_ITEM) {
        ++read;
    }
    EXPECT_EQ(result, BRAXEN_READ_END);
    EXPECT_EQ(read, EXAMPLE_STATUS_COUNT);
    EXPECT_EQ(braxen_reader_free(reader), 0);

    std::ofstream(systemPath(catalogue)) << R"({"languages": {"de": {}}})";
    braxen_catalog* catalog = nullptr;
    ASSERT_EQ(braxen_catalog_new(&catalog), 0);
    EXPECT_EQ(braxen_catalog_load_file(catalog, catalogue.data(), catalogue.size()), 0);
    EXPECT_EQ(braxen_catalog_free(catalog), 0);

    EXPECT_EQ(braxen_writer_free(writer), 0);
    example_free_statuses(statuses);
    std::filesystem::remove(systemPath(log));
    std::filesystem::remove(systemPath(catalogue));
}

TEST(Utf8Paths, FilesNamedOutsideAsciiAreSavedReadAndLoadedByTheirNames) {
    // Omega, a with diaeresis, and the sign for day.
    const std::string name = "utf8Paths-\xCE\xA9\xC3\xA4\xE6\x97\xA5";
    saveReadAndLoad(name);
    // A path longer than the usual limit, which is widened beyond the stack's room.
    std::string longer;
    for (int i = 0; i < 150; ++i) {
        longer += "./";
    }
    saveReadAndLoad(longer + name);
}

} // namespace
