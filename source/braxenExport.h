// The library's export macro: what it marks is the library's interface; everything else is
// hidden. BRAXEN_HIDDEN keeps a member of an exported class internal where the platform
// allows it (on Windows every member of an exported class is exported).
#pragma once

#if defined(_WIN32)
#if defined(BRAXEN_BUILDING)
#define BRAXEN_API __declspec(dllexport)
#else
#define BRAXEN_API __declspec(dllimport)
#endif
#define BRAXEN_HIDDEN
#else
#define BRAXEN_API __attribute__((visibility("default")))
#define BRAXEN_HIDDEN __attribute__((visibility("hidden")))
#endif
