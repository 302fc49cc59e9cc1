// The walk over control elements: every element with its typed values, one bounded read
// position per vector, and elements that do not match their values reported as such.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "braxen/format/walker.h"
#include "formatTestSupport.h"

namespace {

using namespace nBRAXEN100;
using namespace nBRAXENFORMAT100;
using nFORMATTEST::readForged;
using nFORMATTEST::tForged;

// What a visit says, without its values.
struct tStep {
    tVisitKind kind;
    std::size_t index;
    tVectorId vector;
    // Where the visit's entries begin in its vector, which is the sum of what earlier visits took
    // from that same vector.
    std::size_t from;
    // 64 bits wide, because data type 9 wants one entry more than its count, and a count of
    // 0xFFFFFFFF gives 0x100000000.
    std::uint64_t wanted;
    // Equal to wanted for a complete element and smaller for a short one.
    std::size_t taken;

    friend bool operator==(const tStep&, const tStep&) = default;
};

// GoogleTest prints the steps of a failed comparison through this operator. The enums are cast to
// int to give the stream something it can print.
std::ostream& operator<<(std::ostream& out, const tStep& s) {
    return out << "{kind " << int(s.kind) << ", index " << s.index << ", vector " << int(s.vector)
               << ", from " << s.from << ", wanted " << s.wanted << ", taken " << s.taken << "}";
}

// Walks to the end and leaves the walker there. The caller's walker is taken by reference so that
// matched() and position() can be asked about the finished walk.
std::vector<tStep> stepsOf(tWalker& walker) {
    std::vector<tStep> steps;
    tVisit visit;
    while (walker.next(visit)) {
        steps.push_back(
            {visit.kind, visit.index, visit.vector, visit.from, visit.wanted, visit.taken});
    }
    return steps;
}

constexpr auto kElement = tVisitKind::kElement;
constexpr auto kShort = tVisitKind::kShortElement;
constexpr auto kUnknown = tVisitKind::kUnknownDataType;
constexpr auto kLeftover = tVisitKind::kLeftover;
// The index that leftover visits carry, as they belong to no element. It is not tVectorId::kNone,
// which marks a visit without a vector.
constexpr std::size_t kNone = tVisit::kNoElement;

TEST(Walker, TheExampleDescriptionTakesEveryValueOnce) {
    tGenericStatusDescription description;
    nROUNDTRIP::describeSampleRateOutOfRange(description);
    tWalker walker(description);
    // The position advances separately in each vector. The kI32 rows start at 0, 1, 2 and 4
    // because the elements before them took 1, 1 and 2 entries. Data type 9 takes the attribute's
    // ID as well as its values, so a count of 1 takes two entries and a count of 2 takes three.
    const std::vector<tStep> expected = {
        {kElement, 0, tVectorId::kI32, 0, 1, 1},        // {43, 8, 1} 501
        {kElement, 1, tVectorId::kU32, 0, 1, 1},        // {83, 1, 1} 2500000
        {kElement, 2, tVectorId::kU32, 1, 1, 1},        // minimum
        {kElement, 3, tVectorId::kU32, 2, 1, 1},        // maximum
        {kElement, 4, tVectorId::kWideString, 0, 1, 1}, // channel
        {kElement, 5, tVectorId::kWideString, 1, 1, 1}, // device
        {kElement, 6, tVectorId::kI32, 1, 1, 1},        // {43, 8, 1} 502
        {kElement, 7, tVectorId::kI32, 2, 2, 2},        // {83, 9, 1} 502, 601
        {kElement, 8, tVectorId::kI32, 4, 3, 3},        // {1006, 9, 2} 502, 602, 601
        {kElement, 9, tVectorId::kWideString, 2, 1, 1}, // suggestion
    };
    EXPECT_EQ(stepsOf(walker), expected);
    EXPECT_TRUE(walker.matched());
    for (const tVectorId id : {tVectorId::kI32, tVectorId::kU32, tVectorId::kU64, tVectorId::kF64,
                               tVectorId::kGUID, tVectorId::kWideString}) {
        // Vectors that no element uses are checked too; there both sides are 0.
        EXPECT_EQ(walker.position(id), walker.size(id));
    }
}

TEST(Walker, ViewsAreTheVectorsEntriesInPlace) {
    tGenericStatusDescription description;
    nROUNDTRIP::describeSampleRateOutOfRange(description);
    tWalker walker(description);
    tVisit visit;
    std::vector<tVisit> visits;
    while (walker.next(visit)) {
        // The visits are copied and read after the walk has ended. Their views point into the
        // description, so it has to outlive them.
        visits.push_back(visit);
    }
    // An assertion that ends the test, because the lines below index up to visits[8].
    ASSERT_EQ(visits.size(), 10u);
    EXPECT_TRUE(visits[0].hasAttribute());
    EXPECT_EQ(visits[0].attributeID(), nROUNDTRIP::kAttributeSampleRate);
    ASSERT_EQ(visits[1].u32().size(), 1u);
    // Equal addresses, not just equal values, show that the view is the vector's own storage and
    // no copy.
    EXPECT_EQ(visits[1].u32().data(), description.getU32Vector().data());
    EXPECT_EQ(visits[1].u32()[0], 2500000u);
    EXPECT_TRUE(visits[1].i32().empty()) << "only the visit's own vector has entries";
    EXPECT_EQ(visits[4].wideStrings()[0].view(), u"devA/ch0 devA/ch1");
    // Data type 9: the attribute's ID, then its values.
    EXPECT_EQ(visits[7].attributeID(), nROUNDTRIP::kAttributeInputMode);
    // For 502, 601 the first entry is the attribute's ID, so enumValues() begins at the second and
    // holds 601 alone.
    EXPECT_EQ(
        std::vector<std::int32_t>(visits[7].enumValues().begin(), visits[7].enumValues().end()),
        std::vector<std::int32_t>{nROUNDTRIP::kInputModeDifferential});
    EXPECT_EQ(
        std::vector<std::int32_t>(visits[8].enumValues().begin(), visits[8].enumValues().end()),
        (std::vector<std::int32_t>{nROUNDTRIP::kInputModeReferenced,
                                   nROUNDTRIP::kInputModeDifferential}));
    EXPECT_FALSE(visits[1].hasAttribute());
}

TEST(Walker, DoublesAreFoundThroughTheBaseClass) {
    tGenericStatusDescriptionWithF64 description;
    nROUNDTRIP::describeVoltageClipped(description);
    // From here on only the base type is visible, and the walk must still find the doubles held by
    // the derived object.
    const tGenericStatusDescription& base = description;
    const tDescriptionVectors vectors = vectorsOf(base);
    EXPECT_TRUE(vectors.hasF64);
    tWalker walker(base);
    const std::vector<tStep> expected = {
        {kElement, 0, tVectorId::kI32, 0, 1, 1},        {kElement, 1, tVectorId::kF64, 0, 1, 1},
        {kElement, 2, tVectorId::kF64, 1, 1, 1},        {kElement, 3, tVectorId::kF64, 2, 2, 2},
        {kElement, 4, tVectorId::kWideString, 0, 1, 1},
    };
    EXPECT_EQ(stepsOf(walker), expected);
    EXPECT_TRUE(walker.matched());
}

// Each case: the stream's fields, and the walk it must give. The walk goes on after a
// mismatch; no visit ever reaches past its vector.
TEST(Walker, ElementsThatRunPastTheirVectorsAreShortAndTheWalkGoesOn) {
    struct tCase {
        const char* name;
        tForged fields;
        std::vector<tStep> steps;
    };
    // Every element in the table has this one usage, so only the data type and the count decide
    // the steps.
    const auto usage = static_cast<tUsageType>(1002);
    // Fields not named stay empty. In the first case three values are wanted and one is held: the
    // visit takes that one, the position moves to 1, and the next element starts there and gets
    // none. Type 5 moves nothing, so the element after it still starts at 0. Leftovers come after
    // the last element, one visit for each vector with entries remaining. In 32 bits the wanted
    // 0x100000000 would wrap to 0 and the element would look complete.
    const tCase cases[] = {
        {"more wanted than held, then none left",
         {.u32 = {7}, .elements = {{usage, kDataTypeU32, 3}, {usage, kDataTypeU32, 1}}},
         {{kShort, 0, tVectorId::kU32, 0, 3, 1}, {kShort, 1, tVectorId::kU32, 1, 1, 0}}},
        {"an unknown data type moves no position",
         {.i32 = {1, 2}, .elements = {{usage, 5, 2}, {usage, kDataTypeI32, 2}}},
         {{kUnknown, 0, tVectorId::kNone, 0, 0, 0}, {kElement, 1, tVectorId::kI32, 0, 2, 2}}},
        {"values that no element took",
         {.i32 = {1}, .u64 = {5, 6}, .strings = {u"x"}, .elements = {{usage, kDataTypeU64, 1}}},
         {{kElement, 0, tVectorId::kU64, 0, 1, 1},
          {kLeftover, kNone, tVectorId::kI32, 0, 1, 1},
          {kLeftover, kNone, tVectorId::kU64, 1, 1, 1},
          {kLeftover, kNone, tVectorId::kWideString, 0, 1, 1}}},
        {"a count of 0xFFFFFFFF, and data type 9 with it",
         {.i32 = {502, 601},
          .elements = {{usage, kDataTypeEnumAttrValue, 0xFFFFFFFFu},
                       {usage, kDataTypeGUID, 0xFFFFFFFFu}}},
         {{kShort, 0, tVectorId::kI32, 0, 0x100000000ull, 2},
          {kShort, 1, tVectorId::kGUID, 0, 0xFFFFFFFFu, 0}}},
        {"data type 2 in a description without doubles",
         {.elements = {{usage, kDataTypeF64, 1}}},
         {{kShort, 0, tVectorId::kF64, 0, 1, 0}}},
        {"data type -1 takes nothing, whatever its count",
         {.i32 = {4}, .elements = {{usage, kDataTypeNone, 9}, {usage, kDataTypeI32, 1}}},
         {{kElement, 0, tVectorId::kNone, 0, 0, 0}, {kElement, 1, tVectorId::kI32, 0, 1, 1}}},
        {"no elements, no values", {}, {}},
    };
    for (const tCase& c : cases) {
        tGenericStatusDescription description;
        // Elements and values are given separately here, which lets them contradict each other.
        readForged(c.fields, description);
        tWalker walker(description);
        EXPECT_EQ(stepsOf(walker), c.steps) << c.name;
        // The expected answer comes from the steps: the walk matched only if every one is a plain
        // element. Unknown types and leftovers therefore count as mismatches just as short
        // elements do, and a walk without steps matches.
        EXPECT_EQ(walker.matched(),
                  c.steps.end() == std::find_if(c.steps.begin(), c.steps.end(),
                                                [](const tStep& s) { return s.kind != kElement; }))
            << c.name;
    }
}

TEST(Walker, ShortVisitsHandOutOnlyWhatIsThere) {
    tGenericStatusDescription description;
    // Data type 9 with a count of 5 wants six entries, the ID and five values, but only two are
    // there.
    readForged({.i32 = {502, 601},
                .elements = {{static_cast<tUsageType>(1006), kDataTypeEnumAttrValue, 5}}},
               description);
    tWalker walker(description);
    tVisit visit;
    ASSERT_TRUE(walker.next(visit));
    EXPECT_EQ(visit.kind, kShort);
    EXPECT_EQ(visit.i32().size(), 2u);
    // The ID is still read from the first entry, which leaves one value for enumValues() instead
    // of five.
    EXPECT_EQ(visit.attributeID(), 502);
    ASSERT_EQ(visit.enumValues().size(), 1u);
    EXPECT_EQ(visit.enumValues()[0], 601);
}

// Each GUID element gets its own entries of the one GUID vector, in order.
TEST(Walker, EachGUIDElementTakesItsOwnGUIDs) {
    const _GUID guids[] = {{0x11111111u, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}},
                           {0xAAAAAAAAu, 0xBBBB, 0xCCCC, {9, 10, 11, 12, 13, 14, 15, 16}},
                           {0x01234567u, 0x89AB, 0xCDEF, {17, 18, 19, 20, 21, 22, 23, 24}}};
    tGenericStatusDescription description;
    const auto usage = static_cast<tUsageType>(1004);
    readForged({.guids = {guids[0], guids[1], guids[2]},
                .elements = {{usage, kDataTypeGUID, 1}, {usage, kDataTypeGUID, 2}}},
               description);
    tWalker walker(description);
    tVisit visit;
    // One inner list per visit, so the test sees how the GUIDs were divided and not just their
    // order. The first word is enough to tell the three apart.
    std::vector<std::vector<std::uint32_t>> taken;
    while (walker.next(visit)) {
        std::vector<std::uint32_t> firstWords;
        for (const nVELKAN100::tGUID& guid : visit.guids()) {
            firstWords.push_back(guid.getValue().Data1);
        }
        taken.push_back(firstWords);
    }
    EXPECT_EQ(taken,
              (std::vector<std::vector<std::uint32_t>>{{0x11111111u}, {0xAAAAAAAAu, 0x01234567u}}));
    EXPECT_TRUE(walker.matched());
}

