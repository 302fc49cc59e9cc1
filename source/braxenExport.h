// The library's export macro: what it marks is the library's interface; everything else is
// hidden.
#pragma once

#if defined(_WIN32)
#if defined(BRAXEN_BUILDING)
#define BRAXEN_API __declspec(dllexport)
#else
#define BRAXEN_API __declspec(dllimport)
#endif
#else
#define BRAXEN_API __attribute__((visibility("default")))
#endif
