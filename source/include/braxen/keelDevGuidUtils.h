// Device GUIDs: conversions between the GUID forms, reading and writing the GUID that a KEEL
// device node carries under a selector, and the requests to the kernel companion "braxenk"
// that find a device by GUID and set its serial numbers.
//
// Every function takes a tStatus2 last and does nothing when its code is negative on entry
// (the lookup only clears its output). Platform operations receive the status's code word
// and update it in place; codes of the library's own are raised with "braxenu" and the
// raising point. Outputs are written only on success.
//
// The companion is loaded once when the module is loaded and released when it is unloaded.
// Without it the lookup and the serial request raise
// kStatusComponentNotLoaded (-50261) and send nothing; the device attribute functions keep
// working.
#pragma once

#include <cstdint>

#include "braxen/braxenExport.h"
#include "dravik/dravikStatus.h"
#include "keel/keelDevice.h"
#include "keel/keelGUID.h"
#include "velkan/velkanStream.h"

namespace nBRAXEN100 {

// Which of a device's GUIDs is meant. The library passes the value unchanged to the device
// node's attribute operations and to the companion, which decide what each value selects;
// any 32-bit value may be used.
enum tGuidSelector : std::uint32_t {
    kGuidSelectorPrimary = 0,
    kGuidSelectorSecondary = 1,
};

// The companion's request codes and block sizes.
inline constexpr std::uint32_t kRequestFindDeviceByGuid = 4096;
inline constexpr std::uint32_t kFindDeviceRequestSize = 20;
inline constexpr std::uint32_t kFindDeviceResponseSize = 8;
inline constexpr std::uint32_t kRequestSetSerialsForGuid = 4097;
inline constexpr std::uint32_t kSetSerialsRequestSize = 24;
inline constexpr std::uint32_t kSetSerialsResponseSize = 4;
// The device ID with which the companion answers that no device carries the GUID.
inline constexpr std::uint32_t kNoDeviceID = 0xFFFFFFFF;

// Copy the 16 bytes from source to target.
BRAXEN_API void convertGUIDToSSGUID(const _GUID& source, tSSGUID& target,
                                    nDRAVIK100::tStatus2& status) noexcept;
BRAXEN_API void convertSSGUIDToGUID(const tSSGUID& source, _GUID& target,
                                    nDRAVIK100::tStatus2& status) noexcept;

// The device that carries the GUID under the selector, found by the companion; null when
// none does (no error) or on failure.
BRAXEN_API void getKeelDeviceFromGuid(const tSSGUID& guid, tGuidSelector selector, iDevice*& device,
                                      nDRAVIK100::tStatus2& status) noexcept;
BRAXEN_API void getKeelDeviceFromGuid(const nVELKAN100::tGUID& guid, tGuidSelector selector,
                                      iDevice*& device, nDRAVIK100::tStatus2& status) noexcept;

// The GUID that the device carries under the selector. A null device raises
// kStatusNullParameter (-50004); a device without one raises kStatusDeviceDataMissing
// (-50104). The output changes only on success.
BRAXEN_API void getGuidFromKeelDevice(iDevice* device, tGuidSelector selector, tSSGUID& guid,
                                      nDRAVIK100::tStatus2& status) noexcept;
BRAXEN_API void getGuidFromKeelDevice(iDevice* device, tGuidSelector selector,
                                      nVELKAN100::tGUID& guid,
                                      nDRAVIK100::tStatus2& status) noexcept;

// Gives the device the GUID under the selector, with the caller's leading word. A null
// device raises kStatusNullParameter (-50004).
BRAXEN_API void setGuidForDevice(iDevice* device, tGuidSelector selector, const tSSGUID& guid,
                                 std::uint32_t leadingWord, nDRAVIK100::tStatus2& status) noexcept;
BRAXEN_API void setGuidForDevice(iDevice* device, tGuidSelector selector,
                                 const nVELKAN100::tGUID& guid, std::uint32_t leadingWord,
                                 nDRAVIK100::tStatus2& status) noexcept;

// Asks the companion to store the two serial numbers for the device with the GUID.
BRAXEN_API void setSerialsForDeviceWithGUID(const _GUID& guid, std::uint32_t firstSerial,
                                            std::uint32_t secondSerial,
                                            nDRAVIK100::tStatus2& status) noexcept;

} // namespace nBRAXEN100
