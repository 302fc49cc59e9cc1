// iVariantData: the abstract attribute value whose type is known only at run time. Each
// value carries a data-type tag (0 i32, 1 u32, 2 u64, 3 f64, 4 wide string; -1 before it has
// a value), can be cloned, and streams as a polymorphic object. The registry refuses to
// create or delete an iVariantData itself (kStatusAbstractClass).
#pragma once

#include <cstddef>
#include <cstdint>

#include "braxen/braxenExport.h"
#include "velkan/velkanObject.h"

namespace nBRAXEN100 {

// The interface of every attribute value, whatever its type.
class BRAXEN_API iVariantData : public virtual nVELKAN100::iCloneableExternalizable {
public:
    static void* ___classID;
    static nVELKAN100::tClassImplementation ___myClassImplementation;
    // The registry's class of iVariantData, which makes and deletes no instance.
    static const nVELKAN100::tClass staticGetClass(std::int32_t& status);

    void* ___CPPKRLDynamicCast(nVELKAN100::tClassIdentity id) override;
    const void* ___CPPKRLDynamicCast(nVELKAN100::tClassIdentity id) const override;
    ~iVariantData() override;

    // The data-type tag: 0 i32, 1 u32, 2 u64, 3 f64, 4 wide string, -1 before a value is set.
    virtual std::int32_t getDataType() const = 0;

    // Values live in KEEL's allocator; null when no memory could be had.
    static void* operator new(std::size_t size, std::uint32_t flags, std::int32_t* status) noexcept;
    static void operator delete(void* memory) noexcept;
    static void operator delete(void* memory, std::uint32_t flags, std::int32_t* status) noexcept;

protected:
    // Answers the value's iVariantData part for iVariantData's identity; every other identity
    // goes on to iCloneableExternalizable.
    static void* ___CPPKRLCast(iVariantData* object, nVELKAN100::tClassIdentity id);
    static const void* ___CPPKRLCast(const iVariantData* object, nVELKAN100::tClassIdentity id);
};

} // namespace nBRAXEN100
