/*
 * Fills the example driver's four descriptions with fixed values and can also create each one on
 * the heap through its class. The describe functions take no input beyond the description, so the
 * writer's objects and the reader's expected copies come out of the same calls and can be compared
 * for equality. newDriverDescription picks class and describe function by kind, newDescribed
 * creates and fills the object, and destroyByClass releases it.
 */
#include "driverStatuses.h"

#include "braxen/descriptionCast.h"
#include "braxen/stl/string.h"
#include "braxen/stl/vector.h"
#include "velkan/velkanObject.h"

namespace nROUNDTRIP {

using namespace nBRAXEN100;

void describeSampleRateOutOfRange(tGenericStatusDescription& description) {
    // The requested sample rate, and the range it must lie in.
    description.setAttributeAndCorrespondingValue(kAttributeSampleRate, std::uint32_t{2500000});
    description.set(kUsageTypeMinimum, std::uint32_t{100});
    description.set(kUsageTypeMaximum, std::uint32_t{2000000});
    // The channel, as the user typed it (the tab is stored as a space).
    description.set(kUsageTypeChannelName, nSTL::wstring(u"devA/ch0\tdevA/ch1"));
    description.set(kUsageTypeDevice, nSTL::string("devA"));
    // An enumerated attribute's value, and the values that would have worked.
    description.setAttributeAndCorrespondingValue(kAttributeInputMode, kInputModeDifferential);
    description.setWithEnumAttrValue(
        kUsageTypeSupportedValues, kAttributeInputMode,
        nSTL::vector<std::int32_t>{kInputModeReferenced, kInputModeDifferential});
    description.set(kUsageTypeSuggestion,
                    nSTL::wstring(u"Lower the sample rate,\nor read fewer channels."));
}

// The requested 12.5 lies above the maximum of 10.0, and so outside the range of -10.0 to 10.0.
void describeVoltageClipped(tGenericStatusDescriptionWithF64& description) {
    description.setAttributeAndCorrespondingValue(kAttributeMaximumVoltage, 12.5);
    description.set(kUsageTypeMaximum, 10.0);
    description.set(kUsageTypeRangeEnd, nSTL::vector<double>{-10.0, 10.0});
    description.set(kUsageTypeChannelName, nSTL::wstring(u"devA/ch3"));
}

// The two limits contradict each other: the minimum of 5.0 is above the maximum of -5.0.
void describeConflictingRange(tConflictingAttributesStatusDescription& description) {
    description.set(kAttributeMinimumVoltage, 5.0);
    description.set(kAttributeMaximumVoltage, -5.0);
    description.set(kAttributeChannelName, nSTL::wstring(u"devA/ch2"));
}

void describeMissingDevice(tDeviceGUIDStatusDescription& description) {
    const _GUID device{
        0x6B29FC40u, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};
    description.setGUID(nVELKAN100::tGUID(device));
}

namespace {

// A new instance of T by its class, built by `describe`.
template <class T, class Describe>
nDRAVIK100::iStatus2Description* newDescribed(Describe describe, std::int32_t& status) {
    nVELKAN100::tObject* object = T::staticGetClass(status).newInstance(status);
    T* description = status >= 0 ? descriptionCast<T>(object) : nullptr;
    if (description == nullptr) {
        // The caller gets only null on this path, so an object that was created but cannot be used
        // has to be released here.
        if (object != nullptr) {
            destroyByClass(object);
        }
        // A negative status from the creation is kept; with status 0 and an object of another
        // class, the caller gets kStatusWrongClass.
        if (status >= 0) {
            status = kStatusWrongClass;
        }
        return nullptr;
    }
    describe(*description);
    return description;
}

} // namespace

// Start with a status that is not negative: newDescribed tests it after the creation, and a
// negative value still there yields null.
nDRAVIK100::iStatus2Description* newDriverDescription(tDescriptionKind kind, std::int32_t& status) {
    switch (kind) {
    case tDescriptionKind::kGeneric:
        return newDescribed<tGenericStatusDescription>(describeSampleRateOutOfRange, status);
    case tDescriptionKind::kGenericWithF64:
        return newDescribed<tGenericStatusDescriptionWithF64>(describeVoltageClipped, status);
    case tDescriptionKind::kConflictingAttributes:
        return newDescribed<tConflictingAttributesStatusDescription>(describeConflictingRange,
                                                                     status);
    case tDescriptionKind::kDeviceGUID:
        return newDescribed<tDeviceGUIDStatusDescription>(describeMissingDevice, status);
    }
    return nullptr;
}

// The object must not be null. Its class is asked of the object itself, so one function serves
// every description kind.
void destroyByClass(nVELKAN100::tObject* object) {
    // A local status keeps the result of the deletion apart from the creation failure that
    // newDescribed still has to report.
    std::int32_t status = 0;
    object->getClass(status).deleteInstance(object, status);
}

} // namespace nROUNDTRIP
