// The tokenizer's block classification, apart from its scan so that tests can compare the
// vector form with its plain twin over the same blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "_compiler.h"

#if defined(BRAXEN_SSE2)
#include <emmintrin.h>
#endif

namespace nBRAXEN100::nTOKENIZER {

// The scan reads the text in blocks of this many bytes, one bit of a mask for each.
inline constexpr std::size_t kBlock = 64;

// Space, and 0x09 to 0x0D: tab, line feed, vertical tab, form feed and carriage return.
inline bool isWhiteSpace(char c) {
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

// Bit i for byte i of a block: white space, and double quotes.
struct tBlockMasks {
    std::uint64_t whiteSpace;
    std::uint64_t quotes;

    friend bool operator==(const tBlockMasks&, const tBlockMasks&) = default;
};

// The masks of the kBlock bytes at block, a byte at a time.
BRAXEN_HOT_INLINE tBlockMasks classifyBlockPlain(const char* block) {
    tBlockMasks masks{0, 0};
    for (std::size_t i = 0; i < kBlock; ++i) {
        masks.whiteSpace |= std::uint64_t{isWhiteSpace(block[i])} << i;
        masks.quotes |= std::uint64_t{block[i] == '"'} << i;
    }
    return masks;
}

#if defined(BRAXEN_SSE2)

// The same, sixteen bytes at a time: a byte is a control character of white space when its
// distance above '\t' is no more than that of '\r' (an unsigned minimum that leaves it
// unchanged).
BRAXEN_HOT_INLINE tBlockMasks classifyBlockSse2(const char* block) {
    tBlockMasks masks{0, 0};
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
        const __m128i space = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
        const __m128i shifted = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
        const __m128i control =
            _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8('\r' - '\t')), shifted);
        const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
        const auto whiteSpace =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(space, control)));
        const auto quotes = static_cast<std::uint32_t>(_mm_movemask_epi8(quote));
        masks.whiteSpace |= std::uint64_t{whiteSpace} << (16 * part);
        masks.quotes |= std::uint64_t{quotes} << (16 * part);
    }
    return masks;
}

#endif

// The masks by the fastest form this build has; one copy for both scans.
[[gnu::noinline]] inline tBlockMasks classifyBlock(const char* block) {
#if defined(BRAXEN_SSE2)
    return classifyBlockSse2(block);
#else
    return classifyBlockPlain(block);
#endif
}

} // namespace nBRAXEN100::nTOKENIZER
