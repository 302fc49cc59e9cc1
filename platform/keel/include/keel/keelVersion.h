// KEEL version values and KEEL's own installed version range.
#pragma once

#include <cstdint>

#include "keel/keelExport.h"

// A version packed into 32 bits: major (bits 31-24), minor (23-20), update (19-16),
// phase (15-12), build (11-0). Versions order by plain unsigned comparison.
class KEEL_API tSSVersion {
public:
    // Version 0.
    constexpr tSSVersion() = default;
    // The version of a version word, 0xMMmuPBBB (0x01B0C000 is 1.11.0f0).
    constexpr explicit tSSVersion(std::uint32_t value) : _value(value) {}

    // The version word, and each of its fields: major (8 bits), minor (4), update (4), phase
    // (4) and build (12).
    constexpr std::uint32_t getValue() const { return _value; }
    constexpr std::uint32_t getMajor() const { return _value >> 24; }
    constexpr std::uint32_t getMinor() const { return (_value >> 20) & 0xF; }
    constexpr std::uint32_t getUpdate() const { return (_value >> 16) & 0xF; }
    constexpr std::uint32_t getPhase() const { return (_value >> 12) & 0xF; }
    constexpr std::uint32_t getBuild() const { return _value & 0xFFF; }

    // Writes "major.minor.update" + phase letter + build, NUL-terminated, into a 16-byte
    // buffer (phase 12 is "f": 0x01B0C000 is "1.11.0f0"). The longest text is 15 bytes.
    void toString(char (&buffer)[16]) const;

    // Versions compare as their words do.
    friend constexpr bool operator==(tSSVersion a, tSSVersion b) { return a._value == b._value; }
    friend constexpr bool operator<(tSSVersion a, tSSVersion b) { return a._value < b._value; }

private:
    std::uint32_t _value = 0;
};

// KEEL's version status codes.
inline constexpr std::int32_t kKeelStatusVersionRangeInvalid = -50000;
inline constexpr std::int32_t kKeelStatusInstalledVersionTooOld = -50252;
inline constexpr std::int32_t kKeelStatusInstalledVersionTooNew = -50253;

// The installed KEEL's version range (see keelTesting.h to set it).
KEEL_API tSSVersion keelGetCurrentVersion();
KEEL_API tSSVersion keelGetOldestCompatibleVersion();

// Answers 0 when the installed KEEL supports a caller desiring [oldest, newest], a negative
// KEEL status otherwise (the range is inverted, or does not overlap the installed one).
KEEL_API std::int32_t keelCompareVersion(tSSVersion newest, tSSVersion oldest);

// The range rule every platform library applies to a caller's desired range: 0 when
// [oldest, newest] overlaps [installedOldest, installedCurrent], otherwise
// kKeelStatusVersionRangeInvalid (newest < oldest), kKeelStatusInstalledVersionTooNew
// (newest < installedOldest) or kKeelStatusInstalledVersionTooOld (oldest > installedCurrent).
// For the stand-ins' own version checks.
KEEL_API std::int32_t keelCompareVersionRange(tSSVersion newest, tSSVersion oldest,
                                              tSSVersion installedCurrent,
                                              tSSVersion installedOldest);
