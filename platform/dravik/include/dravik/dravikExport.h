// Export macro of the DRAVIK status and trace library stand-in.
#pragma once

#if defined(_WIN32)
#if defined(DRAVIK_BUILDING)
#define DRAVIK_API __declspec(dllexport)
#else
#define DRAVIK_API __declspec(dllimport)
#endif
#else
#define DRAVIK_API __attribute__((visibility("default")))
#endif
