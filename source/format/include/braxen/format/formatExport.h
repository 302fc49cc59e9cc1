// The formatting library's export macro: what it marks is braxenformat's interface; everything
// else is hidden. Its own macro, apart from braxenu's, so that a program links either library
// alone.
#pragma once

#if defined(_WIN32)
#if defined(BRAXEN_FORMAT_BUILDING)
#define BRAXEN_FORMAT_API __declspec(dllexport)
#else
#define BRAXEN_FORMAT_API __declspec(dllimport)
#endif
#else
#define BRAXEN_FORMAT_API __attribute__((visibility("default")))
#endif
