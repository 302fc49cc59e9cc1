// tSSVersion's text form and KEEL's installed version range.
#include <atomic>
#include <cstdio>

#include "keel/keelTesting.h"
#include "keel/keelVersion.h"

namespace {
// Raw version values, atomic so that getters and the setter may run on different threads.
std::atomic<std::uint32_t> gCurrent{0x0240C000};
std::atomic<std::uint32_t> gOldest{0x02004009};
} // namespace

void tSSVersion::toString(char (&buffer)[16]) const {
    // Phases 0-3 are development builds, 4-7 alpha, 8-11 beta, 12-15 final.
    static constexpr char kPhaseLetters[] = "ddddaaaabbbbffff";
    // The phase must be 0-15 to index the letters; snprintf cuts longer text to 15 characters plus
    // the terminator.
    std::snprintf(buffer, sizeof buffer, "%u.%u.%u%c%u", static_cast<unsigned>(getMajor()),
                  static_cast<unsigned>(getMinor()), static_cast<unsigned>(getUpdate()),
                  kPhaseLetters[getPhase()], static_cast<unsigned>(getBuild()));
}

tSSVersion keelGetCurrentVersion() {
    return tSSVersion(gCurrent.load());
}
tSSVersion keelGetOldestCompatibleVersion() {
    return tSSVersion(gOldest.load());
}

// Answers 0 when the two ranges, ends included, share a version: 3-5 against installed 5-8 meet at
// 5.
std::int32_t keelCompareVersionRange(tSSVersion newest, tSSVersion oldest,
                                     tSSVersion installedCurrent, tSSVersion installedOldest) {
    // Must come first: newest 2 with oldest 9 would pass both later tests against installed 1-10.
    if (newest < oldest) {
        return kKeelStatusVersionRangeInvalid;
    }
    if (newest < installedOldest) {
        return kKeelStatusInstalledVersionTooNew;
    }
    if (installedCurrent < oldest) {
        return kKeelStatusInstalledVersionTooOld;
    }
    return 0;
}

// Reads the installed range afresh on each call, so a keelSetInstalledVersionRange call affects
// later comparisons.
std::int32_t keelCompareVersion(tSSVersion newest, tSSVersion oldest) {
    return keelCompareVersionRange(newest, oldest, keelGetCurrentVersion(),
                                   keelGetOldestCompatibleVersion());
}

void keelSetInstalledVersionRange(tSSVersion current, tSSVersion oldestCompatible) {
    gCurrent = current.getValue();
    gOldest = oldestCompatible.getValue();
}
