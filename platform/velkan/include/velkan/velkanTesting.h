// Test controls of the VELKAN stand-in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "keel/keelVersion.h"
#include "velkan/velkanExport.h"
#include "velkan/velkanObject.h"

namespace nVELKAN100 {

// Sets the installed VELKAN's version range (default: current 0x0190C000, oldest 0x01604000).
VELKAN_API void velkanSetInstalledVersionRange(tSSVersion current, tSSVersion oldestCompatible);

// Number of records currently entered in the registry.
VELKAN_API std::size_t velkanRegisteredClassCount();

// The registry's plain lookup, which tests and benchmarks set beside tClass::forName: the
// same answer for the `length` bytes at `name`, from a walk of the records under the
// registry's lock.
VELKAN_API tClass velkanClassForNameLocked(const char* name, std::size_t length,
                                           std::int32_t& status);

} // namespace nVELKAN100
