// Arbitrary bytes for convertNarrowToWideString, and, split at each line feed, for
// convertNarrowToWideStringVector. Every byte must become the wide character of its value
// taken as a signed 8-bit number, embedded NULs included; the destination's old content must
// be gone; no status may be raised; nothing may stay allocated.
#include <cstddef>
#include <cstdint>

#include "_utilities.h"
#include "braxen/stl/string.h"
#include "braxen/stl/vector.h"
#include "dravik/dravikStatus.h"
#include "fuzzSupport.h"

using namespace nBRAXENFUZZ;

namespace {

bool isWidened(const char* narrow, std::size_t size, const nSTL::wstring& wide) {
    if (wide.size() != size) {
        return false;
    }
    for (std::size_t i = 0; i < size; ++i) {
        if (wide[i] !=
            static_cast<char16_t>(static_cast<std::int16_t>(static_cast<std::int8_t>(narrow[i])))) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tInputBudget budget(size);
    const char* text = reinterpret_cast<const char*>(data);
    {
        const nSTL::string source(text, size);
        nSTL::wstring destination(u"old content");
        nDRAVIK100::tStatus2 status;
        nBRAXEN100::convertNarrowToWideString(source, destination, status);
        check(status.getCode() == 0, "the conversion raised a status");
        check(isWidened(text, size, destination), "a byte was not widened to its character");
    }
    budget.checkPeak();
    {
        nSTL::vector<nSTL::string> sources;
        std::size_t start = 0;
        for (std::size_t i = 0; i <= size; ++i) {
            if (i == size || text[i] == '\n') {
                check(sources.push_back(nSTL::string(text + start, i - start)), "no memory");
                start = i + 1;
            }
        }
        nSTL::vector<nSTL::wstring> destinations;
        check(destinations.push_back(nSTL::wstring(u"old")), "no memory");
        nDRAVIK100::tStatus2 status;
        nBRAXEN100::convertNarrowToWideStringVector(sources, destinations, status);
        check(status.getCode() == 0, "the vector conversion raised a status");
        check(destinations.size() == sources.size(), "the vector conversion lost strings");
        for (std::size_t i = 0; i < sources.size(); ++i) {
            check(isWidened(sources[i].data(), sources[i].size(), destinations[i]),
                  "a string of the vector was not widened");
        }
    }
    return 0;
}
