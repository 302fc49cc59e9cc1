// The formatter's fast paths beside their plain twins: puts through a cursor against the same
// puts through the text out itself, wherever its chunk ends; a language's words as the
// formatter's loop reads them against the language chain's own look-ups.
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "_catalogData.h"
#include "_textOut.h"
#include "braxen/format/catalog.h"

namespace {

using namespace nBRAXENFORMAT100;
using namespace nBRAXENFORMAT100::nDETAIL;

// One step of a run of puts, done to either kind of writer.
struct tStep {
    enum tKind { kChar, kText, kI32, kU32, kI64, kU64, kThrough } kind;
    std::string text;
    std::uint64_t number;
};

template <class Out> void apply(Out& out, const tStep& step) {
    switch (step.kind) {
    case tStep::kChar:
        out.put(step.text[0]);
        break;
    case tStep::kText:
        out.put(std::string_view(step.text));
        break;
    case tStep::kI32:
        out.putDecimal(static_cast<std::int32_t>(step.number));
        break;
    case tStep::kU32:
        out.putDecimal(static_cast<std::uint32_t>(step.number));
        break;
    case tStep::kI64:
        out.putDecimal(static_cast<std::int64_t>(step.number));
        break;
    case tStep::kU64:
        out.putDecimal(step.number);
        break;
    case tStep::kThrough: {
        // What the formatter's fallbacks do: put on the text out, then append to the string.
        const auto write = [&](tTextOut& whole) {
            whole.put(std::string_view(step.text));
            whole.flushed() += step.text;
        };
        if constexpr (std::is_same_v<Out, tCursor>) {
            out.through(write);
        } else {
            write(out);
        }
        break;
    }
    }
}

// Texts on both sides of each copy's sizes and of the chunk; numbers at every width and limit.
std::vector<tStep> randomSteps(std::mt19937_64& random, std::size_t count) {
    const std::size_t lengths[] = {0,  1,  2,  3,  4,   5,   7,   8,   9,
                                   15, 16, 17, 31, 100, 511, 512, 513, 1500};
    const std::uint64_t numbers[] = {0,
                                     9,
                                     10,
                                     99999,
                                     1000000000,
                                     INT32_MAX,
                                     static_cast<std::uint64_t>(INT32_MIN),
                                     UINT32_MAX,
                                     static_cast<std::uint64_t>(INT64_MIN),
                                     UINT64_MAX};
    std::vector<tStep> steps;
    for (std::size_t i = 0; i < count; ++i) {
        tStep step{static_cast<tStep::tKind>(random() % 7), "", 0};
        const std::size_t length =
            step.kind == tStep::kChar ? 1 : lengths[random() % std::size(lengths)];
        for (std::size_t k = 0; k < length; ++k) {
            step.text += static_cast<char>('a' + (i + k) % 26);
        }
        step.number = numbers[random() % std::size(numbers)];
        steps.push_back(step);
    }
    return steps;
}

// Both writers in step: after each put the same size, at the end the same text, and the text
// out goes on where the cursor ended.
TEST(TextCursor, PutsWhatTheTextOutPutsWhereverTheChunkEnds) {
    std::mt19937_64 random(20261231);
    for (std::size_t before = 0; before < 1100; before += 7) {
        const std::vector<tStep> steps = randomSteps(random, 40);
        const std::string lead(before, '-');
        std::string plain = "kept";
        std::string fast = "kept";
        tTextOut plainOut(plain);
        tTextOut fastOut(fast);
        plainOut.put(std::string_view(lead));
        fastOut.put(std::string_view(lead));
        {
            tCursor cursor(fastOut);
            for (std::size_t i = 0; i < steps.size(); ++i) {
                apply(plainOut, steps[i]);
                apply(cursor, steps[i]);
                ASSERT_EQ(cursor.size(), plainOut.size()) << "step " << i << " after " << before;
            }
        }
        fastOut.put('.');
        plainOut.put('.');
        plainOut.flush();
        fastOut.flush();
        ASSERT_EQ(fast, plain) << "after " << before << " bytes";
    }
}

// A catalogue whose tables the formatter's loop reads two ways: English with close numbers (a
// direct index), German with numbers far apart (searched), and Austrian German naming a word of
// each kind that the others name too.
constexpr std::string_view kChained = R"({"languages": {
  "en": {"usages": {"43": "en 43", "83": "en 83", "1001": "en 1001", "1002": "en 1002"},
         "attributes": {"501": "en 501", "502": "en 502"},
         "values": {"502": {"601": "en 601", "602": "en 602"}}},
  "de": {"usages": {"1": "de 1", "1002": "de 1002", "2000000000": "de 2000000000"},
         "attributes": {"-7": "de -7", "502": "de 502", "1500000000": "de 1500000000"},
         "values": {"502": {"602": "de 602"}, "9": {"-1": "de 9 -1"}}},
  "de-AT": {"usages": {"83": "de-AT 83"}, "attributes": {"501": "de-AT 501"},
            "values": {"502": {"601": "de-AT 601"}}}}})";

// The same word: the same string of the same table, not an equal one.
void expectSame(std::string_view fast, std::string_view plain, const char* what, std::int64_t key,
                const char* tag) {
    EXPECT_EQ(fast.data(), plain.data()) << what << ' ' << key << " in " << tag;
    EXPECT_EQ(fast.size(), plain.size()) << what << ' ' << key << " in " << tag;
}

TEST(LanguageWords, AnswerWhatTheLanguageChainAnswers) {
    tCatalog catalog;
    std::string error;
    ASSERT_EQ(catalog.loadText(kChained, "chained.json", error), 0) << error;
    const std::int32_t keys[] = {INT32_MIN, -8,         -7,         -1,       0,    1,    2,
                                 9,         42,         43,         83,       84,   501,  502,
                                 503,       601,        602,        1001,     1002, 1003, 4096,
                                 4097,      1500000000, 2000000000, INT32_MAX};
    for (const char* tag : {"en", "de", "de-AT", "de-AT-x", "fr", ""}) {
        const tLanguage language = catalog.language(tag);
        const tLanguageWords words(language);
        for (const std::int32_t key : keys) {
            expectSame(words.usageLabel(key), usageLabelOf(language, key), "usage", key, tag);
            expectSame(words.attributeName(key), attributeNameOf(language, key), "attribute", key,
                       tag);
            for (const std::int32_t attribute : {9, 501, 502}) {
                expectSame(words.valueName(attribute, key), valueNameOf(language, attribute, key),
                           "value", key, tag);
            }
        }
    }
    // A language of no catalogue has no words.
    const tLanguage none;
    const tLanguageWords words(none);
    EXPECT_TRUE(words.usageLabel(43).empty());
    EXPECT_TRUE(words.attributeName(501).empty());
    EXPECT_TRUE(words.valueName(502, 601).empty());
}

} // namespace
