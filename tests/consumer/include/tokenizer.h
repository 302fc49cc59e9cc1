// The consumer's own tokenizer, under a bare name that braxen's headers once had on the
// include path: the consumer must get this one, whatever braxen installs.
#pragma once

#include <cstddef>
#include <string_view>

namespace consumer {

// The number of blank-separated words in `text`.
inline std::size_t myTokenizer(std::string_view text) {
    std::size_t words = 0;
    bool inWord = false;
    for (const char c : text) {
        const bool blank = c == ' ';
        words += !blank && !inWord ? 1 : 0;
        inWord = !blank;
    }
    return words;
}

} // namespace consumer
