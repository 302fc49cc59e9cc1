// The first program of docs/guide.md, whole: a description, a status raised with it, and the
// status's message. Its one region is the guide's block; outside it there are only comments.
// [guide:first]
#include <cstdint>
#include <cstdio>
#include <string>

#include "braxen/braxen.h"
#include "braxen/format/catalog.h"
#include "braxen/format/formatter.h"

// The words of the message: the names of the attribute and of the usage types.
constexpr const char* kCatalog = R"({"languages": {"en": {
  "attributes": {"501": "Sample Rate"},
  "usages": {"43": "Attribute", "83": "Requested value", "1003": "Maximum"}}}})";

int main() {
    // What went wrong: attribute 501 was asked for 250000, above its maximum of 100000.
    braxen::tGenericStatusDescription description;
    description.setAttributeAndCorrespondingValue(501, std::uint32_t{250000});
    description.set(static_cast<braxen::tUsageType>(1003), std::uint32_t{100000});

    // The driver's status -71010, raised here: the status records this file and line and
    // keeps its own copy of the description.
    nDRAVIK100::tStatus2 status;
    braxen::raise(status, -71010, "mydriver", &description);

    // The status's message in the catalogue's words.
    nBRAXENFORMAT100::tCatalog catalog;
    std::string error;
    if (catalog.loadText(kCatalog, "kCatalog", error) < 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::string message;
    nBRAXENFORMAT100::formatStatus(status, catalog.language("en"), message);
    std::printf("%s", message.c_str());
    return 0;
}
// [guide:end]
