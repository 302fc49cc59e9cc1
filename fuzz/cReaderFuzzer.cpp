// Arbitrary bytes through the C interface's reading path: every status read is walked, its
// pairs and device taken and formatted; nothing may crash, leak, read out of bounds or answer
// outside its contract. The walk's output is not part of a read's bound, so only the leak
// check of the budget applies.
#include <cstddef>
#include <cstdint>

#include "braxen/c/braxen.h"
#include "fuzzSupport.h"

using nBRAXENFUZZ::check;

namespace {

void readAll(const std::uint8_t* data, std::size_t size) {
    braxen_reader* reader = nullptr;
    if (braxen_reader_open_memory(data, size, &reader) != 0) {
        return;
    }
    braxen_language* language = nullptr;
    check(braxen_language_new(nullptr, "en", 2, &language) == 0, "a language without catalogue");
    braxen_status* status = nullptr;
    check(braxen_reader_status(reader, &status) == 0, "the reader's status handle");
    std::int32_t result = 0;
    // An unreadable status is skipped and the reading goes on, as the reader promises.
    for (;;) {
        const std::int32_t next = braxen_reader_next(reader, &result);
        if (result == BRAXEN_READ_UNREADABLE) {
            continue;
        }
        if (next != 0 || result != BRAXEN_READ_ITEM) {
            break;
        }
        std::uint64_t offset = 0;
        std::uint64_t itemSize = 0;
        check(braxen_reader_position(reader, &offset, &itemSize) == 0 && offset + itemSize <= size,
              "a status lies within the input");
        braxen_status_info info;
        check(braxen_status_get_info(status, &info) == 0, "a status read has its fields");
        const braxen_element* elements = nullptr;
        const braxen_pair* pairs = nullptr;
        std::size_t count = 0;
        std::uint64_t sum = 0;
        if (braxen_status_elements(status, &elements, &count) == 0) {
            for (std::size_t i = 0; i < count; ++i) {
                const auto* bytes = static_cast<const std::uint8_t*>(elements[i].values);
                sum += elements[i].value_count != 0 ? bytes[0] : 0;
            }
        }
        if (braxen_status_pairs(status, &pairs, &count) == 0) {
            for (std::size_t i = 0; i < count; ++i) {
                sum +=
                    pairs[i].text.size != 0 ? static_cast<unsigned char>(pairs[i].text.data[0]) : 0;
            }
        }
        braxen_guid device;
        braxen_status_device(status, &device);
        char text[256];
        const std::int32_t formatted =
            braxen_format_status(language, status, text, sizeof text, &count);
        check(formatted >= 0 || formatted == BRAXEN_E_BUFFER_TOO_SMALL,
              "formatting answers the text, a warning or the size it needs");
        braxen_status* copy = nullptr;
        if (braxen_status_copy(status, &copy) == 0) {
            check(braxen_status_free(copy) == 0, "a copy is freed");
        }
        (void)sum;
    }
    check(braxen_language_free(language) == 0, "the language is freed");
    check(braxen_reader_free(reader) == 0, "the reader is freed");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const nBRAXENFUZZ::tInputBudget budget(size);
    readAll(data, size);
    return 0;
}
