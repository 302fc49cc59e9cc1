#include "braxen/tokenizer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "_tokenizer.h"

// The scan reads the text in blocks of 64 bytes and turns each block into two 64-bit masks,
// white space and double quotes (bit i for byte i). Between quoted tokens the tokens of a
// block follow from the masks alone: a token starts at a byte that is not white space after
// one that is (or after the previous token's closing quote), and a plain token stops at the
// first white space behind it. Only a token that starts with a quote needs its own step: the
// search for its closing quote, a bit search in the quote mask.

namespace nBRAXEN100 {

namespace {

using namespace nTOKENIZER;

// The bits below position (0 to 63).
std::uint64_t below(unsigned position) {
    return (std::uint64_t{1} << position) - 1;
}

// The bits above position (0 to 63).
std::uint64_t above(unsigned position) {
    return ~std::uint64_t{1} << position;
}

// The number of bits set, without a call: x86-64 without a target option has no instruction.
unsigned bitCount(std::uint64_t x) {
#if defined(__POPCNT__) || !(defined(__x86_64__) || defined(_M_X64))
    return static_cast<unsigned>(std::popcount(x));
#else
    x -= (x >> 1) & 0x5555555555555555ULL;
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<unsigned>((x * 0x0101010101010101ULL) >> 56);
#endif
}

// What the scan does with the tokens it finds. A counter only counts them; a splitter stores
// their starts and writes the NULs, up to a number of tokens.
class tCounter {
public:
    // Takes the tokens whose first characters are the bits of starts (all before any other
    // token of the block); stops holds the stops of the plain tokens among them and of a plain
    // token running into the block. Answers false when no further token is wanted.
    bool takePlain(const char*, std::uint64_t starts, std::uint64_t) {
        _count += static_cast<std::uint64_t>(bitCount(starts));
        return true;
    }
    // A quoted token whose text starts at first.
    void takeQuoted(const char*) { ++_count; }
    // The closing quote of the quoted token taken last.
    void close(const char*) {}
    // Whether further tokens are wanted, asked once a quoted token is closed.
    bool more() const { return true; }

    std::uint32_t count() const {
        // Saturates rather than wraps: a caller's array of that size still bounds the split.
        return static_cast<std::uint32_t>(
            std::min<std::uint64_t>(_count, std::numeric_limits<std::uint32_t>::max()));
    }

private:
    std::uint64_t _count = 0;
};

class tSplitter {
public:
    tSplitter(char* text, const char* end, char** tokens, std::uint32_t count)
        : _text(text), _end(end), _tokens(tokens), _left(count) {}

    bool takePlain(const char* block, std::uint64_t starts, std::uint64_t stops) {
        const auto found = static_cast<std::uint32_t>(bitCount(starts));
        if (found >= _left) {
            return takeLastPlain(block, starts, stops);
        }
        _left -= found;
        for (; starts != 0; starts &= starts - 1) {
            *_tokens++ = at(block + std::countr_zero(starts));
        }
        writeStops(block, stops);
        return true;
    }

    void takeQuoted(const char* first) {
        *_tokens++ = at(first);
        --_left;
    }

    void close(const char* quote) { *at(quote) = '\0'; }

    bool more() const { return _left != 0; }

private:
    // The caller's own pointer for a place in its text.
    char* at(const char* place) const { return _text + (place - _text); }

    void writeStops(const char* block, std::uint64_t stops) const {
        for (; stops != 0; stops &= stops - 1) {
            *at(block + std::countr_zero(stops)) = '\0';
        }
    }

    // Stores the tokens of starts up to the last one wanted, ends each of them, and answers
    // false. The last token's stop may lie in a later block: it is the first white space
    // behind the token's start.
    bool takeLastPlain(const char* block, std::uint64_t starts, std::uint64_t stops) {
        unsigned last = 0;
        for (; _left != 0; --_left, starts &= starts - 1) {
            last = static_cast<unsigned>(std::countr_zero(starts));
            *_tokens++ = at(block + last);
        }
        writeStops(block, stops & below(last));
        char* place = at(block + last);
        while (place != _end && !isWhiteSpace(*place)) {
            ++place;
        }
        if (place != _end) {
            *place = '\0';
        }
        return false;
    }

