// Arbitrary bytes as a catalogue. A load either succeeds, and then every language and word of
// it formats a status, or fails with one short error line "fuzz.json:<line>:<column>: ..." and
// leaves the catalogue loaded before as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "braxen/format/catalog.h"
#include "braxen/format/formatCodes.h"
#include "braxen/format/formatter.h"
#include "braxen/tGenericStatusDescription.h"
#include "fuzzSupport.h"

using namespace nBRAXENFUZZ;
using namespace nBRAXENFORMAT100;

namespace {

constexpr std::string_view kBefore = R"({"languages": {"en": {"usages": {"1": "before"}}}})";

// What an error line can reach with every quote cut to 40 characters, each escaped to six
// bytes at most: a path of valid keys and one cut one, the problem's words and one more quote.
constexpr std::size_t kLongestLine = 1024;

// A status that names every kind of word: attributes, values, usages, and parts.
const nDRAVIK100::tStatus2& sampleStatus() {
    static const nDRAVIK100::tStatus2 status = [] {
        nBRAXEN100::tGenericStatusDescription description;
        description.setAttributeAndCorrespondingValue(501, std::uint32_t{7});
        description.setAttributeAndCorrespondingValue(502, std::int32_t{601});
        description.set(static_cast<nBRAXEN100::tUsageType>(1), nSTL::wstring(u"text"));
        nDRAVIK100::tStatus2 s;
        s._allocateImplementationObject(-1, "fuzz", "fuzz.cpp", 1, &description);
        return s;
    }();
    return status;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sampleStatus();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tCatalog catalog;
    std::string error;
    check(catalog.loadText(kBefore, "before.json", error) == 0, "the first catalogue");
    const std::int32_t result = catalog.loadText(text, "fuzz.json", error);
    if (result == 0) {
        check(error.empty(), "an error line after a load");
        std::string message;
        for (std::size_t i = 0; i < catalog.languageCount(); ++i) {
            message.clear();
            const tLanguage language = catalog.language(catalog.languageTag(i));
            check(language.tag() == catalog.languageTag(i), "a language not found by its tag");
            check(formatStatus(sampleStatus(), language, message) >= 0, "formatting failed");
        }
        return 0;
    }
    check(result == kFormatStatusCatalogSyntax || result == kFormatStatusCatalogType ||
              result == kFormatStatusCatalogPlaceholder,
          "an unexpected load status");
    check(error.rfind("fuzz.json:", 0) == 0 && error.find('\n') == std::string::npos,
          "not one error line");
    check(error.size() <= kLongestLine, "an error line that is not short");
    check(catalog.languageCount() == 1 && catalog.language("en").usageLabel(1) == "before",
          "a failed load changed the catalogue");
    return 0;
}
