#include "_utilities.h"

#include <algorithm>
#include <cstring>

#include "_statusRules.h"

namespace nBRAXEN100 {

namespace {

char16_t widen(char byte) {
    return static_cast<char16_t>(static_cast<signed char>(byte));
}

// Replaces the destination's text. Resizing keeps the characters the destination already
// has, so only the part it grows by is filled before being overwritten.
void widenInto(const char* text, std::size_t length, nSTL::wstring& destination) {
    if (destination.resize(length)) {
        char16_t* out = destination.data();
        std::size_t i = 0;
        // Blocks of a fixed size through a local copy, which nothing else can alias: the
        // compiler widens each block in vector registers at the optimisation level the
        // library ships with.
        constexpr std::size_t kBlock = 16;
        const auto widenBlock = [&](std::size_t at) {
            char block[kBlock];
            std::memcpy(block, text + at, kBlock);
            for (std::size_t j = 0; j < kBlock; ++j) {
                out[at + j] = widen(block[j]);
            }
        };
        for (; length - i >= kBlock; i += kBlock) {
            widenBlock(i);
        }
        if (i < length && length >= kBlock) {
            // The rest as one last block that overlaps the one before: the characters
            // written twice are the same.
            widenBlock(length - kBlock);
            return;
        }
        for (; i < length; ++i) {
            out[i] = widen(text[i]);
        }
        return;
    }
    // No room for the whole text at once: append what still fits, so that what the
    // destination holds is the start of the text, without gaps.
    destination.clear();
    for (std::size_t i = 0; i < length; ++i) {
        if (!destination.push_back(widen(text[i]))) {
            return;
        }
    }
}

} // namespace

void convertNarrowToWideString(const nSTL::string& source, nSTL::wstring& destination,
                               nDRAVIK100::tStatus2& status) noexcept {
    BRAXEN_CHECK_CONTAINER(status, source);
    convertNarrowToWideString(source.data(), source.size(), destination, status);
}

void convertNarrowToWideString(const char* text, std::size_t length, nSTL::wstring& destination,
                               nDRAVIK100::tStatus2& status) noexcept {
    destination.reserve(length);
    BRAXEN_CHECK_CONTAINER(status, destination);
    widenInto(text, length, destination);
}

void convertNarrowToWideStringVector(const nSTL::vector<nSTL::string>& source,
                                     nSTL::vector<nSTL::wstring>& destination,
                                     nDRAVIK100::tStatus2& status) noexcept {
    BRAXEN_CHECK_CONTAINER(status, source);
    destination.clear();
    destination.resize(source.size());
    BRAXEN_CHECK_CONTAINER(status, destination);
    // A failed resize leaves the destination empty: only strings it holds are converted.
    const std::size_t count = std::min(source.size(), destination.size());
    for (std::size_t i = 0; i < count; ++i) {
        convertNarrowToWideString(source[i], destination[i], status);
    }
}

} // namespace nBRAXEN100
