// What the formatting tests share: the example driver's statuses, descriptions whose control
// elements say what a test wants whatever the values (read from a stream, as a forged one
// arrives), and the example's catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "braxen/format/catalog.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxen/tGenericStatusDescriptionWithF64.h"
#include "dravik/dravikStatus.h"
#include "driverStatuses.h"

namespace nFORMATTEST {

// The fields of a generic description's stream, written as they are given.
struct tForged {
    std::vector<std::int32_t> i32 = {};
    std::vector<std::uint32_t> u32 = {};
    std::vector<std::uint64_t> u64 = {};
    std::vector<_GUID> guids = {};
    std::vector<std::u16string> strings = {};
    std::vector<nBRAXEN100::_tUsageAndDataType> elements = {};
    std::vector<double> f64 = {}; // written only for a description with doubles
};

// A description read from the stream of `fields`; the read must succeed.
void readForged(const tForged& fields, nBRAXEN100::tGenericStatusDescription& description);
void readForged(const tForged& fields, nBRAXEN100::tGenericStatusDescriptionWithF64& description);

// A status with the location the example's writer gives it and a copy of `description`.
nDRAVIK100::tStatus2 statusWith(std::int32_t code,
                                const nDRAVIK100::iStatus2Description* description);
// The example driver's status number `index` (0 to 3, in kDriverStatuses order).
nDRAVIK100::tStatus2 driverStatus(std::size_t index);

// The example's catalogue, loaded; the load must succeed.
const nBRAXENFORMAT100::tCatalog& exampleCatalog();

// A code unit as the tests write UTF-16 text: u"" literals cannot hold a lone surrogate.
std::u16string units(std::initializer_list<char16_t> list);

} // namespace nFORMATTEST