TEST(Walker, AfterTheEndNextKeepsAnsweringFalse) {
    tGenericStatusDescription description;
    // One element with one value leaves nothing over, so the second call to next() is already past
    // the end.
    description.set(static_cast<tUsageType>(1002), std::uint32_t{1});
    tWalker walker(description);
    tVisit visit;
    ASSERT_TRUE(walker.next(visit));
    // A copy, because next() writes into the visit it is given. The calls that answer false must
    // leave that visit as it was.
    const tVisit last = visit;
    EXPECT_FALSE(walker.next(visit));
    EXPECT_FALSE(walker.next(visit));
    EXPECT_EQ(visit.index, last.index);
    EXPECT_EQ(visit.entries, last.entries);
}

TEST(Walker, DataTypeCodes) {
    // Type -1 is known although it takes no values, so it is kept out of the loop below, which
    // demands a vector for each code.
    EXPECT_TRUE(isKnownDataType(kDataTypeNone));
    for (const std::int32_t code : {0, 1, 2, 3, 4, 6, 7, 8, 9}) {
        EXPECT_TRUE(isKnownDataType(code)) << code;
        EXPECT_NE(vectorOfDataType(code), tVectorId::kNone) << code;
    }
    // -2 and 10 lie just outside the known codes and 5 is the gap among them. The extremes check
    // that no code, however far out, is taken for a known one.
    for (const std::int32_t code : {-2, 5, 10, 83, INT32_MIN, INT32_MAX}) {
        EXPECT_FALSE(isKnownDataType(code)) << code;
    }
}

} // namespace
