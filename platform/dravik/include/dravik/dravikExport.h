// Export macro of the DRAVIK status and trace library stand-in.
#pragma once

// The headers are C++20 throughout; an older mode would fail deep inside them.
#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L
#error "braxen needs C++20 or later: compile with -std=c++20 (MSVC: /std:c++20)"
#endif

#if defined(_WIN32)
#if defined(DRAVIK_BUILDING)
#define DRAVIK_API __declspec(dllexport)
#else
#define DRAVIK_API __declspec(dllimport)
#endif
#else
#define DRAVIK_API __attribute__((visibility("default")))
#endif
