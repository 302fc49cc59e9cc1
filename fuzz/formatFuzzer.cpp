// Arbitrary bytes for the reading side: read as a status (whose description may be of any
// class, its control elements matching its values or not), as a generic description's body
// and as one with doubles; each is walked and formatted in the example's two languages and
// without a catalogue. The walk must hand out every value exactly once and never a view past
// its vector; formatting must answer success or a warning, with valid UTF-8 lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "braxen/format/catalog.h"
#include "braxen/format/formatter.h"
#include "braxen/format/walker.h"
#include "dravik/dravikStatus.h"
#include "fuzzSupport.h"
#include "velkan/velkanStream.h"

using namespace nBRAXENFUZZ;
using namespace nBRAXENFORMAT100;

namespace {

// The two languages differ in coverage: "en" has message templates, one of them with numbered
// placeholders, while "de" holds two texts and one attribute name, so formatting also runs with
// most words absent from the language.
constexpr std::string_view kCatalog = R"json({"languages": {
  "en": {"attributes": {"501": "Sampling Rate"}, "values": {"502": {"601": "Differential"}},
         "usages": {"43": "Attribute", "83": "Requested value"},
         "statuses": {"-71010": "{attribute} {value}: {1} {2} {3}",
                      "-71030": "{attribute} = {value}"}},
  "de": {"texts": {"error": "Fehler", "missing": "({count} fehlen)"},
         "attributes": {"501": "Abtastrate"}}}})json";

const tCatalog& catalog() {
    // Loaded on the first call and shared by all later inputs.
    static const tCatalog loaded = [] {
        tCatalog c;
        std::string error;
        check(c.loadText(kCatalog, "fuzz.json", error) == 0, "the fuzzer's catalogue");
        return c;
    }();
    return loaded;
}

// Strict check: besides malformed sequences it rejects overlong forms, surrogates and values above
// 0x10FFFF. Empty text is valid.
bool validUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length. Zero marks bytes that cannot start a
        // character, such as the continuation byte 0x80.
        std::size_t length = byte < 0x80           ? 1
                             : (byte >> 5) == 0x6  ? 2
                             : (byte >> 4) == 0xE  ? 3
                             : (byte >> 3) == 0x1E ? 4
                                                   : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        // The mask drops the length marker from the lead byte: 0x7F >> 2 is 0x1F, the five payload
        // bits of a two-byte sequence.
        char32_t c = length == 1 ? byte : byte & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            c = (c << 6) | (next & 0x3F);
        }
        // C0 AF decodes to 0x2F, which fits one byte, so it fails here although its bit patterns
        // are well formed.
        const bool shortest = (length == 1) || (length == 2 && c >= 0x80) ||
                              (length == 3 && c >= 0x800) || (length == 4 && c >= 0x10000);
        if (!shortest || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            return false;
        }
        i += length;
    }
    return true;
}

// Text made by an entry point: success or a warning, and whole lines of valid UTF-8.
void checkText(std::int32_t result, const std::string& text, bool lines) {
    check(result >= 0, "formatting failed");
    check(validUtf8(text), "formatted text that is not UTF-8");
    check(!lines || text.empty() || text.back() == '\n', "formatted text that is not whole lines");
}

// The walk's promise to its callers, whatever the description holds.
void checkWalk(const nBRAXEN100::tGenericStatusDescription& description) {
    tWalker walker(description);
    const tDescriptionVectors vectors = vectorsOf(description);
    // Entries handed out so far, indexed by vector ID. Slot 0 belongs to visits without a vector
    // and must stay zero.
    std::size_t taken[7] = {};
    std::size_t elements = 0;
    bool leftovers = false;
    tVisit visit;
    while (walker.next(visit)) {
        const auto id = static_cast<std::size_t>(visit.vector);
        check(visit.taken <= visit.wanted, "a visit took more than it wanted");
        // After a visit took 2 entries from the start of a vector, the next visit to that vector
        // must start at 2. This rules out both gaps and repeats.
        check(visit.from == taken[id], "a visit did not start at the read position");
        check(visit.from + visit.taken <= walker.size(visit.vector), "a visit past its vector");
        check((visit.taken == 0) == (visit.entries == nullptr), "entries without a count");
        taken[id] += visit.taken;
        if (visit.kind == tVisitKind::kLeftover) {
            leftovers = true;
            // Leftovers are values that no element claimed. They come after all elements, and a
            // visit for them is never empty.
            check(visit.taken == visit.wanted && visit.taken != 0, "an empty leftover");
        } else {
            check(!leftovers, "an element after the leftovers");
            // The increment also counts the elements, for the comparison with the description's
            // own number after the loop.
            check(visit.index == elements++, "elements out of order");
        }
        // Only kElement promises a full count; a visit of another kind may take less than it
        // wanted.
        check(visit.kind != tVisitKind::kElement || visit.taken == visit.wanted,
              "a complete element that is short");
    }
    check(elements == vectors.elements.size(), "an element not visited");
    for (std::size_t id = 1; id < 7; ++id) {
        // Together with the start check above, reaching the vector's size proves that each value
        // was handed out exactly once.
        check(taken[id] == walker.size(static_cast<tVectorId>(id)), "a value not visited");
    }
    check(taken[0] == 0, "values of no vector");
}

void formatEverywhere(const auto& format, bool lines) {
    // "de-AT" is not a tag in the catalogue, which has only "de", so the lookup gets a regional
    // tag without an exact entry. Null selects a default tLanguage, the case without a catalogue.
    const char* const tags[] = {"en", "de-AT", nullptr};
    for (const char* tag : tags) {
        const tLanguage language = tag != nullptr ? catalog().language(tag) : tLanguage();
        std::string text;
        checkText(format(language, text), text, lines);
    }
}

template <class Description> void readBody(const std::uint8_t* data, std::size_t size) {
    Description description;
    nVELKAN100::tMemoryObjectReader reader(data, size);
    std::int32_t status = 0;
    // The read status is not consulted: the description is walked and formatted as the read left
    // it, even after a failure partway through the input.
    description.readExternal(reader, status);
    checkWalk(description);
    formatEverywhere(
        [&](const tLanguage& language, std::string& text) {
            return formatDescription(description, language, text);
        },
        true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Loads the shared catalogue before the budget object exists, so that this one-time work comes
    // ahead of the input's own.
    catalog();
    const tInputBudget budget(size);
    {
        nDRAVIK100::tStatus2 status2;
        nVELKAN100::tMemoryObjectReader reader(data, size);
        std::int32_t status = 0;
        status2.readExternal(reader, status);
        // Unlike the bodies below, a status is formatted only when its read succeeded.
        if (status >= 0) {
            formatEverywhere(
                [&](const tLanguage& language, std::string& text) {
                    return formatStatus(status2, language, text);
                },
                true);
        }
    }
    readBody<nBRAXEN100::tGenericStatusDescription>(data, size);
    readBody<nBRAXEN100::tGenericStatusDescriptionWithF64>(data, size);
    // Comes last, once the status and both bodies have been read, formatted and destroyed.
    budget.checkPeak();
    return 0;
}
