#include "braxen/tokenizer.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nBRAXEN100 {

namespace {

bool isWhiteSpace(char c) {
    // 0x09 to 0x0D are tab, line feed, vertical tab, form feed and carriage return.
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

constexpr std::ptrdiff_t kBlock = 64;

// Bit i is set when byte i of the count bytes at place (at most 64) is white space.
std::uint64_t whiteSpaceMask(const char* place, std::ptrdiff_t count) {
#if defined(__SSE2__)
    if (count == kBlock) {
        std::uint64_t mask = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(place + 16 * part));
            const __m128i space = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
            const __m128i shifted = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
            const __m128i control =
                _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8('\r' - '\t')), shifted);
            const auto bits =
                static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(space, control)));
            mask |= std::uint64_t{bits} << (16 * part);
        }
        return mask;
    }
#endif
    std::uint64_t mask = 0;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        mask |= std::uint64_t{isWhiteSpace(place[i])} << i;
    }
    return mask;
}

// Finds white space and its end through a mask of the 64-byte block that the scan is in, so
// that each step over a token or a gap is a shift and a bit search rather than a loop over
// characters. The text is read only up to its terminating NUL at end; the positions from end
// on count as both white space and not white space, so every search stops there.
class tScanner {
public:
    tScanner(const char* text, const char* end) : _text(text), _end(end) { load(text); }

    // The first character at or after place that is white space (Wanted) or is not; end if
    // there is none.
    template <bool Wanted> const char* find(const char* place) {
        for (;;) {
            if (place - _base >= kBlock) {
                load(place);
            }
            const std::uint64_t candidates = Wanted ? _whiteSpace : _other;
            const std::uint64_t ahead = candidates >> (place - _base);
            if (ahead != 0) {
                return place + std::countr_zero(ahead);
            }
            place = _base + kBlock;
        }
    }

    const char* end() const { return _end; }

private:
    void load(const char* place) {
        _base = _text + ((place - _text) & ~(kBlock - 1));
        const std::ptrdiff_t available = _end - _base;
        const std::uint64_t pastEnd = available >= kBlock ? 0 : ~std::uint64_t{0} << available;
        const std::uint64_t whiteSpace =
            whiteSpaceMask(_base, available >= kBlock ? kBlock : available);
        _whiteSpace = whiteSpace | pastEnd;
        _other = ~whiteSpace | pastEnd;
    }

    const char* _text;
    const char* _end;
    const char* _base = nullptr;
    std::uint64_t _whiteSpace = 0;
    std::uint64_t _other = 0;
};

const char* findQuote(const char* place, const char* end) {
    const void* quote = std::memchr(place, '"', static_cast<std::size_t>(end - place));
    return quote != nullptr ? static_cast<const char*>(quote) : end;
}

// The one scan that counting and splitting share. Finds the token at or after scan; answers
// false when only white space is left. Otherwise first is the token's first character, stop
// the character that ended it (closing quote, white space, or the end), and scan moves
// behind stop, or onto it at the end of the text.
bool nextToken(tScanner& scanner, const char*& scan, const char*& first, const char*& stop) {
    const char* place = scanner.find<false>(scan);
    if (place == scanner.end()) {
        return false;
    }
    if (*place == '"') {
        first = place + 1;
        stop = findQuote(first, scanner.end());
    } else {
        first = place;
        stop = scanner.find<true>(place);
    }
    scan = stop == scanner.end() ? stop : stop + 1;
    return true;
}

} // namespace

std::uint32_t getTokenCount(const char* text) noexcept {
    if (text == nullptr) {
        return 0;
    }
    tScanner scanner(text, text + std::strlen(text));
    std::uint32_t count = 0;
    const char* first;
    const char* stop;
    // Saturates rather than wraps: a caller's array of that size still bounds the split.
    while (nextToken(scanner, text, first, stop) &&
           count != std::numeric_limits<std::uint32_t>::max()) {
        ++count;
    }
    return count;
}

void tokenizeString(std::uint32_t count, char* text, char** tokens) noexcept {
    if (text == nullptr || tokens == nullptr) {
        return;
    }
    tScanner scanner(text, text + std::strlen(text));
    const char* scan = text;
    const char* first;
    const char* stop;
    for (std::uint32_t stored = 0; stored < count && nextToken(scanner, scan, first, stop);
         ++stored) {
        tokens[stored] = text + (first - text);
        // Behind the scan, so the block mask already read stays valid.
        if (stop != scanner.end()) {
            text[stop - text] = '\0';
        }
    }
}

} // namespace nBRAXEN100
