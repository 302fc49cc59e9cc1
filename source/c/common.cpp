/*
 * Sorts descriptions into the kinds the C interface reports, tests their internal soundness, and
 * turns results and text into the form the entry points use. The class tests go through
 * descriptionCast and hold no state. copyOutcome builds on the soundness test and the code
 * mapping, so a change to either alters what copying a status answers.
 */
#include <cstring>

#include "_objects.h"
#include "braxen/descriptionCast.h"
#include "braxen/tConflictingAttributesStatusDescription.h"
#include "braxen/tDeviceGUIDStatusDescription.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxen/tGenericStatusDescriptionWithF64.h"

namespace nBRAXENC {

using namespace nBRAXEN100;

void destroyByClass(nVELKAN100::tObject* object) noexcept {
    std::int32_t status = 0;
    object->getClass(status).deleteInstance(object, status);
}

std::int32_t descriptionKind(const nDRAVIK100::iStatus2Description* description) noexcept {
    if (description == nullptr) {
        return BRAXEN_DESCRIPTION_NONE;
    }
    // Tested before the plain generic class, so a description that casts to both is reported as
    // BRAXEN_DESCRIPTION_GENERIC_F64.
    if (descriptionCast<tGenericStatusDescriptionWithF64>(description) != nullptr) {
        return BRAXEN_DESCRIPTION_GENERIC_F64;
    }
    if (descriptionCast<tGenericStatusDescription>(description) != nullptr) {
        return BRAXEN_DESCRIPTION_GENERIC;
    }
    if (descriptionCast<tConflictingAttributesStatusDescription>(description) != nullptr) {
        return BRAXEN_DESCRIPTION_CONFLICTING;
    }
    if (descriptionCast<tDeviceGUIDStatusDescription>(description) != nullptr) {
        return BRAXEN_DESCRIPTION_DEVICE_GUID;
    }
    return BRAXEN_DESCRIPTION_OTHER;
}

bool descriptionValid(const nDRAVIK100::iStatus2Description* description) noexcept {
    if (description == nullptr) {
        return true;
    }
    if (const auto* generic = descriptionCast<tGenericStatusDescription>(description)) {
        return generic->isValid() != 0;
    }
    if (const auto* conflicting =
            descriptionCast<tConflictingAttributesStatusDescription>(description)) {
        return conflicting->isValid() != 0;
    }
    return true;
}

std::int32_t cCode(std::int32_t code) noexcept {
    return code == nVELKAN100::kVelkanStatusOutOfMemory ? BRAXEN_E_OUT_OF_MEMORY : code;
}

std::int32_t copyOutcome(std::int32_t status, const nDRAVIK100::iStatus2Description* source,
                         const nDRAVIK100::iStatus2Description* copy) noexcept {
    if (status < 0) {
        return cCode(status);
    }
    // A copy as unsound as its source still counts as success. A positive status is answered as 0
    // too.
    return descriptionValid(source) && !descriptionValid(copy) ? BRAXEN_E_OUT_OF_MEMORY : 0;
}

std::int32_t terminatedCopy(const char* data, std::size_t size, nSTL::string& out) noexcept {
    if (data == nullptr && size != 0) {
        return BRAXEN_E_NULL;
    }
    // memchr runs only for a nonzero size, so a null pointer never reaches it. A reader of the
    // terminated copy would stop at an inner NUL, taking "a\0b" for "a".
    if (size != 0 && std::memchr(data, 0, size) != nullptr) {
        return BRAXEN_E_BAD_ARGUMENT;
    }
    if (!out.assign(size != 0 ? data : "", size)) {
        return BRAXEN_E_OUT_OF_MEMORY;
    }
    return 0;
}

} // namespace nBRAXENC
