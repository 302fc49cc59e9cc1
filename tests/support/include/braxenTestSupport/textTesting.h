// Shared by the tests of the text conversions: running a conversion once for each allocation
// it makes, with that allocation failing, and checking what a raised status records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "_statusRules.h"
#include "braxen/stl/string.h"
#include "braxenTestSupport/allocationSweep.h"
#include "dravik/dravikStatus.h"
#include "keel/keelTesting.h"

namespace nBRAXEN100::nTEXTTESTING {

using nTESTSUPPORT::failsAt;
using nTESTSUPPORT::sweepWithoutLeaks;

// A status raised by the conversions: the code, "braxenu", one of their source files, a line,
// no description.
inline void expectRaised(const nDRAVIK100::tStatus2& status, std::int32_t code) {
    EXPECT_EQ(status.getCode(), code);
    EXPECT_STREQ(status.getComponent(), kComponentName);
    const std::string_view file = status.getFile();
    EXPECT_TRUE(file.ends_with("/_utilities.cpp") || file.ends_with("/stringUtilities.cpp") ||
                file.ends_with("\\_utilities.cpp") || file.ends_with("\\stringUtilities.cpp"))
        << file;
    EXPECT_GT(status.getLine(), 0U);
    EXPECT_EQ(status.getDescription(), nullptr);
}

inline bool startsWith(const nSTL::wstring& text, std::u16string_view start) {
    return text.view() == start.substr(0, text.size()) && text.size() <= start.size();
}

inline std::u16string widened(std::string_view narrow) {
    std::u16string wide;
    for (const char c : narrow) {
        wide += static_cast<char16_t>(static_cast<signed char>(c));
    }
    return wide;
}

} // namespace nBRAXEN100::nTEXTTESTING
