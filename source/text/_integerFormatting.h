// The variants of the 32- and 64-bit itoa, for the resolvers that bind the exported functions
// to one of them and for the tests that compare them.
//
// On x86-64 ELF the exported itoa overloads for 32 and 64 bits are GNU indirect functions:
// the dynamic linker asks a resolver once which variant suits the processor and binds the
// symbol straight to it, so the choice costs nothing per call. Elsewhere (Windows, other
// processors, a BRAXEN_PORTABLE build) the baseline code is all there is.
#pragma once

#include <cstdint>

#include "_compiler.h"

namespace nBRAXEN100::nITOAVARIANTS {

using tItoa32 = char* (*)(char*, std::uint32_t, std::uint32_t) noexcept;
using tItoa64 = char* (*)(char*, std::uint64_t, std::uint32_t) noexcept;

// The code for every processor.
char* itoaBaseline(char* buffer, std::uint32_t value, std::uint32_t radix) noexcept;
char* itoaBaseline(char* buffer, std::uint64_t value, std::uint32_t radix) noexcept;

#if defined(BRAXEN_ITOA_VARIANTS)
// For processors with AVX2, BMI1, BMI2 and LZCNT (x86-64-v3): nibbles spread to bytes with
// PDEP, turned into characters with one byte shuffle, digits counted with LZCNT.
char* itoaV3(char* buffer, std::uint32_t value, std::uint32_t radix) noexcept;
char* itoaV3(char* buffer, std::uint64_t value, std::uint32_t radix) noexcept;
// Whether this processor runs itoaV3, and runs it faster than the baseline.
bool processorRunsV3() noexcept;
#endif

} // namespace nBRAXEN100::nITOAVARIANTS

#if defined(BRAXEN_ITOA_VARIANTS)
// The resolvers of the exported itoa overloads: the variant the processor runs.
extern "C" nBRAXEN100::nITOAVARIANTS::tItoa32 braxenResolveItoa32() noexcept;
extern "C" nBRAXEN100::nITOAVARIANTS::tItoa64 braxenResolveItoa64() noexcept;
#endif
