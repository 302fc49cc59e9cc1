// VELKAN's version check and its installed version range.
#include <atomic>

#include "keel/keelStatus.h"
#include "velkan/velkanObject.h"
#include "velkan/velkanTesting.h"

namespace nVELKAN100 {

namespace {
std::atomic<std::uint32_t> gCurrent{0x0190C000};
std::atomic<std::uint32_t> gOldest{0x01604000};
} // namespace

// An error already in status skips the check. Otherwise the caller's range is compared with the
// installed one as loaded at this moment, so velkanSetInstalledVersionRange affects later checks
// only. The unnamed last argument has no influence on the result.
void compareVersion(const tSSVersion& newest, const tSSVersion& oldest, std::int32_t& status,
                    const char*) {
    if (status < 0) {
        return;
    }
    keelMergeStatus(status, keelCompareVersionRange(newest, oldest, tSSVersion(gCurrent.load()),
                                                    tSSVersion(gOldest.load())));
}

void velkanSetInstalledVersionRange(tSSVersion current, tSSVersion oldestCompatible) {
    gCurrent = current.getValue();
    gOldest = oldestCompatible.getValue();
}

} // namespace nVELKAN100
