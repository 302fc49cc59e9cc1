// The registry's lookup by a name whose length the caller knows, for VELKAN's own reader: it
// has the name's bytes and their count from the stream and need not count them again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "velkan/velkanObject.h"

namespace nVELKAN100 {

// tClass::forName for the `length` bytes at `name`, which need no NUL behind them.
tClass classForName(const char* name, std::size_t length, std::int32_t& status) noexcept;

} // namespace nVELKAN100
