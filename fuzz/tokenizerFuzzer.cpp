// Arbitrary bytes, as a NUL-terminated copy, for getTokenCount and tokenizeString. The
// tokens must be those of a plain model of the scan (white space separates, a double quote
// opens a token that runs to the next one), the string may change only where a token ended,
// nothing may be allocated, and a count smaller than the number of tokens must store no
// pointer beyond it and leave the string after that many tokens alone.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "braxen/tokenizer.h"
#include "fuzzSupport.h"
#include "keel/keelTesting.h"

using namespace nBRAXENFUZZ;

namespace {

struct tToken {
    std::size_t begin; // offset of the token's first character
    std::size_t end;   // offset of the character that ended it (the string's end: none)
};

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::vector<tToken> modelTokens(const char* text) {
    const std::size_t length = std::strlen(text);
    std::vector<tToken> tokens;
    std::size_t i = 0;
    while (true) {
        while (i < length && isWhiteSpace(text[i])) {
            ++i;
        }
        if (i == length) {
            return tokens;
        }
        std::size_t begin = i;
        std::size_t end = i;
        if (text[i] == '"') {
            begin = i + 1;
            end = begin;
            while (end < length && text[end] != '"') {
                ++end;
            }
        } else {
            while (end < length && !isWhiteSpace(text[end])) {
                ++end;
            }
        }
        tokens.push_back({begin, end});
        if (end == length) {
            return tokens;
        }
        i = end + 1;
    }
}

// Tokenizes a fresh copy of `original` with room for exactly `count` pointers and checks the
// outcome against the model's first `count` tokens.
void checkTokenize(const std::vector<char>& original, const std::vector<tToken>& model,
                   std::uint32_t count) {
    std::vector<char> text = original;
    const std::unique_ptr<char*[]> tokens(new char*[count]);
    nBRAXEN100::tokenizeString(count, text.data(), tokens.get());
    std::vector<char> expected = original;
    for (std::uint32_t i = 0; i < count; ++i) {
        check(tokens[i] == text.data() + model[i].begin, "a token starts elsewhere");
        expected[model[i].end] = '\0';
    }
    check(text == expected, "the string changed where no token ended");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<char> original(data, data + size);
    original.push_back('\0');
    const std::uint64_t allocations = keelAllocationCalls();

    const std::uint32_t count = nBRAXEN100::getTokenCount(original.data());
    const std::vector<tToken> model = modelTokens(original.data());
    check(count == model.size(), "getTokenCount disagrees with the scan");
    checkTokenize(original, model, count);
    if (count > 1) {
        checkTokenize(original, model, count / 2);
    }
    check(keelAllocationCalls() == allocations, "the tokenizer allocated");
    return 0;
}
