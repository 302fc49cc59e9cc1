/*
 * Checks version ranges in both directions. Callers pass the range they want to compareVersion,
 * which tests it against this component's own range, while checkDependencyVersions tests the
 * ranges wanted here against KEEL, velkan and dravik. Both send a negative status through
 * reportFailedCheck, but only compareVersion hands it back to its caller.
 */
#include "braxen/versions.h"

#include "_module.h"
#include "_statusRules.h"
#include "dravik/dravikTrace.h"
#include "velkan/velkanObject.h"

namespace nBRAXEN100 {

namespace {

// Each pair is an inclusive range, and the comparison calls take the newest version first.
constexpr tSSVersion kKeelNewest{0x0240C000};
constexpr tSSVersion kKeelOldest{0x02004009};
// One range serves both the velkan and the dravik check, so a change here moves both.
constexpr tSSVersion kBrokerNewest{0x0190C000};
constexpr tSSVersion kBrokerOldest{0x01604000};

// Owns the characters that a message's %s points to, so the object must live until the report call
// returns.
struct tVersionText {
    explicit tVersionText(tSSVersion version) { version.toString(text); }
    char text[16];
};

// Reports a failed check through DRAVIK: the check text to the notification, then the
// continuation, then the message to the trace. Line and file are the check's.
template <class... tArguments>
void reportFailedCheck(const char* checkText, std::uint32_t line, const char* file,
                       const char* format, tArguments... arguments) {
    // When evalCheck answers false nothing is reported; the caller's status stays as it was either
    // way.
    if (!nDRAVIK100::evalCheck("warning", kComponentName, 0, line, file)) {
        return;
    }
    nDRAVIK100::notificationAction("warning", kComponentName, 0, line, file, checkText);
    nDRAVIK100::continuationAction("warning", kComponentName, 0, line, file);
    nDRAVIK100::tTrace::getInstance(nullptr)
        .putPrefix(kComponentName, 0, line, file, 105, 0)
        .putf(format, arguments...)
        .endl();
}

} // namespace

// Cannot fail: the status parameter is unnamed and left untouched.
tSSVersion getCurrentVersion(std::int32_t&) {
    return tSSVersion(kCurrentVersion);
}

tSSVersion getOldestCompatibleVersion(std::int32_t&) {
    return tSSVersion(kOldestCompatibleVersion);
}

// An already negative status returns at once, so an earlier failure is neither replaced nor
// reported again.
void compareVersion(const tSSVersion& newest, const tSSVersion& oldest, std::int32_t& status,
                    const char* component) {
    if (status < 0) {
        return;
    }
    std::int32_t code = 0;
    // The reversed range is tested first, since it could also match a later branch. With an
    // installed range of 5 to 8, a wanted 2 to 4 gives too new, 9 to 12 gives too old, and 7 to 12
    // overlaps and leaves code at 0.
    if (newest.getValue() < oldest.getValue()) {
        code = kStatusVersionRangeInvalid;
    } else if (newest.getValue() < kOldestCompatibleVersion) {
        code = kStatusInstalledVersionTooNew;
    } else if (oldest.getValue() > kCurrentVersion) {
        code = kStatusInstalledVersionTooOld;
    }
    mergeStatus(status, code);
    if (status >= 0) {
        return;
    }
    const tVersionText newestText(newest);
    const tVersionText oldestText(oldest);
    const tVersionText currentText{tSSVersion(kCurrentVersion)};
    const tVersionText compatibleText{tSSVersion(kOldestCompatibleVersion)};
    if (component != nullptr) {
        reportFailedCheck("CHECK(keelStatusIsNonfatal(status))", __LINE__, __FILE__,
                          "version check failed with status = %d. Component '%s' desires the "
                          "range %s - %s however the installed range is %s - %s",
                          status, component, oldestText.text, newestText.text, compatibleText.text,
                          currentText.text);
    } else {
        reportFailedCheck("CHECK(keelStatusIsNonfatal(status))", __LINE__, __FILE__,
                          "version check failed with status = %d. The calling component "
                          "desires the range %s - %s however the installed range is %s - %s",
                          status, oldestText.text, newestText.text, compatibleText.text,
                          currentText.text);
    }
}

// Returns nothing and is noexcept: a mismatch shows only in the report, and the remaining
// dependencies are still checked.
void checkDependencyVersions() noexcept {
    std::int32_t status = 0;
    mergeStatus(status, keelCompareVersion(kKeelNewest, kKeelOldest));
    if (status < 0) {
        // The temporary tVersionText objects last until the end of this full call, so the text
        // pointers stay valid while the message is formatted.
        reportFailedCheck("CHECK(keelStatusIsNonfatal(versionCheckStatus))", __LINE__, __FILE__,
                          "version check against dependency 'KEEL' failed with status = %d. This "
                          "component desires the range %s - %s however the installed KEEL "
                          "supports the range %s - %s",
                          status, tVersionText(kKeelOldest).text, tVersionText(kKeelNewest).text,
                          tVersionText(keelGetOldestCompatibleVersion()).text,
                          tVersionText(keelGetCurrentVersion()).text);
        // Cleared so that the KEEL failure is not carried into the velkan check and reported under
        // the wrong name.
        status = 0;
    }
    nVELKAN100::compareVersion(kBrokerNewest, kBrokerOldest, status, kComponentName);
    if (status < 0) {
        reportFailedCheck("CHECK(keelStatusIsNonfatal(versionCheckStatus))", __LINE__, __FILE__,
                          "version check against dependency 'velkan' failed with status = %d",
                          status);
        status = 0;
    }
    nDRAVIK100::compareVersion(kBrokerNewest, kBrokerOldest, status, kComponentName);
    if (status < 0) {
        reportFailedCheck("CHECK(keelStatusIsNonfatal(versionCheckStatus))", __LINE__, __FILE__,
                          "version check against dependency 'dravik' failed with status = %d",
                          status);
    }
}

} // namespace nBRAXEN100
