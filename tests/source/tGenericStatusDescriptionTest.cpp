// The generic description's setters: every row of the setter table with its control elements
// and values, the stored form of text, interleaving, and every failure path of every setter
// (allocation failures driven through KEEL, argument containers that already failed, a
// description that is already failed or holds a warning), with the failure records that
// survive clear().
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "_statusRules.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxenTestSupport/descriptionTestSupport.h"
#include "keel/keelTesting.h"

namespace nBRAXEN100 {

// Checks that the setters append exactly the expected control elements and values, and that they
// fail in the expected way. A table pairs setter calls with the content they must leave;
// parameterized tests run its rows on empty, prefixed, warned, failed and allocation-starved
// descriptions, and expectContent compares all six vectors each time. Rows that carry a second
// call with a failed container also feed a suite of their own. The tests after the table cover
// what one row cannot show: failure records that outlast clear(), the order of values in a shared
// vector and the stored form of text.
void PrintTo(const _tUsageAndDataType& element, std::ostream* out) {
    *out << "{" << element.usageType << ", " << element.dataType << ", " << element.count << "}";
}

namespace {

using namespace nTESTSUPPORT;
using nVELKAN100::tGUID;
using tDescription = tProbe<tGenericStatusDescription>;

// The rows expect this usage back unchanged; it differs from kPrefixUsage so that a row's element
// cannot be mistaken for the prefix element.
constexpr auto kU = static_cast<tUsageType>(1000);
constexpr auto kPrefixUsage = static_cast<tUsageType>(7);
// Attribute ids are stored in the i32 vector, so this number turns up among the expected i32
// values of the attribute rows.
constexpr std::int32_t kID = 1250;

// Goes through makeGUID, as expectContent does, so a seed is enough to name an expected GUID.
nSTL::vector<tGUID> guids(std::initializer_list<std::uint8_t> seeds) {
    nSTL::vector<tGUID> result;
    for (const std::uint8_t seed : seeds) {
        result.push_back(tGUID(makeGUID(seed)));
    }
    return result;
}

// What a description holds, in plain standard containers.
struct tContent {
    // Each element is {usage, data type, count}, and the data type tells which vector holds the
    // values: 0, 7, 8 and 9 use i32, 1 uses u32, 6 uses u64, 3 the GUIDs, 4 the strings, and -1
    // has no value. Type 9 also stores an id in front that the count leaves out: {kU, 9, 3} goes
    // with {kID, 4, -5, 6}.
    std::vector<_tUsageAndDataType> elements = {};
    // The rows fill this struct by position, so reordering the members would move expected values
    // to another vector. Trailing members that a row leaves out stay empty, and are then checked
    // to be empty.
    std::vector<std::int32_t> i32 = {};
    std::vector<std::uint32_t> u32 = {};
    std::vector<std::uint64_t> u64 = {};
    // One seed per expected GUID, in order; expectContent rebuilds the GUID from it.
    std::vector<std::uint8_t> guidSeeds = {};
    std::vector<std::u16string> strings = {};
};

// Compares every vector, including those the caller left empty, so a value that lands in the wrong
// vector fails as surely as a missing one.
void expectContent(const tGenericStatusDescription& d, const tContent& expected) {
    const auto& elements = d.getUsageAndDataTypeVector();
    // Copying into std::vector lets one comparison cover both size and elements, and a mismatch is
    // printed through the PrintTo above.
    EXPECT_EQ(std::vector<_tUsageAndDataType>(elements.begin(), elements.end()), expected.elements);
    const auto& i32 = d.getI32Vector();
    EXPECT_EQ(std::vector<std::int32_t>(i32.begin(), i32.end()), expected.i32);
    const auto& u32 = d.getU32Vector();
    EXPECT_EQ(std::vector<std::uint32_t>(u32.begin(), u32.end()), expected.u32);
    const auto& u64 = d.getU64Vector();
    EXPECT_EQ(std::vector<std::uint64_t>(u64.begin(), u64.end()), expected.u64);
    // This check is fatal because the loop below indexes the description's GUIDs by the expected
    // count. It leaves only this helper, so the calling test goes on.
    ASSERT_EQ(d.getGUIDVector().size(), expected.guidSeeds.size());
    for (std::size_t i = 0; i < expected.guidSeeds.size(); ++i) {
        const _GUID want = makeGUID(expected.guidSeeds[i]);
        // Compares the raw bytes of the whole structure, so no comparison operator of the GUID
        // class is involved.
        EXPECT_EQ(std::memcmp(&d.getGUIDVector()[i].getValue(), &want, sizeof want), 0) << i;
    }
    std::vector<std::u16string> strings;
    for (const nSTL::wstring& text : d.getWideStringVector()) {
        strings.emplace_back(text.view());
    }
    EXPECT_EQ(strings, expected.strings);
}

struct tSetterRow {
    const char* name;
    // A std::function rather than a function pointer, because many of the lambdas capture their
    // argument.
    std::function<void(tGenericStatusDescription&)> call;
    // What the call leaves on an empty description; afterPrefix derives the expectation for a
    // description that already holds something.
    tContent content;
    // The argument is a container whose own failure record the setter checks first.
    std::function<void(tGenericStatusDescription&)> callWithFailedArgument = nullptr;
    // Test lists name a row by its name, not by its bytes.
    friend void PrintTo(const tSetterRow& row, std::ostream* out) { *out << row.name; }
};

// Takes the container by value, so the record is set on a copy and the row's own argument stays
// usable for the plain call. The tests rely on the record travelling with the returned object.
template <class tContainer> tContainer failed(tContainer container) {
    withFailureRecord(container);
    return container;
}

// Every setter, with exactly what it appends (the setter table, row by row).
std::vector<tSetterRow> setterRows() {
    using D = tGenericStatusDescription;
    // The rows capture these locals by value, so each lambda owns its copy after this function has
    // returned. The -5 shows that the sign is kept.
    const nSTL::vector<std::int32_t> i32s{4, -5, 6};
    const nSTL::vector<std::uint32_t> u32s{0xFFFFFFFFu, 2};
    // The low 32 bits of the first value are all zero, so cutting it to 32 bits would leave 0. The
    // scalar row's 0x123456789 would shrink to 0x23456789.
    const nSTL::vector<std::uint64_t> u64s{0x8000000000000000ull, 3};
    const nSTL::vector<tGUID> twoGUIDs = guids({1, 2});
    // A tab or a line feed is stored as one space while a carriage return stays, so the first text
    // becomes "first line second" and the second is stored as given.
    const nSTL::vector<nSTL::wstring> wides{nSTL::wstring(u"first\tline\nsecond"),
                                            nSTL::wstring(u"carriage\rreturn")};
    // Bytes widen with their sign: 0xE9 is -23 as a signed byte and becomes 0xFFE9, and the line
    // feed after it becomes a space.
    const nSTL::vector<nSTL::string> narrows{nSTL::string("one\ttwo"), nSTL::string("\xE9\n")};
    const nSTL::wstring text(u"tab\there\nfeed\rkept");
    const nSTL::string narrow("narrow\ttext");
    // Each row reads {name, call, {elements, i32, u32, u64, GUID seeds, strings}, failed call},
    // with {} for an empty vector in between. An attribute with its value gives two elements. A
    // u32 value 17 leaves {kID} in i32 and {17} in u32, but an i32 value is stored as type 9,
    // which brings its own id, so the id appears twice: {kID, kID, -1}.
    return {
        {"set(usage)", [](D& d) { d.set(kU); }, {{{kU, -1, 0}}}},
        {"set(usage, i32)", [](D& d) { d.set(kU, std::int32_t{-5}); }, {{{kU, 0, 1}}, {-5}}},
        {"set(usage, i32 vector)",
         [=](D& d) { d.set(kU, i32s); },
         {{{kU, 0, 3}}, {4, -5, 6}},
         [=](D& d) { d.set(kU, failed(i32s)); }},
        {"set(usage, empty i32 vector)",
         [](D& d) { d.set(kU, nSTL::vector<std::int32_t>()); },
         {{{kU, 0, 0}}}},
        {"set(usage, u32)", [](D& d) { d.set(kU, std::uint32_t{7}); }, {{{kU, 1, 1}}, {}, {7}}},
        {"set(usage, u32 vector)",
         [=](D& d) { d.set(kU, u32s); },
         {{{kU, 1, 2}}, {}, {0xFFFFFFFFu, 2}},
         [=](D& d) { d.set(kU, failed(u32s)); }},
        {"set(usage, empty u32 vector)",
         [](D& d) { d.set(kU, nSTL::vector<std::uint32_t>()); },
         {{{kU, 1, 0}}}},
        {"set(usage, u64)",
         [](D& d) { d.set(kU, std::uint64_t{0x123456789ull}); },
         {{{kU, 6, 1}}, {}, {}, {0x123456789ull}}},
        {"set(usage, u64 vector)",
         [=](D& d) { d.set(kU, u64s); },
         {{{kU, 6, 2}}, {}, {}, {0x8000000000000000ull, 3}},
         [=](D& d) { d.set(kU, failed(u64s)); }},
        {"set(usage, empty u64 vector)",
         [](D& d) { d.set(kU, nSTL::vector<std::uint64_t>()); },
         {{{kU, 6, 0}}}},
        {"set(usage, GUID)",
         [](D& d) { d.set(kU, tGUID(makeGUID(3))); },
         {{{kU, 3, 1}}, {}, {}, {}, {3}}},
        {"set(usage, GUID vector)",
         [=](D& d) { d.set(kU, twoGUIDs); },
         {{{kU, 3, 2}}, {}, {}, {}, {1, 2}},
         [=](D& d) { d.set(kU, failed(twoGUIDs)); }},
        {"set(usage, empty GUID vector)",
         [](D& d) { d.set(kU, nSTL::vector<tGUID>()); },
         {{{kU, 3, 0}}}},
        {"set(usage, wide string)",
         [=](D& d) { d.set(kU, text); },
         {{{kU, 4, 1}}, {}, {}, {}, {}, {u"tab here feed\rkept"}},
         [=](D& d) { d.set(kU, failed(text)); }},
        {"set(usage, wide string vector)",
         [=](D& d) { d.set(kU, wides); },
         {{{kU, 4, 2}}, {}, {}, {}, {}, {u"first line second", u"carriage\rreturn"}},
         [=](D& d) { d.set(kU, failed(wides)); }},
        {"set(usage, empty wide string vector)",
         [](D& d) { d.set(kU, nSTL::vector<nSTL::wstring>()); },
         {{{kU, 4, 0}}}},
        {"set(usage, narrow string)",
         [=](D& d) { d.set(kU, narrow); },
         {{{kU, 4, 1}}, {}, {}, {}, {}, {u"narrow text"}},
         [=](D& d) { d.set(kU, failed(narrow)); }},
        {"set(usage, narrow string vector)",
         [=](D& d) { d.set(kU, narrows); },
         {{{kU, 4, 2}}, {}, {}, {}, {}, {u"one two", u"\uFFE9 "}},
         [=](D& d) { d.set(kU, failed(narrows)); }},
        {"set(usage, empty narrow string vector)",
         [](D& d) { d.set(kU, nSTL::vector<nSTL::string>()); },
         {{{kU, 4, 0}}}},
        {"setWithAttributeID(usage, id)",
         [](D& d) { d.setWithAttributeID(kU, kID); },
         {{{kU, 7, 1}}, {kID}}},
        {"setWithAttributeID(usage, ids)",
         [=](D& d) { d.setWithAttributeID(kU, i32s); },
         {{{kU, 7, 3}}, {4, -5, 6}},
         [=](D& d) { d.setWithAttributeID(kU, failed(i32s)); }},
        {"setWithEnumAttrValue(usage, id, v)",
         [](D& d) { d.setWithEnumAttrValue(kU, kID, 9); },
         {{{kU, 9, 1}}, {kID, 9}}},
        {"setWithEnumAttrValue(usage, id, values)",
         [=](D& d) { d.setWithEnumAttrValue(kU, kID, i32s); },
         {{{kU, 9, 3}}, {kID, 4, -5, 6}},
         [=](D& d) { d.setWithEnumAttrValue(kU, kID, failed(i32s)); }},
        {"setWithEnumAttrValue(usage, id, empty)",
         [](D& d) { d.setWithEnumAttrValue(kU, kID, nSTL::vector<std::int32_t>()); },
         {{{kU, 9, 0}}, {kID}}},
        {"setAttributeAndCorrespondingValue(id, i32)",
         [](D& d) { d.setAttributeAndCorrespondingValue(kID, std::int32_t{-1}); },
         {{{kUsageTypeAttributeName, 8, 1}, {kUsageTypeCorrespondingValue, 9, 1}}, {kID, kID, -1}}},
        {"setAttributeAndCorrespondingValue(id, i32 vector)",
         [=](D& d) { d.setAttributeAndCorrespondingValue(kID, i32s); },
         {{{kUsageTypeAttributeName, 8, 1}, {kUsageTypeCorrespondingValue, 9, 3}},
          {kID, kID, 4, -5, 6}},
         [=](D& d) { d.setAttributeAndCorrespondingValue(kID, failed(i32s)); }},
        {"setAttributeAndCorrespondingValue(id, u32)",
         [](D& d) { d.setAttributeAndCorrespondingValue(kID, std::uint32_t{17}); },
         {{{kUsageTypeAttributeName, 8, 1}, {kUsageTypeCorrespondingValue, 1, 1}}, {kID}, {17}}},
        {"setAttributeAndCorrespondingValue(id, u32 vector)",
         [=](D& d) { d.setAttributeAndCorrespondingValue(kID, u32s); },
         {{{kUsageTypeAttributeName, 8, 1}, {kUsageTypeCorrespondingValue, 1, 2}},
          {kID},
          {0xFFFFFFFFu, 2}},
         [=](D& d) { d.setAttributeAndCorrespondingValue(kID, failed(u32s)); }},
        {"setAttributeAndCorrespondingValue(id, empty u32 vector)",
         [](D& d) { d.setAttributeAndCorrespondingValue(kID, nSTL::vector<std::uint32_t>()); },
         {{{kUsageTypeAttributeName, 8, 1}, {kUsageTypeCorrespondingValue, 1, 0}}, {kID}}},
        {"setAttributeAndCorrespondingValue(id, u64)",
         [](D& d) { d.setAttributeAndCorrespondingValue(kID, std::uint64_t{1} << 40); },
         {{{kUsageTypeAttributeName, 8, 1}, {kUsageTypeCorrespondingValue, 6, 1}},
          {kID},
          {},
          {std::uint64_t{1} << 40}}},
        {"setAttributeAndCorrespondingValue(id, u64 vector)",
         [=](D& d) { d.setAttributeAndCorrespondingValue(kID, u64s); },
         {{{kUsageTypeAttributeName, 8, 1}, {kUsageTypeCorrespondingValue, 6, 2}},
          {kID},
          {},
          {0x8000000000000000ull, 3}},
         [=](D& d) { d.setAttributeAndCorrespondingValue(kID, failed(u64s)); }},
        {"setAttributeAndCorrespondingValue(id, wide string)",
         [=](D& d) { d.setAttributeAndCorrespondingValue(kID, text); },
         {{{kUsageTypeAttributeName, 8, 1}, {kUsageTypeCorrespondingValue, 4, 1}},
          {kID},
          {},
          {},
          {},
          {u"tab here feed\rkept"}},
         [=](D& d) { d.setAttributeAndCorrespondingValue(kID, failed(text)); }},
        {"setAttributeAndCorrespondingValue(id, wide string vector)",
         [=](D& d) { d.setAttributeAndCorrespondingValue(kID, wides); },
         {{{kUsageTypeAttributeName, 8, 1}, {kUsageTypeCorrespondingValue, 4, 2}},
          {kID},
          {},
          {},
          {},
          {u"first line second", u"carriage\rreturn"}},
         [=](D& d) { d.setAttributeAndCorrespondingValue(kID, failed(wides)); }},
        {"set(43 as a caller's usage, i32)",
         [](D& d) { d.set(kUsageTypeAttributeName, std::int32_t{2}); },
         {{{kUsageTypeAttributeName, 0, 1}}, {2}}},
        {"set(83 as a caller's usage)",
         [](D& d) { d.set(kUsageTypeCorrespondingValue); },
         {{{kUsageTypeCorrespondingValue, -1, 0}}}},
    };
}

// The content after a prefix {kPrefixUsage, 0, 1} with the value 1 and then the row.
tContent afterPrefix(const tContent& row) {
    tContent content = row;
    // The prefix is set first, so its element and its value go in front. For set(usage, i32) the
    // elements become {kPrefixUsage, 0, 1}, {kU, 0, 1} and the i32 values become 1, -5; the other
    // vectors stay as the row has them.
    content.elements.insert(content.elements.begin(), {kPrefixUsage, 0, 1});
    content.i32.insert(content.i32.begin(), 1);
    return content;
}

// The expected content wherever a setter must add nothing: one element and the single i32 value 1.
const tContent kPrefixOnly = afterPrefix({});

void addPrefix(tGenericStatusDescription& d) {
    // Must match what afterPrefix inserts; change the two together.
    d.set(kPrefixUsage, std::int32_t{1});
}

class SetterTableTest : public ::testing::TestWithParam<tSetterRow> {};

// GoogleTest allows only letters, digits and underscores in these names, and the row names hold
// spaces and brackets. The index is used instead, and SCOPED_TRACE shows the readable name on a
// failure.
INSTANTIATE_TEST_SUITE_P(EverySetter, SetterTableTest, ::testing::ValuesIn(setterRows()),
                         [](const auto& info) { return "row" + std::to_string(info.index); });

// The second half repeats the call on a description that already has content, which tells
// appending from replacing.
TEST_P(SetterTableTest, AppendsExactlyItsControlElementsAndValues) {
    const tSetterRow& row = GetParam();
    SCOPED_TRACE(row.name);
    tDescription d;
    row.call(d);
    EXPECT_EQ(d.code(), 0);
    EXPECT_EQ(d.isValid(), 1u);
    expectContent(d, row.content);

    tDescription appended;
    addPrefix(appended);
    row.call(appended);
    expectContent(appended, afterPrefix(row.content));
}

TEST_P(SetterTableTest, WorksAsInSuccessWhileTheDescriptionHoldsAWarning) {
    const tSetterRow& row = GetParam();
    SCOPED_TRACE(row.name);
    tDescription d;
    // A positive code is a warning: the description stays valid, the setter works as usual, and
    // the code must still be 17 afterwards.
    d.raise(17);
    row.call(d);
    EXPECT_EQ(d.code(), 17);
    EXPECT_EQ(d.isValid(), 1u);
    expectContent(d, row.content);
}

TEST_P(SetterTableTest, DoesNothingOnceTheDescriptionIsFailed) {
    const tSetterRow& row = GetParam();
    SCOPED_TRACE(row.name);
    tDescription d;
    addPrefix(d);
    // A negative code is an error. The prefix has to be added before it, since a failed
    // description takes no more values.
    d.raise(-4);
    // The count covers the whole lambda, arguments included. The filled containers are captured
    // beforehand and the ones built inside are empty, so a row that builds an allocating argument
    // in its lambda would upset this check.
    const std::uint64_t calls = keelAllocationCalls();
    row.call(d);
    EXPECT_EQ(keelAllocationCalls(), calls);
    EXPECT_EQ(d.code(), -4);
    // Errors raised by the setters carry the component "braxenu", so "test" shows that the record
    // set by raise() was not overwritten.
    EXPECT_STREQ(d.internalStatus().getComponent(), "test");
    EXPECT_EQ(d.isValid(), 0u);
    expectContent(d, kPrefixOnly);
}

// The rows whose argument is a container.
std::vector<tSetterRow> rowsTakingContainers() {
    std::vector<tSetterRow> rows;
    for (const tSetterRow& row : setterRows()) {
        // An empty std::function converts to false, which drops the scalar rows and those with
        // empty containers. A new container row joins this suite only if it gives the fourth
        // member.
        if (row.callWithFailedArgument) {
            rows.push_back(row);
        }
    }
    return rows;
}

class FailedArgumentTest : public ::testing::TestWithParam<tSetterRow> {};

// The index counts within the filtered list, so row0 here is set(usage, i32 vector), which is row2
// in the suite above.
INSTANTIATE_TEST_SUITE_P(EverySetterTakingAContainer, FailedArgumentTest,
                         ::testing::ValuesIn(rowsTakingContainers()),
                         [](const auto& info) { return "row" + std::to_string(info.index); });

TEST_P(FailedArgumentTest, FailsTheDescriptionAndAddsNothing) {
    const tSetterRow& row = GetParam();
    SCOPED_TRACE(row.name);
    tDescription d;
    addPrefix(d);
    // Starts from a warning to show that the argument's failure replaces it.
    d.raise(3);
    // The failed argument still holds its values, so unchanged content means that its record is
    // checked before the first append, control elements included.
    row.callWithFailedArgument(d);
    EXPECT_EQ(d.code(), kStatusOutOfMemory);
    EXPECT_STREQ(d.internalStatus().getComponent(), "braxenu");
    EXPECT_EQ(d.isValid(), 0u);
    expectContent(d, kPrefixOnly);
    // Every later setter leaves it unchanged.
    row.call(d);
    d.set(kU, std::int32_t{5});
    expectContent(d, kPrefixOnly);
    EXPECT_EQ(d.isValid(), 0u);
}

// clear() does not reset the vectors' failure records, so this tells whether a repeated call must
// fail once more.
bool anyVectorFailed(const tGenericStatusDescription& d) {
    return d.getUsageAndDataTypeVector().failed() || d.getI32Vector().failed() ||
           d.getU32Vector().failed() || d.getU64Vector().failed() || d.getGUIDVector().failed() ||
           d.getWideStringVector().failed();
}

// Fails each allocation of the setter in turn: the description becomes failed with
// kStatusOutOfMemory raised by the library, what was there before survives, later setters do
// nothing, clear() makes it valid, a vector that failed raises again at its next append, and
// nothing leaks.
TEST_P(SetterTableTest, EveryAllocationFailureFailsTheDescription) {
    const tSetterRow& row = GetParam();
    SCOPED_TRACE(row.name);
    // The number n picks which allocation of the setter fails. A run in which nothing is injected
    // lies beyond the setter's last allocation, and must then leave the complete content.
    const std::uint64_t fired = keelSweepAllocationFailures([&](std::uint64_t n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        // Created outside the inner block, so that the description has been destroyed by the time
        // the leak counts are read.
        tKeelLeakCheck leaks;
        {
            tDescription d;
            // Done before the injection starts, so n counts the allocations of the row's call
            // alone.
            addPrefix(d);
            const std::uint64_t before = keelInjectedFailures();
            keelRunFailingAt(n, [&] { row.call(d); });
            if (keelInjectedFailures() == before) {
                expectContent(d, afterPrefix(row.content));
                return;
            }
            EXPECT_EQ(d.code(), kStatusOutOfMemory);
            EXPECT_STREQ(d.internalStatus().getComponent(), "braxenu");
            EXPECT_NE(d.internalStatus().getLine(), 0u);
            EXPECT_EQ(d.isValid(), 0u);
            // Only a lower bound, because a setter makes several appends and an early one may have
            // succeeded before a later one failed. The check is fatal since the next line reads
            // element 0.
            ASSERT_GE(d.getUsageAndDataTypeVector().size(), 1u);
            EXPECT_EQ(d.getUsageAndDataTypeVector()[0], (_tUsageAndDataType{kPrefixUsage, 0, 1}));
            ASSERT_GE(d.getI32Vector().size(), 1u);
            EXPECT_EQ(d.getI32Vector()[0], 1);

            // Taken after the failure, so that anything the two calls below might add would show.
            const std::size_t elements = d.getUsageAndDataTypeVector().size();
            d.set(kU, std::int32_t{5});
            row.call(d);
            EXPECT_EQ(d.getUsageAndDataTypeVector().size(), elements);

            d.clear();
            EXPECT_EQ(d.isValid(), 1u);
            EXPECT_EQ(d.code(), 0);
            EXPECT_TRUE(d.getUsageAndDataTypeVector().empty());
            // The same call now succeeds in every append, but a vector whose failure record
            // was set raises again.
            row.call(d);
            // The repeated call touches the vector that failed before, so a kept record fails the
            // description again. If the failure hit something other than the six vectors, no
            // record is left and the call must succeed.
            EXPECT_EQ(d.isValid(), anyVectorFailed(d) ? 0u : 1u);
            if (d.isValid() == 1u) {
                // Without the prefix, which clear() removed.
                expectContent(d, row.content);
            } else {
                EXPECT_EQ(d.code(), kStatusOutOfMemory);
            }
        }
        EXPECT_EQ(leaks.leakedAllocations(), 0);
        EXPECT_EQ(leaks.leakedBytes(), 0);
    });
    // Guards against a sweep in which no failure was ever injected and nothing was tested.
    EXPECT_GE(fired, 1u);
}

TEST(SetterFailureTest, AnAllocationFailureReplacesAWarning) {
    tDescription d;
    d.raise(12);
    // On an empty description the first allocation is the one for the control elements.
    keelRunFailingAt(1, [&] { d.set(kU, std::int32_t{1}); });
    EXPECT_EQ(d.code(), kStatusOutOfMemory);
    EXPECT_STREQ(d.internalStatus().getComponent(), "braxenu");
}

TEST(SetterFailureTest, AFailedRecordRaisesAgainAfterClearEvenWhenTheAppendSucceeds) {
    tDescription d;
    d.set(kU, std::uint64_t{1});
    // The second set grows the control elements (allocation 1), then _u64Vector, which fails.
    keelRunFailingAt(2, [&] { d.set(kU, std::uint64_t{2}); });
    // These three checks make sure that the failure hit _u64Vector and nothing else; the rest of
    // the test depends on it.
    ASSERT_EQ(d.code(), kStatusOutOfMemory);
    ASSERT_TRUE(d.getU64Vector().failed());
    ASSERT_FALSE(d.getUsageAndDataTypeVector().failed());
    d.clear();
    EXPECT_EQ(d.isValid(), 1u);
    // A setter that does not touch _u64Vector keeps it valid...
    d.set(kU, std::uint32_t{3});
    EXPECT_EQ(d.isValid(), 1u);
    // ...one that appends to it succeeds in appending, and still fails the description.
    d.set(kU, std::uint64_t{4});
    // Only the 4 is there: clear() removed the 1, and the 2 was never stored.
    EXPECT_EQ(d.getU64Vector().size(), 1u);
    EXPECT_EQ(d.code(), kStatusOutOfMemory);
}

// A scalar setter with room in both vectors still raises for a failure record of either.
TEST(SetterFailureTest, AFailedRecordOfEitherVectorRaisesWhenBothHaveRoom) {
    // The second set grows the control elements (allocation 1), then _i32Vector (2).
    for (const std::uint64_t failing : {1u, 2u}) {
        SCOPED_TRACE(failing == 1 ? "control elements" : "values");
        tDescription d;
        d.set(kU, std::int32_t{1});
        keelRunFailingAt(failing, [&] { d.set(kU, std::int32_t{2}); });
        ASSERT_EQ(d.code(), kStatusOutOfMemory);
        d.clear();
        // With room in both vectors the last set needs no new memory, so its error can come only
        // from the record left by the earlier failure.
        ASSERT_TRUE(d.getUsageAndDataTypeVector().hasRoomFor(1));
        ASSERT_TRUE(d.getI32Vector().hasRoomFor(1));
        d.set(kU, std::int32_t{3});
        EXPECT_EQ(d.code(), kStatusOutOfMemory);
        // Both appends took place although the description is failed again, so a caller cannot
        // conclude from the error that nothing was added.
        EXPECT_EQ(d.getI32Vector().size(), 1u);
        EXPECT_EQ(d.getUsageAndDataTypeVector().size(), 1u);
    }
}

TEST(SetterFailureTest, TheFirstErrorKeepsItsLocation) {
    tDescription d;
    keelRunFailingAt(1, [&] { d.set(kU, std::int32_t{1}); });
    ASSERT_EQ(d.code(), kStatusOutOfMemory);
    const std::string file = d.internalStatus().getFile();
    const std::uint32_t line = d.internalStatus().getLine();
    EXPECT_NE(file.find("tGenericStatusDescription"), std::string::npos);
    // Uses another overload with its own reason to fail; an unchanged file and line show that the
    // first error's record stays.
    d.set(kU, withFailureRecord(nSTL::vector<std::uint32_t>{1}));
    EXPECT_EQ(d.internalStatus().getFile(), file);
    EXPECT_EQ(d.internalStatus().getLine(), line);
}

// --- interleaving and stored form --------------------------------------------------------------

TEST(SetterOrderTest, CallsInterleaveInTheSharedI32Vector) {
    tDescription d;
    const auto u1 = static_cast<tUsageType>(1), u2 = static_cast<tUsageType>(2),
               u3 = static_cast<tUsageType>(3);
    d.set(u1, std::int32_t{5});
    d.setWithAttributeID(u2, 7);
    d.set(u3, std::int32_t{9});
    // The attribute id 7 sits between the plain values 5 and 9, since types 0 and 7 share the i32
    // vector. Only the order of the elements tells a reader which value belongs to which.
    expectContent(d, {{{u1, 0, 1}, {u2, 7, 1}, {u3, 0, 1}}, {5, 7, 9}});

    d.setAttributeAndCorrespondingValue(11, std::uint32_t{12});
    d.setWithEnumAttrValue(u1, 13, nSTL::vector<std::int32_t>{14, 15});
    d.setAttributeAndCorrespondingValue(16, std::int32_t{17});
    // The three calls add 11, then 13, 14, 15, then 16, 16, 17 to i32, while 12 goes to u32. The
    // element {u1, 9, 2} covers three entries, the id 13 and its two values.
    expectContent(d, {{{u1, 0, 1},
                       {u2, 7, 1},
                       {u3, 0, 1},
                       {kUsageTypeAttributeName, 8, 1},
                       {kUsageTypeCorrespondingValue, 1, 1},
                       {u1, 9, 2},
                       {kUsageTypeAttributeName, 8, 1},
                       {kUsageTypeCorrespondingValue, 9, 1}},
                      {5, 7, 9, 11, 13, 14, 15, 16, 16, 17},
                      {12}});
}

TEST(SetterOrderTest, TextIsStoredWithTabsAndLineFeedsAsSpacesAndTheArgumentIsUntouched) {
    // Only tab and line feed are replaced; the vertical tab, form feed and line separator stay.
    // The last case gives its length of 5 explicitly, because a view built from the literal alone
    // would end at the embedded nul and never reach the tab.
    struct {
        std::u16string_view given, stored;
    } const cases[] = {
        {u"", u""},
        {u"\t\n\r", u"  \r"},
        {u"a\tb\nc\rd", u"a b c\rd"},
        {u"\v\f\u2028 kept", u"\v\f\u2028 kept"},
        {std::u16string_view(u"nul\0\t", 5), std::u16string_view(u"nul\0 ", 5)},
    };
    for (const auto& c : cases) {
        tDescription d;
        const nSTL::wstring argument(c.given);
        d.set(kU, argument);
        d.setAttributeAndCorrespondingValue(kID, argument);
        const nSTL::vector<nSTL::wstring> arguments{argument, argument};
        d.set(kU, arguments);
        EXPECT_EQ(argument.view(), c.given);
        EXPECT_EQ(arguments[1].view(), c.given);
        // One string from each of the two single-text calls and two from the vector, so all three
        // ways in are checked for the same stored form.
        ASSERT_EQ(d.getWideStringVector().size(), 4u);
        for (const nSTL::wstring& stored : d.getWideStringVector()) {
            EXPECT_EQ(stored.view(), c.stored);
        }
    }
}

TEST(SetterOrderTest, NarrowBytesWidenOneToOne) {
    tDescription d;
    // Bytes up to 0x7F keep their value and higher ones are sign-extended: 0x80 is -128 and
    // becomes 0xFF80, 0xFF is -1 and becomes 0xFFFF. The tab is replaced by a space as in wide
    // text.
    d.set(kU, nSTL::string("A\xE9\x7F\x80\xFF\t"));
    ASSERT_EQ(d.getWideStringVector().size(), 1u);
    EXPECT_EQ(d.getWideStringVector()[0].view(),
              std::u16string_view(u"A\uFFE9\u007F\uFF80\uFFFF "));
}

TEST(SetterOrderTest, GettersAreTheMembersThemselves) {
    tDescription d;
    // Both references are taken before the set, so seeing the new sizes through them shows that
    // the getters return no copies.
    const auto& elements = d.getUsageAndDataTypeVector();
    const auto& strings = d.getWideStringVector();
    d.set(kU, nSTL::wstring(u"x"));
    EXPECT_EQ(elements.size(), 1u);
    EXPECT_EQ(strings.size(), 1u);
    EXPECT_EQ(&elements, &d.getUsageAndDataTypeVector());
}

} // namespace
} // namespace nBRAXEN100
