// tVariantAttributeData<T>: one typed attribute value behind iVariantData, for T a signed
// 32-bit, unsigned 32-bit or unsigned 64-bit integer, a double or a wide string. A value
// carries a data-type tag (-1 until it holds a value), is cloned through its registered class,
// compares with a value of the same type, and streams as its tag (i32) followed by its value.
//
// The five types are instantiated explicitly in tVariantAttributeData.cpp, which alone defines
// the members (a module that imports them from the DLL may not see a definition); their
// registration records are built in classRegistration.cpp. Exported: initialize, the stream
// operations, the casts and the identity members ___classID and ___myClassImplementation. Values
// are allocated from KEEL's allocator through iVariantData's allocation functions.
//
// A value is made by its class (tClass::forName with its registered name, then newInstance)
// and destroyed by it; the library's other members stay private to its own users. The public
// members that are not exported are virtual: with no complete object outside the library, a
// call of one goes through the virtual table and so links.
#pragma once

#include <cstdint>

#include "braxen/braxenExport.h"
#include "braxen/iVariantData.h"
#include "braxen/statusCodes.h"
#include "braxen/stl/string.h"
#include "velkan/velkanObject.h"
#include "velkan/velkanStream.h"

namespace nBRAXEN100 {

// A value of type T with its data-type tag: int32, uint32, uint64, double or a wide string.
template <class T> class BRAXEN_CLASS_API tVariantAttributeData : public virtual iVariantData {
public:
    // Values are copied with operator=, initialize or clone.
    tVariantAttributeData(const tVariantAttributeData&) = delete;
    // Run by the class's deleter, through the table.
    BRAXEN_HIDDEN ~tVariantAttributeData() override = default;

    // Copies the value and the tag, then the tObject part with tObject's own assignment.
    // Self-assignment does nothing.
    BRAXEN_HIDDEN virtual tVariantAttributeData& operator=(const tVariantAttributeData& other);
    // The value, by value (a copy of the wide string).
    BRAXEN_HIDDEN virtual T getValue() const;
    BRAXEN_HIDDEN std::int32_t getDataType() const override;

    // Stores the value, then sets the tag of T (0 i32, 1 u32, 2 u64, 3 f64, 4 wide string).
    BRAXEN_MEMBER_API void initialize(T value);

    // A new value of this class holding the same tag and value, or null (kStatusWrongClass
    // when the registry's instance is missing or of another class).
    BRAXEN_HIDDEN nVELKAN100::iCloneable* clone(std::int32_t& status) const override;
    // The tag (writeI32), then the value; nothing when the status is negative on entry.
    BRAXEN_MEMBER_API void writeExternal(nVELKAN100::iObjectWriter& writer,
                                         std::int32_t& status) const override;
    // Reads the tag as it stands in the stream (unchecked), then the value.
    BRAXEN_MEMBER_API void readExternal(nVELKAN100::iObjectReader& reader,
                                        std::int32_t& status) override;

    BRAXEN_MEMBER_API static void* ___classID;
    BRAXEN_MEMBER_API static nVELKAN100::tClassImplementation ___myClassImplementation;
    BRAXEN_HIDDEN const nVELKAN100::tClass getClass(std::int32_t& status) const override;
    BRAXEN_MEMBER_API void* ___CPPKRLDynamicCast(nVELKAN100::tClassIdentity id) override;
    BRAXEN_MEMBER_API const void*
    ___CPPKRLDynamicCast(nVELKAN100::tClassIdentity id) const override;
    BRAXEN_HIDDEN nVELKAN100::tObject& ___ORBGetTObject() override;

protected:
    // Own identity: the value itself; iVariantData's: its iVariantData part; every other
    // identity goes on to iCloneableExternalizable.
    BRAXEN_MEMBER_API static void* ___CPPKRLCast(tVariantAttributeData* object,
                                                 nVELKAN100::tClassIdentity id);
    BRAXEN_MEMBER_API static const void* ___CPPKRLCast(const tVariantAttributeData* object,
                                                       nVELKAN100::tClassIdentity id);

private:
    // The library reaches these through its class machinery: the factory of the registration
    // record makes values, the conflicting-attributes description takes their class and
    // compares them.
    friend struct tClassAccess;

    // Tag -1; a scalar value is 0, a wide string empty.
    BRAXEN_HIDDEN tVariantAttributeData() noexcept = default;

    // 1 when the tags are equal and the values are: integers and wide strings exactly,
    // doubles numerically (a NaN equals nothing, 0.0 equals -0.0).
    BRAXEN_HIDDEN std::uint32_t operator==(const tVariantAttributeData& other) const;

    BRAXEN_HIDDEN static const nVELKAN100::tClass staticGetClass(std::int32_t& status);

    std::int32_t _dataType = -1;
    T _value{};
};

// --- the five instantiations -----------------------------------------------------------------

// The instantiations are the exported classes; their members marked BRAXEN_HIDDEN stay internal.
// The records are declared before the instantiations, which would otherwise instantiate
// them.
template <>
BRAXEN_API nVELKAN100::tClassImplementation
    tVariantAttributeData<std::int32_t>::___myClassImplementation;
template <>
BRAXEN_API nVELKAN100::tClassImplementation
    tVariantAttributeData<std::uint32_t>::___myClassImplementation;
template <>
BRAXEN_API nVELKAN100::tClassImplementation
    tVariantAttributeData<std::uint64_t>::___myClassImplementation;
template <>
BRAXEN_API nVELKAN100::tClassImplementation tVariantAttributeData<double>::___myClassImplementation;
template <>
BRAXEN_API nVELKAN100::tClassImplementation
    tVariantAttributeData<nSTL::wstring>::___myClassImplementation;

extern template class tVariantAttributeData<std::int32_t>;
extern template class tVariantAttributeData<std::uint32_t>;
extern template class tVariantAttributeData<std::uint64_t>;
extern template class tVariantAttributeData<double>;
extern template class tVariantAttributeData<nSTL::wstring>;

} // namespace nBRAXEN100
