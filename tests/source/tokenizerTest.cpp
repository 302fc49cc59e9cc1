#include "braxen/tokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "_tokenizer.h"

namespace nBRAXEN100 {
namespace {

using namespace std::string_literals;

char* const kUnused = reinterpret_cast<char*>(static_cast<std::uintptr_t>(0x5A5A5A5A));

struct tTokenCase {
    std::string text;
    std::vector<std::string> tokens;
    // The string after tokenizeString, with the NULs it writes.
    std::string split;
};

class TokenizerTest : public testing::Test {
protected:
    // Splits a copy of text with an array one larger than needed, so that a store beyond
    // the count shows up in the spare entry.
    struct tSplit {
        std::string text;
        std::vector<std::string> tokens;
        std::vector<std::size_t> offsets;
        bool spareUntouched = true;
    };
    static tSplit split(const std::string& text, std::uint32_t count) {
        tSplit result{text + '\0', {}, {}, true};
        std::vector<char*> tokens(count + 1, kUnused);
        tokenizeString(count, result.text.data(), tokens.data());
        for (std::uint32_t i = 0; i < count && tokens[i] != kUnused; ++i) {
            result.tokens.emplace_back(tokens[i]);
            result.offsets.push_back(static_cast<std::size_t>(tokens[i] - result.text.data()));
        }
        result.spareUntouched = tokens[count] == kUnused;
        result.text.pop_back();
        return result;
    }
};

TEST_F(TokenizerTest, SplitsAtWhiteSpaceAndQuotes) {
    const tTokenCase cases[] = {
        {"", {}, ""},
        {" \t\n\v\f\r", {}, " \t\n\v\f\r"},
        {"a  b\tc", {"a", "b", "c"}, "a\0 b\0c"s},
        {"a\vb\fc\rd\ne f", {"a", "b", "c", "d", "e", "f"}, "a\0b\0c\0d\0e\0f"s},
        {"  lead and trail  ", {"lead", "and", "trail"}, "  lead\0and\0trail\0 "s},
        {"\"x y\" x", {"x y", "x"}, "\"x y\0 x"s},
        {"\"\" x", {"", "x"}, "\"\0 x"s},
        {"\"abc\"def", {"abc", "def"}, "\"abc\0def"s},
        {"\"a\"\"b\"", {"a", "b"}, "\"a\0\"b\0"s},
        {"\"a\tb\nc\"", {"a\tb\nc"}, "\"a\tb\nc\0"s},
        {"ab\"cd", {"ab\"cd"}, "ab\"cd"},
        {"a\"b c\"d", {"a\"b", "c\"d"}, "a\"b\0c\"d"s},
        {"x \"unterminated text", {"x", "unterminated text"}, "x\0\"unterminated text"s},
        {"\"", {""}, "\""},
        {"a \"", {"a", ""}, "a\0\""s},
        {"a\"", {"a\""}, "a\""},
        // Only the six white-space characters separate: other control bytes and bytes
        // above 0x7F (0x85, 0xA0) belong to the token.
        {"\x01"
         "a\xA0\x85 b\x1F",
         {"\x01"
          "a\xA0\x85",
          "b\x1F"},
         "\x01"
         "a\xA0\x85\0b\x1F"s},
    };
    for (const tTokenCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const auto count = getTokenCount(c.text.c_str());
        EXPECT_EQ(count, c.tokens.size());
        const tSplit result = split(c.text, count);
        EXPECT_EQ(result.tokens, c.tokens);
        EXPECT_EQ(result.text, c.split);
        EXPECT_TRUE(result.spareUntouched);
    }
}

TEST_F(TokenizerTest, PointersAddressTheTextInsideTheCallersString) {
    // A quoted token starts behind its quote; the quote stays.
    const tSplit result = split("ab \"c d\"e", 3);
    EXPECT_EQ(result.offsets, (std::vector<std::size_t>{0, 4, 8}));
    EXPECT_EQ(result.text, "ab\0\"c d\0e"s);
}

TEST_F(TokenizerTest, NullArgumentsAndZeroCountChangeNothing) {
    EXPECT_EQ(getTokenCount(nullptr), 0U);

    std::vector<char*> tokens(2, kUnused);
    tokenizeString(2, nullptr, tokens.data());
    EXPECT_EQ(tokens, std::vector<char*>(2, kUnused));

    std::string text = "a b";
    tokenizeString(2, text.data(), nullptr);
    EXPECT_EQ(text, "a b");
    tokenizeString(0, text.data(), tokens.data());
    EXPECT_EQ(text, "a b");
    EXPECT_EQ(tokens, std::vector<char*>(2, kUnused));
}

// A caller that passes fewer entries than the string has tokens gets exactly that many, and
// the string is split no further than the last token stored.
TEST_F(TokenizerTest, NeverStoresBeyondTheCount) {
    struct tShortCase {
        std::uint32_t count;
        std::vector<std::string> tokens;
        std::string split;
    };
    const tShortCase cases[] = {
        {1, {"a"}, "a\0\"b c\" d"s},
        {2, {"a", "b c"}, "a\0\"b c\0 d"s},
        {3, {"a", "b c", "d"}, "a\0\"b c\0 d"s},
    };
    for (const tShortCase& c : cases) {
        SCOPED_TRACE(c.count);
        const tSplit result = split("a \"b c\" d", c.count);
        EXPECT_EQ(result.tokens, c.tokens);
        EXPECT_EQ(result.text, c.split);
        EXPECT_TRUE(result.spareUntouched);
    }
}

// A second scan, written as a character-by-character state machine, predicts the tokens of
// random strings over the characters that matter (and the neighbours of the white-space
// range, which are not white space); both functions must agree with it.
std::vector<std::string> expectedTokens(const std::string& text) {
    enum class tState { kBetween, kPlain, kQuoted } state = tState::kBetween;
    std::vector<std::string> tokens;
    for (const char c : text) {
        const bool space =
            c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        switch (state) {
        case tState::kBetween:
            if (c == '"') {
                tokens.emplace_back();
                state = tState::kQuoted;
            } else if (!space) {
                tokens.emplace_back(1, c);
                state = tState::kPlain;
            }
            break;
        case tState::kPlain:
            if (space) {
                state = tState::kBetween;
            } else {
                tokens.back() += c;
            }
            break;
        case tState::kQuoted:
            if (c == '"') {
                state = tState::kBetween;
            } else {
                tokens.back() += c;
            }
            break;
        }
    }
    return tokens;
}

// The string after splitting the first count tokens of text, by the same character scan:
// the byte that ended each of those tokens becomes NUL.
std::string expectedSplit(const std::string& text, std::size_t count) {
    enum class tState { kBetween, kPlain, kQuoted } state = tState::kBetween;
    std::string split = text;
    std::size_t tokens = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool space =
            c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
        if (state == tState::kBetween) {
            if (tokens == count) {
                break;
            }
            if (c == '"' || !space) {
                ++tokens;
                state = c == '"' ? tState::kQuoted : tState::kPlain;
            }
        } else if (state == tState::kPlain ? space : c == '"') {
            split[i] = '\0';
            state = tState::kBetween;
        }
    }
    return split;
}

// Counts and splits text, with room for all its tokens, one more, fewer, one and none, and
// compares the outcome with the character scan.
void checkAgainstTheScan(const std::string& text) {
    const std::vector<std::string> expected = expectedTokens(text);
    const auto count = getTokenCount(text.c_str());
    ASSERT_EQ(count, expected.size()) << testing::PrintToString(text);
    for (const std::uint32_t stored : {count, count + 1, count / 2, count - count / 4, 1U, 0U}) {
        std::string work = text + '\0';
        std::vector<char*> tokens(stored + 1, kUnused);
        tokenizeString(stored, work.data(), tokens.data());
        work.pop_back();
        const std::size_t wanted = std::min<std::size_t>(stored, count);
        ASSERT_EQ(work, expectedSplit(text, wanted)) << testing::PrintToString(text) << stored;
        for (std::size_t i = 0; i < wanted; ++i) {
            ASSERT_EQ(std::string(tokens[i]), expected[i]) << testing::PrintToString(text);
        }
        ASSERT_EQ(tokens[wanted], kUnused) << testing::PrintToString(text) << stored;
    }
}

TEST_F(TokenizerTest, RandomStringsAgreeWithACharacterByCharacterScan) {
    std::mt19937 random(5);
    const char alphabet[] = {'a',  'b',  '"',  ' ',    '\t',   '\n',
                             '\v', '\f', '\r', '\x08', '\x0E', '\x80'};
    for (int round = 0; round < 20000; ++round) {
        // Runs of one character, some long enough for tokens and gaps to span the scan's
        // blocks of 64 bytes.
        std::string text;
        for (std::size_t runs = random() % 40; runs > 0; --runs) {
            const std::size_t length = 1 + random() % (random() % 4 == 0 ? 24 : 2);
            text.append(length, alphabet[random() % sizeof alphabet]);
        }
        SCOPED_TRACE(testing::PrintToString(text));
        const std::vector<std::string> expected = expectedTokens(text);
        const auto count = getTokenCount(text.c_str());
        ASSERT_EQ(count, expected.size());
        const tSplit result = split(text, count);
        ASSERT_EQ(result.tokens, expected);
        ASSERT_TRUE(result.spareUntouched);
        // A larger count than the tokens present stores no more.
        const tSplit generous = split(text, count + 3);
        ASSERT_EQ(generous.tokens, expected);
    }
}

// The scan reads 64-byte blocks: quotes and white space just before, at and behind a block's
// first byte, in texts of every length up to a few blocks, over fillers that make tokens or
// gaps run across the blocks. Each split, also with fewer entries than tokens, ends exactly
// the tokens stored and stores no more.
TEST_F(TokenizerTest, QuotesAndWhiteSpaceAtTheBlockBoundariesAgreeWithTheScan) {
    const std::string fillers[] = {"a", " ", "ab ", "a\"b c", "\"x\t"};
    const std::size_t places[] = {0, 1, 62, 63, 64, 65, 126, 127, 128, 129};
    const char marks[] = {'"', ' ', '\n', 'z'};
    for (const std::string& filler : fillers) {
        for (std::size_t length = 0; length <= 200; ++length) {
            std::string base;
            while (base.size() < length) {
                base += filler;
            }
            base.resize(length);
            for (const std::size_t first : places) {
                for (const std::size_t second : places) {
                    if (first >= length || second >= length) {
                        continue;
                    }
                    for (const char firstMark : marks) {
                        for (const char secondMark : marks) {
                            std::string text = base;
                            text[first] = firstMark;
                            text[second] = secondMark;
                            checkAgainstTheScan(text);
                        }
                    }
                }
            }
        }
    }
}

// The blocks where the vector classification could part from the plain one: every byte
// value at every place of a block (over a filler of each kind), and random blocks.
std::vector<std::string> blocksToClassify() {
    using nTOKENIZER::kBlock;
    std::vector<std::string> blocks;
    for (const char filler : {'a', ' ', '"', '\t'}) {
        for (std::size_t place = 0; place < kBlock; ++place) {
            for (int value = 0; value < 256; ++value) {
                std::string block(kBlock, filler);
                block[place] = static_cast<char>(value);
                blocks.push_back(block);
            }
        }
    }
    std::mt19937 random(64);
    for (int i = 0; i < 20000; ++i) {
        std::string block(kBlock, '\0');
        for (char& c : block) {
            c = static_cast<char>(random());
        }
        blocks.push_back(block);
    }
    return blocks;
}

TEST(TokenizerBlockTest, PlainClassificationMarksWhiteSpaceAndQuotes) {
    for (const std::string& block : blocksToClassify()) {
        const nTOKENIZER::tBlockMasks masks = nTOKENIZER::classifyBlockPlain(block.data());
        for (std::size_t i = 0; i < block.size(); ++i) {
            const char c = block[i];
            const bool whiteSpace = c == ' ' || (c >= '\t' && c <= '\r');
            ASSERT_EQ((masks.whiteSpace >> i) & 1, whiteSpace ? 1U : 0U)
                << "byte " << i << " of " << testing::PrintToString(block);
            ASSERT_EQ((masks.quotes >> i) & 1, c == '"' ? 1U : 0U)
                << "byte " << i << " of " << testing::PrintToString(block);
        }
    }
}

TEST(TokenizerBlockTest, EveryClassificationAgreesWithThePlainOne) {
    struct tForm {
        const char* name;
        nTOKENIZER::tBlockMasks (*classify)(const char*);
    };
    const tForm forms[] = {
        {"the build's", nTOKENIZER::classifyBlock},
#if defined(BRAXEN_SSE2)
        {"SSE2", nTOKENIZER::classifyBlockSse2},
#endif
    };
    for (const std::string& block : blocksToClassify()) {
        const nTOKENIZER::tBlockMasks plain = nTOKENIZER::classifyBlockPlain(block.data());
        for (const tForm& form : forms) {
            const nTOKENIZER::tBlockMasks masks = form.classify(block.data());
            ASSERT_EQ(masks.whiteSpace, plain.whiteSpace)
                << form.name << " " << testing::PrintToString(block);
            ASSERT_EQ(masks.quotes, plain.quotes)
                << form.name << " " << testing::PrintToString(block);
        }
    }
}

} // namespace
} // namespace nBRAXEN100
