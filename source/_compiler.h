// The library's compiler attributes, and which instruction-set paths a build takes.
#pragma once

// The hot paths are small and must be inlined into each exported function; their callers
// differ too much for the compiler's own estimate to do so.
#if defined(__GNUC__)
#define BRAXEN_HOT_INLINE [[gnu::always_inline]] inline
#define BRAXEN_COLD [[gnu::noinline]]
#else
#define BRAXEN_HOT_INLINE inline
#define BRAXEN_COLD
#endif

// Each fast path that needs more than the language has sits beside a plain twin of the same
// result. BRAXEN_PORTABLE (the CMake option of that name) builds the plain twins only, so
// that the test suite runs on them too; otherwise BRAXEN_SSE2 is set where the target has
// SSE2 (every x86-64), and the x86-64 ELF build adds the itoa variants chosen at load time
// (text/_integerFormatting.h).
#if defined(__SSE2__) && !defined(BRAXEN_PORTABLE)
#define BRAXEN_SSE2 1
#endif
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(BRAXEN_PORTABLE)
#define BRAXEN_ITOA_VARIANTS 1
#endif

#if defined(BRAXEN_ITOA_VARIANTS)
// The instruction sets of the x86-64-v3 itoa variant, which only the functions it marks use.
#define BRAXEN_TARGET_V3 [[gnu::target("avx2,bmi,bmi2,lzcnt")]]

// The resolvers run while the dynamic linker relocates the library, before any constructor
// (a sanitizer's runtime's too): nothing in them may be instrumented.
#if defined(__has_attribute) && __has_attribute(no_stack_protector)
#define BRAXEN_RESOLVER                                                                            \
    __attribute__((no_sanitize("address", "undefined", "thread"), no_stack_protector, noinline))
#else
#define BRAXEN_RESOLVER __attribute__((no_sanitize("address", "undefined", "thread"), noinline))
#endif
#endif

// Each itoa entry starts at a 64-byte boundary, and with GCC every jump target that only a
// jump reaches too (-falign-jumps=64, source/CMakeLists.txt): how the few instructions of
// the radix-16 and radix-10 paths fall into the processor's fetch blocks moves their cost by
// a tenth.
#if defined(__GNUC__)
#define BRAXEN_ENTRY [[gnu::aligned(64)]]
#else
#define BRAXEN_ENTRY
#endif
