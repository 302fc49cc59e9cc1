/*
 * Gives the abstract variant value its class identity, its casts by that identity and its memory
 * functions. The virtual casts pass the object to the static ones, which try this class first and
 * then go on to iCloneableExternalizable.
 */
#include "braxen/iVariantData.h"

#include "_classMachinery.h"
#include "keel/keelMemory.h"

namespace nBRAXEN100 {

void* iVariantData::___classID = &iVariantData::___classID;

const tClass iVariantData::staticGetClass(std::int32_t&) {
    return tClass(&___myClassImplementation);
}

const void* iVariantData::___CPPKRLCast(const iVariantData* object, tClassIdentity id) {
    bool matched;
    const void* answer = castToOwnOrAlso<iVariantData>(object, id, matched);
    // The flag decides, not the pointer, so a null answer that matched still ends the search here.
    return matched ? answer
                   : iCloneableExternalizable::___CPPKRLCast(
                         static_cast<const iCloneableExternalizable*>(object), id);
}

void* iVariantData::___CPPKRLCast(iVariantData* object, tClassIdentity id) {
    return const_cast<void*>(___CPPKRLCast(static_cast<const iVariantData*>(object), id));
}

void* iVariantData::___CPPKRLDynamicCast(tClassIdentity id) {
    return ___CPPKRLCast(this, id);
}

const void* iVariantData::___CPPKRLDynamicCast(tClassIdentity id) const {
    return ___CPPKRLCast(this, id);
}

iVariantData::~iVariantData() = default;

void* iVariantData::operator new(std::size_t size, std::uint32_t flags,
                                 std::int32_t* status) noexcept {
    return _memNewUsingCRT(size, flags, status);
}

void iVariantData::operator delete(void* memory) noexcept {
    _memDelete(memory);
}

// The language calls this form when a constructor throws after the operator new with the same
// extra parameters.
void iVariantData::operator delete(void* memory, std::uint32_t, std::int32_t*) noexcept {
    _memDelete(memory);
}

} // namespace nBRAXEN100
