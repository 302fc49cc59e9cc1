// Arbitrary bytes through the C interface's reading path: every status read is walked, its
// pairs and device taken and formatted; nothing may crash, leak or read out of bounds.
#include <cstddef>
#include <cstdint>

#include "braxen/c/braxen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    braxen_reader* reader = nullptr;
    if (braxen_reader_open_memory(data, size, &reader) != 0) {
        return 0;
    }
    braxen_language* language = nullptr;
    braxen_language_new(nullptr, "en", 2, &language);
    braxen_status* status = nullptr;
    braxen_reader_status(reader, &status);
    std::int32_t result = 0;
    while (braxen_reader_next(reader, &result) == 0 && result == BRAXEN_READ_ITEM) {
        braxen_status_info info;
        braxen_status_get_info(status, &info);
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
        braxen_format_status(language, status, text, sizeof text, &count);
        braxen_status* copy = nullptr;
        if (braxen_status_copy(status, &copy) == 0) {
            braxen_status_free(copy);
        }
        (void)sum;
    }
    braxen_language_free(language);
    braxen_reader_free(reader);
    return 0;
}
