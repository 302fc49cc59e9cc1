// What KEEL's sources ask of each other for the kernel companion braxenk: the device tree
// answers its requests (keelDevice.cpp), and library loading hands out its request interface
// (braxenkCompanion.cpp).
#pragma once

#include <cstdint>

#include "keel/keelLib.h"

namespace nDETAIL {

// The number of devices carrying the 16 GUID bytes under attributeID (under any identifier
// when attributeID is null), and the lowest such ID in *id.
std::uint32_t findDevicesWithGUID(const std::uint8_t* guid, const std::uint32_t* attributeID,
                                  std::uint32_t* id);
// Keeps the two serial numbers of "set serials for GUID" for device id.
void storeSerials(std::uint32_t id, std::uint32_t first, std::uint32_t second);
// The companion's request interface, one for the life of the process.
iSocketDispatch* braxenkSocketDispatch();

} // namespace nDETAIL
