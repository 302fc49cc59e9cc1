// Test controls of the VELKAN stand-in.
#pragma once

#include <cstddef>

#include "keel/keelVersion.h"
#include "velkan/velkanExport.h"

namespace nVELKAN100 {

// Sets the installed VELKAN's version range (default: current 0x0190C000, oldest 0x01604000).
VELKAN_API void velkanSetInstalledVersionRange(tSSVersion current, tSSVersion oldestCompatible);

// Number of records currently entered in the registry.
VELKAN_API std::size_t velkanRegisteredClassCount();

} // namespace nVELKAN100
