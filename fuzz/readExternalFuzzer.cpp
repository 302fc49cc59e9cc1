// Arbitrary bytes for the readExternal of one class (BRAXEN_FUZZ_CLASS, an alias of
// streamClasses.h), called on a fresh instance made by the class's factory. Whatever the
// outcome, read or failed, the instance must survive a round trip, clone, clear and be
// destroyed.
#include <cstddef>
#include <cstdint>

#include "braxenTestSupport/streamClasses.h"
#include "fuzzSupport.h"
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
    tInputBudget budget(size);
    tFuzzed* object = newInstance<tFuzzed>();
    check(object != nullptr, "no instance");
    budget.startRead();
    nVELKAN100::tMemoryObjectReader reader(data, size);
    std::int32_t status = 0;
    object->readExternal(reader, status);
    budget.checkPeak();
    // A failed read leaves contents that are unspecified but sound: they write, read back
    // and compare like any others.
    expectNoFinding(checkBodyRoundTrip(*object));
    std::int32_t cloneStatus = 0;
    nVELKAN100::iCloneable* clone = object->clone(cloneStatus);
    check(clone != nullptr && cloneStatus == 0, "no clone");
    destroy(&clone->___ORBGetTObject());
    checkClear(*object);
    destroy(object);
    return 0;
}
