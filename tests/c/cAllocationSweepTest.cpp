// Every allocation of the C layer's operations fails in turn: each failure gives an error
// status (or an error kept by the description, or a result that says the reader failed), the
// handles made before it stay usable, and nothing leaks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "braxen/c/braxen.h"
#include "keel/keelTesting.h"

extern "C" {
#include "exampleStatuses.h"
}

namespace {

const std::uint32_t kLines[EXAMPLE_STATUS_COUNT] = {10, 20, 30, 40};

// The example's stream, written once through the C layer.
const std::string& exampleStream() {
    static const std::string stream = [] {
        braxen_status* statuses[EXAMPLE_STATUS_COUNT];
        std::string bytes;
        if (example_make_statuses(kLines, statuses) != 0) {
            return bytes;
        }
        braxen_writer* writer = nullptr;
        braxen_writer_new(&writer);
        for (braxen_status* status : statuses) {
            braxen_writer_write(writer, status);
        }
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        braxen_writer_data(writer, &data, &size);
        bytes.assign(reinterpret_cast<const char*>(data), size);
        braxen_writer_free(writer);
        example_free_statuses(statuses);
        return bytes;
    }();
    return stream;
}

TEST(cAllocationSweep, makingAndWritingTheStatuses) {
    const std::string& expected = exampleStream();
    ASSERT_FALSE(expected.empty());
    const std::uint64_t fired = keelSweepAllocationFailures([&](std::uint64_t n) {
        tKeelLeakCheck leaks;
        braxen_status* statuses[EXAMPLE_STATUS_COUNT] = {};
        braxen_writer* writer = nullptr;
        bool writing = false;
        const std::int32_t status = keelRunFailingAt(n, [&] {
            std::int32_t made = example_make_statuses(kLines, statuses);
            if (made == 0) {
                made = braxen_writer_new(&writer);
            }
            writing = made == 0;
            for (int i = 0; made == 0 && i < EXAMPLE_STATUS_COUNT; ++i) {
                made = braxen_writer_write(writer, statuses[i]);
            }
            return made;
        });
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        if (status == 0) {
            ASSERT_EQ(0, braxen_writer_data(writer, &data, &size));
            EXPECT_TRUE(expected == std::string(reinterpret_cast<const char*>(data), size)) << n;
        } else {
            // Out of memory where it ran out; a setter after a failed one says the description
            // failed.
            EXPECT_TRUE(status == BRAXEN_E_OUT_OF_MEMORY || status == BRAXEN_E_DESCRIPTION_FAILED)
                << status << " at " << n;
        }
        if (status != 0 && writing) {
            // A writer that failed keeps saying so: its stream lacks a status.
            EXPECT_EQ(BRAXEN_E_WRITER_FAILED, braxen_writer_data(writer, &data, &size)) << n;
            EXPECT_EQ(BRAXEN_E_WRITER_FAILED, braxen_writer_write(writer, statuses[0])) << n;
        }
        if (writer != nullptr) {
            EXPECT_EQ(0, braxen_writer_free(writer));
        }
        if (statuses[0] != nullptr) {
            example_free_statuses(statuses);
        }
        EXPECT_EQ(0, leaks.leakedAllocations()) << n;
    });
    EXPECT_GT(fired, 10u);
}

TEST(cAllocationSweep, readingWalkingAndFormatting) {
    const std::string& stream = exampleStream();
    const std::uint64_t fired = keelSweepAllocationFailures([&](std::uint64_t n) {
        tKeelLeakCheck leaks;
        braxen_reader* reader = nullptr;
        braxen_language* language = nullptr;
        std::int32_t read = 0;
        std::int32_t warning = 0;
        const std::int32_t status = keelRunFailingAt(n, [&] {
            std::int32_t code = braxen_reader_open_memory(stream.data(), stream.size(), &reader);
            if (code == 0) {
                code = braxen_language_new(nullptr, "en", 2, &language);
            }
            braxen_status* view = nullptr;
            if (code == 0) {
                code = braxen_reader_status(reader, &view);
            }
            std::int32_t result = 0;
            while (code == 0 && (code = braxen_reader_next(reader, &result)) == 0 &&
                   result == BRAXEN_READ_ITEM) {
                ++read;
                braxen_status* copy = nullptr;
                code = braxen_status_copy(view, &copy);
                const braxen_element* elements = nullptr;
                const braxen_pair* pairs = nullptr;
                std::size_t count = 0;
                if (code == 0) {
                    code = braxen_status_elements(copy, &elements, &count);
                    if (code == BRAXEN_E_WRONG_DESCRIPTION) {
                        code = braxen_status_pairs(copy, &pairs, &count);
                    }
                    if (code == BRAXEN_E_WRONG_DESCRIPTION) {
                        code = 0;
                    }
                }
                char text[2048];
                if (code == 0) {
                    code = braxen_format_status(language, copy, text, sizeof text, &count);
                }
                if (code > 0) {
                    warning = code;
                    code = 0;
                }
                if (copy != nullptr) {
                    braxen_status_free(copy);
                }
            }
            return code != 0 ? code : (result == BRAXEN_READ_END ? warning : -1);
        });
        // A description whose reading ran out of memory records it inside itself, as one
        // written that way does: the status is read, says its description is not valid, and
        // its message says so with a warning.
        if (status == 0 || status == BRAXEN_W_DESCRIPTION_INVALID) {
            EXPECT_EQ(EXAMPLE_STATUS_COUNT, read) << n;
        } else {
            EXPECT_EQ(BRAXEN_E_OUT_OF_MEMORY, status) << n;
        }
        if (status < 0 && reader != nullptr) {
            // The reader stays usable: with memory back it reads on to the log's end (a status
            // whose reading ran out of memory is read again).
            std::int32_t result = 0;
            std::int32_t code = 0;
            while ((code = braxen_reader_next(reader, &result)) == 0 &&
                   result == BRAXEN_READ_ITEM) {
            }
            EXPECT_EQ(0, code) << n;
            EXPECT_EQ(BRAXEN_READ_END, result) << n;
        }
        if (reader != nullptr) {
            EXPECT_EQ(0, braxen_reader_free(reader));
        }
        if (language != nullptr) {
            EXPECT_EQ(0, braxen_language_free(language));
        }
        EXPECT_EQ(0, leaks.leakedAllocations()) << n;
    });
    EXPECT_GT(fired, 10u);
}

TEST(cAllocationSweep, loadingACatalogue) {
    static const char json[] =
        R"({"languages": {"de": {"texts": {"device": "Gerät"}, "usages": {"43": "Attribut"}}}})";
    const std::uint64_t fired = keelSweepAllocationFailures([&](std::uint64_t n) {
        tKeelLeakCheck leaks;
        braxen_catalog* catalog = nullptr;
        const std::int32_t status = keelRunFailingAt(n, [&] {
            std::int32_t code = braxen_catalog_new(&catalog);
            return code != 0 ? code
                             : braxen_catalog_load_text(catalog, json, std::strlen(json), "c", 1);
        });
        EXPECT_TRUE(status == 0 || status == BRAXEN_E_OUT_OF_MEMORY) << status << " at " << n;
        if (status != 0 && catalog != nullptr) {
            // The catalogue stays usable: with memory back the same text loads.
            EXPECT_EQ(0, braxen_catalog_load_text(catalog, json, std::strlen(json), "c", 1)) << n;
        }
        if (catalog != nullptr) {
            EXPECT_EQ(0, braxen_catalog_free(catalog));
        }
        EXPECT_EQ(0, leaks.leakedAllocations()) << n;
    });
    // The catalogue's tables live in the formatting library's own memory; the C layer's
    // object is KEEL's.
    EXPECT_GE(fired, 1u);
}

} // namespace
