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
// (integerFormattingInternal.h).
#if defined(__SSE2__) && !defined(BRAXEN_PORTABLE)
#define BRAXEN_SSE2 1
#endif
