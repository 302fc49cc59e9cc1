/*
 * Turns the name a class is registered under into the inspector's own class id. The names are not
 * spelled here: they come from the library's registration records, so a name that matches none of
 * the nine records gives kUnknown.
 */
#include "inspectorClasses.h"

#include <cstdint>

#include "braxen/stl/string.h"
#include "braxen/tConflictingAttributesStatusDescription.h"
#include "braxen/tDeviceGUIDStatusDescription.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxen/tGenericStatusDescriptionWithF64.h"
#include "braxen/tVariantAttributeData.h"

namespace nBRAXENINSPECT {

using namespace nBRAXEN100;

tClassId classIdOf(std::string_view registeredName) noexcept {
    struct tEntry {
        const nVELKAN100::tClassImplementation& record;
        tClassId id;
    };
    // Built once, at the first call. It holds references to the records rather than their names,
    // so each lookup asks the record for its name.
    static const tEntry kEntries[] = {
        {tVariantAttributeData<std::int32_t>::___myClassImplementation, tClassId::kVariantI32},
        {tVariantAttributeData<std::uint32_t>::___myClassImplementation, tClassId::kVariantU32},
        {tVariantAttributeData<std::uint64_t>::___myClassImplementation, tClassId::kVariantU64},
        {tVariantAttributeData<double>::___myClassImplementation, tClassId::kVariantF64},
        {tVariantAttributeData<nSTL::wstring>::___myClassImplementation,
         tClassId::kVariantWideString},
        {tGenericStatusDescription::___myClassImplementation, tClassId::kGeneric},
        {tGenericStatusDescriptionWithF64::___myClassImplementation, tClassId::kGenericWithF64},
        {tConflictingAttributesStatusDescription::___myClassImplementation, tClassId::kConflicting},
        {tDeviceGUIDStatusDescription::___myClassImplementation, tClassId::kDeviceGUID},
    };
    for (const tEntry& entry : kEntries) {
        const char* name = entry.record.getName();
        // Null is tested before the comparison, which could not take it. Records without a name
        // are passed over, so an empty registeredName gives kUnknown and not the first nameless
        // entry.
        if (name != nullptr && *name != '\0' && registeredName == name) {
            return entry.id;
        }
    }
    return tClassId::kUnknown;
}

} // namespace nBRAXENINSPECT
