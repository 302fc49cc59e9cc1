// Export macro of the VELKAN object broker stand-in.
#pragma once

#if defined(_WIN32)
#if defined(VELKAN_BUILDING)
#define VELKAN_API __declspec(dllexport)
#else
#define VELKAN_API __declspec(dllimport)
#endif
#else
#define VELKAN_API __attribute__((visibility("default")))
#endif
