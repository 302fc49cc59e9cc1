// The codes the library raises. A plain status is a signed 32-bit word (0 success, negative
// error, positive warning); the descriptions' internal statuses and the utilities' statuses
// carry these codes with the component name "braxenu".
#pragma once

#include <cstdint>

namespace nBRAXEN100 {

// Memory could not be had; the object keeps what it held before.
inline constexpr std::int32_t kStatusOutOfMemory = -50352;
// An object handed in, or read from a stream, is not of the class the operation takes.
inline constexpr std::int32_t kStatusWrongClass = -89000;
// An instance of an abstract class (iVariantData) was asked of its class.
inline constexpr std::int32_t kStatusAbstractClass = -88306;
// A pointer the operation needs is null.
inline constexpr std::int32_t kStatusNullParameter = -50004;
// The device tree holds no data for the device or attribute asked for.
inline constexpr std::int32_t kStatusDeviceDataMissing = -50104;
// The kernel companion the device functions ask is not loaded.
inline constexpr std::int32_t kStatusComponentNotLoaded = -50261;
// compareVersion: the newest version of the range is older than its oldest.
inline constexpr std::int32_t kStatusVersionRangeInvalid = -50000;
// compareVersion: the caller's oldest version is newer than this library.
inline constexpr std::int32_t kStatusInstalledVersionTooOld = -50252;
// compareVersion: the caller's newest version is older than the oldest this library serves.
inline constexpr std::int32_t kStatusInstalledVersionTooNew = -50253;

} // namespace nBRAXEN100
