#include "_classMachinery.h"

namespace nBRAXEN100 {

const tClass registryClassOf(const tClass& objectClass, std::int32_t& status) noexcept {
    std::atomic<std::uintptr_t>* remembered = ownRegistryWord(objectClass.getRecord());
    // With a negative status the remembered word is skipped, so forName receives that status
    // itself.
    if (remembered != nullptr && status >= 0) {
        // The word alone is shared, so no ordering with other memory is needed.
        const std::uintptr_t word = remembered->load(std::memory_order_relaxed);
        if (word != 0) {
            return tClass(objectClass.getRecord(), word);
        }
    }
    const tClass bound = tClass::forName(objectClass.getName(status), status);
    // Remembered only when the name leads back to this very record.
    if (remembered != nullptr && bound.getRecord() == objectClass.getRecord()) {
        remembered->store(bound.getRegistryWord(), std::memory_order_relaxed);
    }
    return bound;
}

// The object must not be null, since getClass is called on it unchecked.
void destroyByClass(tObject* object, std::int32_t& status) noexcept {
    object->getClass(status).deleteInstance(object, status);
}

void destroyWithLocalStatus(tObject* object, std::int32_t& status) noexcept {
    // Passing on a negative caller status would make classDeleter skip the delete and leave the
    // object alive.
    std::int32_t local = 0;
    destroyByClass(object, local);
    mergeStatus(status, local);
}

void classDeleter(tObject* object, std::int32_t& status) noexcept {
    // Null is accepted and leaves the status as it was.
    if (status >= 0 && object != nullptr) {
        delete object;
    }
}

tObject* abstractClassFactory(std::int32_t& status) noexcept {
    // An earlier error stays in place instead of being overwritten by kStatusAbstractClass.
    if (status >= 0) {
        status = kStatusAbstractClass;
    }
    return nullptr;
}

void abstractClassDeleter(tObject*, std::int32_t& status) noexcept {
    if (status >= 0) {
        status = kStatusAbstractClass;
    }
}

} // namespace nBRAXEN100
