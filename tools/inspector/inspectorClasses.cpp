#include "inspectorClasses.h"

#include <cstdint>

#include "braxen/braxen.h"
#include "braxen/stl/string.h"
#include "braxen/tVariantAttributeData.h"

namespace nBRAXENINSPECT {

using namespace nBRAXEN100;

tClassId classIdOf(std::string_view registeredName) noexcept {
    struct tEntry {
        const nVELKAN100::tClassImplementation& record;
        tClassId id;
    };
    static const tEntry kEntries[] = {
        {tVariantAttributeData<std::int32_t>::___myClassImplementation, tClassId::kVariantI32},
        {tVariantAttributeData<std::uint32_t>::___myClassImplementation, tClassId::kVariantU32},
        {tVariantAttributeData<std::uint64_t>::___myClassImplementation, tClassId::kVariantU64},
        {tVariantAttributeData<double>::___myClassImplementation, tClassId::kVariantF64},
        {tVariantAttributeData<nSTL::wstring>::___myClassImplementation,
         tClassId::kVariantWideString},
#define BRAXEN_DESCRIPTION_CLASS(tClassName, shortName)                                            \
    {tClassName::___myClassImplementation, tClassId::k##shortName},
#include "_descriptionClasses.def.h"
    };
    for (const tEntry& entry : kEntries) {
        const char* name = entry.record.getName();
        if (name != nullptr && *name != '\0' && registeredName == name) {
            return entry.id;
        }
    }
    return tClassId::kUnknown;
}

} // namespace nBRAXENINSPECT
