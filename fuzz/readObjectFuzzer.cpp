// Arbitrary bytes for the broker's readObject: whatever class the stream names is made and
// reads its fields, so every registered class (and every class nested in a description's or
// a status's stream) is reached. An object read must survive a round trip.
#include <cstddef>
#include <cstdint>

#include "braxenTestSupport/streamClasses.h"
#include "fuzzSupport.h"
#include "velkan/velkanStream.h"

using namespace nBRAXENFUZZ;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tInputBudget budget(size);
    nVELKAN100::tMemoryObjectReader reader(data, size);
    std::int32_t status = 0;
    nVELKAN100::iExternalizable* object = reader.readObject(status);
    budget.checkPeak();
    check(status >= 0 || object == nullptr, "readObject failed but answered an object");
    if (object != nullptr) {
        expectNoFinding(checkObjectRoundTrip(*object));
        destroy(object);
    }
    return 0;
}
