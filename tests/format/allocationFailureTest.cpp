// Running out of memory in the text itself: the message and the catalogue are built in
// std::string and std::vector, whose allocations this program fails on demand through a
// replaced operator new. Every failure must end in kFormatStatusOutOfMemory with the caller's
// text, or the catalogue, as it was, and every attempt that succeeds gives the full result; a
// catalogue that does not load answers an error line whatever fails. (A replaced operator new
// reaches the library's allocations only where the shared library takes operator new from the
// program, as on ELF platforms.)
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "braxen/format/formatCodes.h"
#include "braxen/format/formatter.h"
#include "braxen/tGenericStatusDescription.h"
#include "exampleCatalog.h"
#include "formatTestSupport.h"

#include "braxenTestSupport/failingNew.h"

namespace {

using namespace nBRAXENFORMAT100;

// A message of a few kilobytes, so that its text reaches the string a chunk at a time, with a
// quoted text longer than the chunk and words that the catalogue lacks.
nDRAVIK100::tStatus2 longStatus() {
    nBRAXEN100::tGenericStatusDescription description;
    for (std::uint32_t i = 0; i < 100; ++i) {
        description.set(static_cast<nBRAXEN100::tUsageType>(i % 2 == 0 ? 1002 : 4242), i);
    }
    const std::u16string suggestion(1500, u'x');
    description.set(static_cast<nBRAXEN100::tUsageType>(1005),
                    nSTL::wstring(suggestion.data(), suggestion.size()));
    return nFORMATTEST::statusWith(-71010, &description);
}

TEST(AllocationFailure, EveryAllocationOfAMessageCanFail) {
    BRAXEN_SKIP_UNLESS_FAILURES_REACH;
    const tLanguage de = nFORMATTEST::exampleCatalog().language("de");
    for (std::size_t i = 0; i < 5; ++i) {
        const nDRAVIK100::tStatus2 status = i < 4 ? nFORMATTEST::driverStatus(i) : longStatus();
        std::string whole;
        ASSERT_EQ(formatStatus(status, de, whole), 0);
        std::size_t failures = 0;
        bool failed = true;
        for (std::size_t n = 1; failed; ++n) {
            std::string out = "before";
            std::int32_t result = 0;
            failed = failingAt(n, [&] { result = formatStatus(status, de, out); });
            if (result == 0) {
                EXPECT_EQ(out, "before" + whole);
                continue;
            }
            ++failures;
            EXPECT_EQ(result, kFormatStatusOutOfMemory) << "status " << i << ", allocation " << n;
            EXPECT_EQ(out, "before");
        }
        EXPECT_GE(failures, 1u);
    }
}

// The catalogue that every load below replaces: one language with one label.
constexpr char kFirstCatalog[] = R"({"languages": {"en": {"usages": {"1": "kept"}}}})";

// One load of a sweep: the catalogue after it, its error line and result, the allocation that
// was to fail, and whether one failed.
struct tLoadAttempt {
    const tCatalog& catalog;
    const std::string& error;
    std::int32_t result;
    std::size_t n;
    bool failed;
};

// Loads `text` as `fileName` into a catalogue that holds kFirstCatalog, with the n-th
// allocation of the load failing (and with `after` every one after it), for n = 1, 2, ... up to
// the first load in which none fails; `check` sees each attempt.
template <class Check>
void sweepLoad(std::string_view text, std::string_view fileName, bool after, Check&& check) {
    bool failed = true;
    for (std::size_t n = 1; failed; ++n) {
        tCatalog catalog;
        std::string error;
        ASSERT_EQ(catalog.loadText(kFirstCatalog, "first.json", error), 0);
        std::int32_t result = 0;
        failed = failingAt(
            n, [&] { result = catalog.loadText(text, fileName, error); }, after);
        check(tLoadAttempt{catalog, error, result, n, failed});
    }
}

TEST(AllocationFailure, EveryAllocationOfALoadCanFail) {
    BRAXEN_SKIP_UNLESS_FAILURES_REACH;
    std::size_t failures = 0;
    ASSERT_NO_FATAL_FAILURE(
        sweepLoad(kExampleCatalog, "catalog.json", false, [&](const tLoadAttempt& attempt) {
            // A failure that the standard library absorbs (a sort's scratch buffer) changes
            // nothing.
            if (attempt.result == 0) {
                EXPECT_EQ(attempt.catalog.languageCount(), 2u);
                return;
            }
            ++failures;
            EXPECT_EQ(attempt.result, kFormatStatusOutOfMemory) << "allocation " << attempt.n;
            EXPECT_EQ(attempt.error, "catalog.json: out of memory while loading the catalogue");
            EXPECT_EQ(attempt.catalog.languageCount(), 1u);
            EXPECT_EQ(attempt.catalog.language("en").usageLabel(1), "kept");
        }));
    EXPECT_GE(failures, 10u);
}

// A catalogue that does not load answers its error line, or without the memory for it, the
// line with a short problem, or the short problem alone, whichever allocation fails and whether
// the ones after it fail too; a failure before the problem is found answers the out-of-memory
// line in the same forms. Never an empty line, and the catalogue as it was.
TEST(AllocationFailure, AFailedLoadAlwaysAnswersALine) {
    BRAXEN_SKIP_UNLESS_FAILURES_REACH;
    struct tCase {
        const char* text;
        std::int32_t code;
        const char* line;
        const char* shortLine;
        const char* shortest;
    };
    const tCase cases[] = {
        {R"({"languages": {"en": {"attributes": {"501": "x",}}}})", kFormatStatusCatalogSyntax,
         "bad.json:1:49: syntax error while parsing object key - unexpected '}'; expected string "
         "literal",
         "bad.json:1:49: not JSON", "not JSON"},
        {R"({"languages": {"en": {"statuses": {"1": "{code} {valeu}"}}}})",
         kFormatStatusCatalogPlaceholder,
         "bad.json:1:49: languages > en > statuses > 1: unknown placeholder {valeu}",
         "bad.json:1:49: bad placeholder", "bad placeholder"},
        {R"({"languages": {"en": {"attributes": {"501": 5}}}})", kFormatStatusCatalogType,
         "bad.json:1:45: languages > en > attributes > 501: a string is expected, not a number",
         "bad.json:1:45: wrong member", "wrong member"},
    };
    for (const tCase& c : cases) {
        for (const bool after : {false, true}) {
            std::size_t shortLines = 0;
            std::size_t shortest = 0;
            ASSERT_NO_FATAL_FAILURE(
                sweepLoad(c.text, "bad.json", after, [&](const tLoadAttempt& attempt) {
                    const std::string& error = attempt.error;
                    const std::string at = std::string(c.text) + ", allocation " +
                                           std::to_string(attempt.n) + (after ? " and after" : "");
                    if (attempt.result == kFormatStatusOutOfMemory) {
                        EXPECT_TRUE(error ==
                                        "bad.json: out of memory while loading the catalogue" ||
                                    error == "bad.json: out of memory" || error == "out of memory")
                            << at << ": " << error;
                    } else {
                        EXPECT_EQ(attempt.result, c.code) << at;
                        EXPECT_TRUE(error == c.line || error == c.shortLine || error == c.shortest)
                            << at << ": " << error;
                        shortLines += error == c.shortLine ? 1 : 0;
                        shortest += error == c.shortest ? 1 : 0;
                    }
                    if (!attempt.failed) {
                        EXPECT_EQ(error, c.line) << at;
                    }
                    EXPECT_FALSE(error.empty()) << at;
                    EXPECT_EQ(attempt.catalog.languageCount(), 1u) << at;
                    EXPECT_EQ(attempt.catalog.language("en").usageLabel(1), "kept") << at;
                }));
            // Each form is reached: with one failure, the line without its problem; with every
            // allocation failing from one on, the short problem alone.
            EXPECT_GE(after ? shortest : shortLines, 1u) << c.text;
        }
    }
}

} // namespace
