// The codes the library raises. A plain status is a signed 32-bit word (0 success, negative
// error, positive warning); the descriptions' internal statuses and the utilities' statuses
// carry these codes with the component name "braxenu".
#pragma once

#include <cstdint>

namespace nBRAXEN100 {

inline constexpr std::int32_t kStatusOutOfMemory = -50352;
inline constexpr std::int32_t kStatusWrongClass = -89000;
inline constexpr std::int32_t kStatusAbstractClass = -88306;
inline constexpr std::int32_t kStatusNullParameter = -50004;
inline constexpr std::int32_t kStatusDeviceDataMissing = -50104;
inline constexpr std::int32_t kStatusComponentNotLoaded = -50261;
inline constexpr std::int32_t kStatusVersionRangeInvalid = -50000;
inline constexpr std::int32_t kStatusInstalledVersionTooOld = -50252;
inline constexpr std::int32_t kStatusInstalledVersionTooNew = -50253;

} // namespace nBRAXEN100
