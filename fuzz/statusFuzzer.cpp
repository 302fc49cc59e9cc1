// Arbitrary bytes for DRAVIK's tStatus2::readExternal, whose stream may carry a description
// of any registered class. A failed read must leave the status as it was; a status read must
// survive a round trip.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "braxenTestSupport/streamClasses.h"
#include "dravik/dravikStatus.h"
#include "fuzzSupport.h"
#include "velkan/velkanStream.h"

using namespace nBRAXENFUZZ;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tInputBudget budget(size);
    nDRAVIK100::tStatus2 status2;
    status2._allocateImplementationObject(7, "before", "before.cpp", 11, nullptr);
    budget.startRead();
    nVELKAN100::tMemoryObjectReader reader(data, size);
    std::int32_t status = 0;
    status2.readExternal(reader, status);
    budget.checkPeak();
    if (status >= 0) {
        expectNoFinding(checkStatusRoundTrip(status2));
    } else {
        check(status2.getCode() == 7 && status2.getLine() == 11 &&
                  std::strcmp(status2.getFile(), "before.cpp") == 0,
              "a failed read changed the status");
    }
    return 0;
}