    char* _text;
    const char* _end;
    char** _tokens;
    std::uint32_t _left;
};

// Where the scan stands between two blocks.
enum class tCarry : std::uint8_t {
    kBetween, // behind white space or a closing quote (or at the start): the next byte may
              // start a token
    kPlain,   // inside a plain token
    kQuoted,  // inside a quoted token, looking for its closing quote
};

// Hands the tokens of the block of text at block to the taker and updates the carry into the
// next block; answers false when the taker wants no more tokens. masks are those of the
// block's bytes, of which the bits of valid are text.
template <class tTaker>
bool scanBlock(tTaker& taker, const char* block, tBlockMasks masks, std::uint64_t valid,
               tCarry& carry) {
    const std::uint64_t whiteSpace = masks.whiteSpace & valid;
    const std::uint64_t quotes = masks.quotes & valid;
    const std::uint64_t other = ~masks.whiteSpace & valid;
    // The bytes from which on the block is still to be scanned.
    std::uint64_t region = ~std::uint64_t{0};
    // Bit i: byte i may start a token because of what precedes it.
    std::uint64_t opening = (whiteSpace << 1) | (carry == tCarry::kBetween ? 1U : 0U);
    // Closes a quoted token at its quote, byte `quote`: the scan goes on behind it unless the
    // taker wants no more tokens or the quote is the block's last byte.
    enum class tAfterClose : std::uint8_t { kStop, kBlockDone, kGoOn };
    const auto closeAt = [&](unsigned quote) {
        taker.close(block + quote);
        if (!taker.more()) {
            return tAfterClose::kStop;
        }
        if (quote == kBlock - 1) {
            carry = tCarry::kBetween;
            return tAfterClose::kBlockDone;
        }
        region = above(quote);
        opening |= std::uint64_t{1} << (quote + 1);
        return tAfterClose::kGoOn;
    };
    if (carry == tCarry::kQuoted) {
        if (quotes == 0) {
            return true;
        }
        const auto quote = static_cast<unsigned>(std::countr_zero(quotes));
        if (const tAfterClose after = closeAt(quote); after != tAfterClose::kGoOn) {
            return after == tAfterClose::kBlockDone;
        }
    }
    for (;;) {
        const std::uint64_t starts = other & opening & region;
        // Stops of plain tokens: white space behind a byte that is not, in a part of the
        // block where every such byte belongs to a plain token.
        const std::uint64_t stops = whiteSpace & ~opening & region;
        const std::uint64_t quotedStarts = starts & quotes;
        if (quotedStarts == 0) {
            if (!taker.takePlain(block, starts, stops)) {
                return false;
            }
            carry = (whiteSpace >> (kBlock - 1)) != 0 ? tCarry::kBetween : tCarry::kPlain;
            return true;
        }
        const auto start = static_cast<unsigned>(std::countr_zero(quotedStarts));
        if (!taker.takePlain(block, starts & below(start), stops & below(start))) {
            return false;
        }
        taker.takeQuoted(block + start + 1);
        const std::uint64_t closing = quotes & above(start);
        if (closing == 0) {
            carry = tCarry::kQuoted;
            return true;
        }
        const auto quote = static_cast<unsigned>(std::countr_zero(closing));
        if (const tAfterClose after = closeAt(quote); after != tAfterClose::kGoOn) {
            return after == tAfterClose::kBlockDone;
        }
    }
}

// Hands every token of the length bytes at text to the taker, in order, until it wants no
// more. Each block's masks are taken before anything is written into it, so the NULs a
// splitter writes do not change the scan.
template <class tTaker> void scan(tTaker& taker, const char* text, std::size_t length) {
    tCarry carry = tCarry::kBetween;
    const char* block = text;
    for (std::size_t left = length; left >= kBlock; left -= kBlock, block += kBlock) {
        if (!scanBlock(taker, block, classifyBlock(block), ~std::uint64_t{0}, carry)) {
            return;
        }
    }
    const auto rest = static_cast<std::size_t>(text + length - block);
    if (rest != 0) {
        // The last bytes through a copy, so that nothing behind the NUL is read.
        char copy[kBlock] = {};
        std::memcpy(copy, block, rest);
        scanBlock(taker, block, classifyBlock(copy), below(static_cast<unsigned>(rest)), carry);
    }
}

} // namespace

std::uint32_t getTokenCount(const char* text) noexcept {
    if (text == nullptr) {
        return 0;
    }
    tCounter counter;
    scan(counter, text, std::strlen(text));
    return counter.count();
}

void tokenizeString(std::uint32_t count, char* text, char** tokens) noexcept {
    if (text == nullptr || tokens == nullptr || count == 0) {
        return;
    }
    const std::size_t length = std::strlen(text);
    tSplitter splitter(text, text + length, tokens, count);
    scan(splitter, text, length);
}

} // namespace nBRAXEN100
