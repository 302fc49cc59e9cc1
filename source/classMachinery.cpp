#include "classMachinery.h"

namespace nBRAXEN100 {

const tClass cachedClass(const tObject& object, const tClassImplementation& record,
                         std::int32_t& status) noexcept {
    tClass& cache = object.getTObjectClass(status);
    if (cache.isEmpty() && status >= 0) {
        cache = tClass(&record);
    }
    return cache;
}

void destroyByClass(tObject* object, std::int32_t& status) noexcept {
    object->getClass(status).deleteInstance(object, status);
}

void destroyWithLocalStatus(tObject* object, std::int32_t& status) noexcept {
    std::int32_t local = 0;
    destroyByClass(object, local);
    mergeStatus(status, local);
}

void classDeleter(tObject* object, std::int32_t& status) noexcept {
    if (status >= 0 && object != nullptr) {
        delete object;
    }
}

tObject* abstractClassFactory(std::int32_t& status) noexcept {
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
