// The registration records of the library's classes. They are built at static
// initialisation in this fixed order, and destroyed in the reverse order at static
// destruction: nothing else in the library has dynamic static initialisation, so these
// records exist before the module entry runs and outlive it. The description classes come in
// the order of their table, _descriptionClasses.def.h, which also places the load of the
// kernel-side companion among them.
#include <atomic>
#include <iterator>

#include "_classMachinery.h"
#include "_keelDevGuidUtils.h"
#include "braxen/braxen.h"
#include "braxen/iVariantData.h"
#include "braxen/stl/string.h"
#include "braxen/tVariantAttributeData.h"

// Each record copies its name from a temporary narrow string that is freed right after;
// without memory for the temporary the record is made with an empty name.
#define BRAXEN_CLASS_RECORD(tClassName, registeredName, factory, deleter)                          \
    nVELKAN100::tClassImplementation tClassName::___myClassImplementation {                        \
        nSTL::string(registeredName).c_str(), factory, deleter, &tClassName::___classID            \
    }

namespace nBRAXEN100 {

BRAXEN_CLASS_RECORD(iVariantData, "nBRAXEN100::iVariantData", abstractClassFactory,
                    abstractClassDeleter);

template <>
BRAXEN_CLASS_RECORD(tVariantAttributeData<std::int32_t>, "nBRAXEN100::tVariantAttributeData<i32>",
                    classFactory<tVariantAttributeData<std::int32_t>>, classDeleter);
template <>
BRAXEN_CLASS_RECORD(tVariantAttributeData<std::uint32_t>, "nBRAXEN100::tVariantAttributeData<u32>",
                    classFactory<tVariantAttributeData<std::uint32_t>>, classDeleter);
template <>
BRAXEN_CLASS_RECORD(tVariantAttributeData<std::uint64_t>, "nBRAXEN100::tVariantAttributeData<u64>",
                    classFactory<tVariantAttributeData<std::uint64_t>>, classDeleter);
template <>
BRAXEN_CLASS_RECORD(tVariantAttributeData<double>, "nBRAXEN100::tVariantAttributeData<f64>",
                    classFactory<tVariantAttributeData<double>>, classDeleter);
template <>
BRAXEN_CLASS_RECORD(tVariantAttributeData<nSTL::wstring>,
                    "nBRAXEN100::tVariantAttributeData<_STL::wstring>",
                    classFactory<tVariantAttributeData<nSTL::wstring>>, classDeleter);

// The description classes in the order of their table, the companion at its place there.
#define BRAXEN_DESCRIPTION_CLASS(tClassName, shortName)                                            \
    BRAXEN_CLASS_RECORD(tClassName, "nBRAXEN100::" #tClassName, classFactory<tClassName>,          \
                        classDeleter);
// The kernel-side companion, loaded here and released when the module is unloaded.
#define BRAXEN_KERNEL_COMPANION()                                                                  \
    namespace {                                                                                    \
    const _tKernelCompanion gKernelCompanion;                                                      \
    }
#include "_descriptionClasses.def.h"

namespace {
// The library's own records, each with the registry word remembered for it. Both are fixed
// before any code runs: addresses and zeros, no dynamic initialisation.
const nVELKAN100::tClassImplementation* const kOwnRecords[] = {
    &iVariantData::___myClassImplementation,
    &tVariantAttributeData<std::int32_t>::___myClassImplementation,
    &tVariantAttributeData<std::uint32_t>::___myClassImplementation,
    &tVariantAttributeData<std::uint64_t>::___myClassImplementation,
    &tVariantAttributeData<double>::___myClassImplementation,
    &tVariantAttributeData<nSTL::wstring>::___myClassImplementation,
#define BRAXEN_DESCRIPTION_CLASS(tClassName, shortName) &tClassName::___myClassImplementation,
#include "_descriptionClasses.def.h"
};
std::atomic<std::uintptr_t> gOwnRegistryWords[std::size(kOwnRecords)];
} // namespace

std::atomic<std::uintptr_t>* ownRegistryWord(const tClassImplementation* record) noexcept {
    for (std::size_t i = 0; i < std::size(kOwnRecords); ++i) {
        if (kOwnRecords[i] == record) {
            return &gOwnRegistryWords[i];
        }
    }
    return nullptr;
}

} // namespace nBRAXEN100
