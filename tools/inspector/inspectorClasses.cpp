#include "inspectorClasses.h"

#include <array>
#include <cstdint>
#include <iterator>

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
    // The registered names, measured once.
    struct tNamed {
        std::string_view name;
        tClassId id;
    };
    static const auto kNames = [] {
        std::array<tNamed, std::size(kEntries)> names{};
        for (std::size_t i = 0; i < names.size(); ++i) {
            const char* name = kEntries[i].record.getName();
            names[i] = {name != nullptr ? std::string_view(name) : std::string_view(),
                        kEntries[i].id};
        }
        return names;
    }();
    if (registeredName.empty()) {
        return tClassId::kUnknown;
    }
    for (const tNamed& entry : kNames) {
        if (entry.name == registeredName) {
            return entry.id;
        }
    }
    return tClassId::kUnknown;
}

} // namespace nBRAXENINSPECT
