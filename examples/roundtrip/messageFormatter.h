// A small message formatter of the kind that turns a status description into text outside
// the library: it walks a generic description's control elements in order, keeping one read
// position per value vector, and looks the usage types, attribute IDs and enumerated values up
// in the driver's catalog. It trusts nothing: every read position is bounded by its vector's
// size, since a description read from a stream may hold control elements that do not match
// its values.
#pragma once

#include <cstdint>
#include <string>

#include "dravik/dravikStatus.h"

namespace nRoundtrip {

// The message for a status and its description (any of the library's four classes, or none).
std::string formatStatus(const nDRAVIK100::tStatus2& status);

} // namespace nRoundtrip
