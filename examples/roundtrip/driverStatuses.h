// What a measurement driver reports in the end-to-end example: its vocabulary (attribute IDs,
// usage types, status codes) and the statuses it raises, each with the description that says
// what went wrong. The writer builds them to send; the reader builds them again to check what
// arrived.
#pragma once

#include <cstdint>

#include "braxen/tConflictingAttributesStatusDescription.h"
#include "braxen/tDeviceGUIDStatusDescription.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxen/tGenericStatusDescriptionWithF64.h"
#include "dravik/dravikStatus.h"

namespace nROUNDTRIP {

using nBRAXEN100::tUsageType;

// Attribute IDs and values of the driver's attributes.
inline constexpr std::int32_t kAttributeSampleRate = 501;
inline constexpr std::int32_t kAttributeInputMode = 502;
inline constexpr std::int32_t kAttributeMaximumVoltage = 503;
inline constexpr std::int32_t kAttributeMinimumVoltage = 504;
inline constexpr std::int32_t kAttributeChannelName = 505;
inline constexpr std::int32_t kInputModeDifferential = 601;
inline constexpr std::int32_t kInputModeReferenced = 602;

// Usage types that the driver's message formatter knows (43 and 83 are the library's own).
inline constexpr tUsageType kUsageTypeMinimum = static_cast<tUsageType>(1002);
inline constexpr tUsageType kUsageTypeMaximum = static_cast<tUsageType>(1003);
inline constexpr tUsageType kUsageTypeChannelName = static_cast<tUsageType>(1001);
inline constexpr tUsageType kUsageTypeDevice = static_cast<tUsageType>(1004);
inline constexpr tUsageType kUsageTypeSuggestion = static_cast<tUsageType>(1005);
inline constexpr tUsageType kUsageTypeSupportedValues = static_cast<tUsageType>(1006);
inline constexpr tUsageType kUsageTypeRangeEnd = static_cast<tUsageType>(1007);

// The driver's status codes.
inline constexpr std::int32_t kStatusValueOutOfRange = -71010;
inline constexpr std::int32_t kStatusVoltageClipped = 71020;
inline constexpr std::int32_t kStatusAttributesConflict = -71030;
inline constexpr std::int32_t kStatusDeviceNotFound = -71040;

// The component name the driver's statuses carry.
inline constexpr const char* kDriverComponent = "exampleDriver";

// The statuses the writer sends, in order.
enum class tDescriptionKind { kGeneric, kGenericWithF64, kConflictingAttributes, kDeviceGUID };

struct tDriverStatus {
    std::int32_t code;
    tDescriptionKind kind;
};

inline constexpr tDriverStatus kDriverStatuses[] = {
    {kStatusValueOutOfRange, tDescriptionKind::kGeneric},
    {kStatusVoltageClipped, tDescriptionKind::kGenericWithF64},
    {kStatusAttributesConflict, tDescriptionKind::kConflictingAttributes},
    {kStatusDeviceNotFound, tDescriptionKind::kDeviceGUID},
};

// The descriptions, built as the driver builds them.
void describeSampleRateOutOfRange(nBRAXEN100::tGenericStatusDescription& description);
void describeVoltageClipped(nBRAXEN100::tGenericStatusDescriptionWithF64& description);
void describeConflictingRange(nBRAXEN100::tConflictingAttributesStatusDescription& description);
void describeMissingDevice(nBRAXEN100::tDeviceGUIDStatusDescription& description);

// A new description of `kind` made through its class's registration (as a stream reader makes
// it), built by the function above; null with a negative status when it cannot be made. The
// caller destroys it through its class.
nDRAVIK100::iStatus2Description* newDriverDescription(tDescriptionKind kind, std::int32_t& status);

// Destroys an object through its class.
void destroyByClass(nVELKAN100::tObject* object);

} // namespace nROUNDTRIP
