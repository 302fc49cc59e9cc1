// The thread rules of the C interface: handles made, used and freed on many threads at once
// (each handle by one thread), and one loaded catalogue shared by all of them, each formatting
// in a language of its own. Every thread must see the same messages as a lone one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "braxen/c/braxen.h"

extern "C" {
#include "exampleStatuses.h"
}

namespace {

const std::uint32_t kLines[EXAMPLE_STATUS_COUNT] = {10, 20, 30, 40};

const char kCatalog[] =
    R"({"languages": {"de": {"texts": {"error": "Fehler", "warning": "Warnung",
        "device": "Gerät"}}}})";

// All the messages of the example's statuses, written and read back, in a language.
std::string messagesOf(braxen_catalog* catalog, const char* tag) {
    braxen_status* statuses[EXAMPLE_STATUS_COUNT];
    braxen_writer* writer = nullptr;
    braxen_language* language = nullptr;
    if (example_make_statuses(kLines, statuses) != 0 || braxen_writer_new(&writer) != 0 ||
        braxen_language_new(catalog, tag, std::strlen(tag), &language) != 0) {
        return "(failed)";
    }
    for (braxen_status* status : statuses) {
        braxen_writer_write(writer, status);
    }
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    braxen_writer_data(writer, &data, &size);
    braxen_reader* reader = nullptr;
    braxen_reader_open_memory(data, size, &reader);
    braxen_status* view = nullptr;
    braxen_reader_status(reader, &view);
    std::string text;
    std::int32_t result = 0;
    while (braxen_reader_next(reader, &result) == 0 && result == BRAXEN_READ_ITEM) {
        char buffer[1024];
        if (braxen_format_status(language, view, buffer, sizeof buffer, &size) >= 0) {
            text.append(buffer, size);
        }
    }
    braxen_reader_free(reader);
    braxen_language_free(language);
    braxen_writer_free(writer);
    example_free_statuses(statuses);
    return text;
}

TEST(cThreads, handlesOnManyThreadsAndOneSharedCatalogue) {
    braxen_catalog* catalog = nullptr;
    ASSERT_EQ(0, braxen_catalog_new(&catalog));
    ASSERT_EQ(0, braxen_catalog_load_text(catalog, kCatalog, std::strlen(kCatalog), "t", 1));
    const char* tags[] = {"en", "de", "de-AT", "fr"};
    std::string expected[4];
    for (int t = 0; t < 4; ++t) {
        expected[t] = messagesOf(catalog, tags[t]);
    }
    ASSERT_NE(expected[0], expected[1]);
    ASSERT_EQ(expected[1], expected[2]);

    constexpr int kThreads = 8;
    constexpr int kRounds = 50;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < kRounds; ++round) {
                const int t = (i + round) % 4;
                if (messagesOf(catalog, tags[t]) != expected[t]) {
                    ++mismatches[i];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(0, mismatches[i]) << "thread " << i;
    }
    EXPECT_EQ(0, braxen_catalog_free(catalog));
}

} // namespace
