// KEEL's package event log (module phases) and event log (failures).
#pragma once

#include <cstdint>

#include "keel/keelExport.h"

// A module's phase handler: answers the phase's status.
using tModulePhaseHandler = std::int32_t (*)(std::int32_t phase);

// Records that a module enters `phase`. KEEL keeps the entry; it does not call the handler.
KEEL_API void pkgModulePackageEventLog(std::int32_t phase, const char* moduleFileName,
                                       const char* buildTag, const char* entryName,
                                       tModulePhaseHandler handler);

// Records an event: category, location text, a number, a text, and a printf-style message.
KEEL_API void _keelLogEvent(const char* category, const char* location, std::int32_t number,
                            const char* text, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 5, 6)))
#endif
    ;
