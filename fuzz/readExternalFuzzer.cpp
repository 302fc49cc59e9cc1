// Arbitrary bytes for the readExternal of one class (BRAXEN_FUZZ_CLASS, an alias of
// streamClasses.h), called on a fresh instance made by the class's factory. Whatever the
// outcome the instance must still be cleared or copied, written and destroyed; when the read
// succeeded it must survive a round trip.
#include <cstddef>
#include <cstdint>

#include "fuzzSupport.h"
#include "streamClasses.h"
#include "velkan/velkanStream.h"

using namespace nBRAXENFUZZ;
using tFuzzed = BRAXEN_FUZZ_CLASS;

namespace {

// A description that can be cleared is empty and sound afterwards.
template <class T> void checkClear(T& object) {
    if constexpr (requires { object.clear(); }) {
        object.clear();
        expectNoFinding(checkBodyRoundTrip(object));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tInputBudget budget(size);
    tFuzzed* object = newInstance<tFuzzed>();
    check(object != nullptr, "no instance");
    nVELKAN100::tMemoryObjectReader reader(data, size);
    std::int32_t status = 0;
    object->readExternal(reader, status);
    budget.checkPeak();
    if (status >= 0) {
        expectNoFinding(checkBodyRoundTrip(*object));
    } else {
        // A failed read leaves contents that are unspecified but sound.
        nVELKAN100::tMemoryObjectWriter writer;
        std::int32_t writeStatus = 0;
        object->writeExternal(writer, writeStatus);
        std::int32_t cloneStatus = 0;
        nVELKAN100::iCloneable* clone = object->clone(cloneStatus);
        if (clone != nullptr) {
            destroy(&clone->___ORBGetTObject());
        }
    }
    checkClear(*object);
    destroy(object);
    return 0;
}
