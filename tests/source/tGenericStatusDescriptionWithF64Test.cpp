// The F64 description: its setters, identity, assignment (a failed source changes nothing),
// equality (doubles first, whatever the statuses), clone, clear, and its stream part before the
// base's, with every allocation failure and forged counts.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "_classMachinery.h"
#include "_statusRules.h"
#include "braxen/iVariantData.h"
#include "braxen/tGenericStatusDescriptionWithF64.h"
#include "braxenTestSupport/descriptionTestSupport.h"
#include "keel/keelTesting.h"

namespace nBRAXEN100 {
namespace {

using namespace nTESTSUPPORT;
using nVELKAN100::iCloneable;
using nVELKAN100::iExternalizable;
using nVELKAN100::tMemoryObjectReader;
using nVELKAN100::tMemoryObjectWriter;
using tF64 = tProbe<tGenericStatusDescriptionWithF64>;

// Checks the description that adds a vector of doubles to the generic one, from its setters
// through class lookup, assignment, cloning and equality to its stream form. Tables drive the
// setter, assignment and equality tests, while fill and prepare build the descriptions that the
// copy and stream tests compare with sameContents. The allocation sweeps repeat an operation with
// one allocation failing per run, and expect the failure to show in the description or in the
// caller's status, with nothing leaked.
constexpr auto kU = static_cast<tUsageType>(300);
// NaN compares unequal to everything, itself included, so a description that holds it is not even
// equal to its own copy.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The results are compared with ==, under which -0.0 equals 0.0; a test that cares about the sign
// of zero must look at it separately.
std::vector<double> doublesOf(const tGenericStatusDescriptionWithF64& d) {
    return {d.getF64Vector().begin(), d.getF64Vector().end()};
}

std::vector<_tUsageAndDataType> elementsOf(const tGenericStatusDescription& d) {
    return {d.getUsageAndDataTypeVector().begin(), d.getUsageAndDataTypeVector().end()};
}

std::vector<std::int32_t> i32Of(const tGenericStatusDescription& d) {
    return {d.getI32Vector().begin(), d.getI32Vector().end()};
}

// Compares the seven vectors and ignores the status, unlike the description's own ==. It gives
// false as soon as a NaN is present, so tests that use it keep NaN out of their data.
bool sameContents(const tGenericStatusDescriptionWithF64& a,
                  const tGenericStatusDescriptionWithF64& b) {
    return a.getF64Vector() == b.getF64Vector() &&
           a.getUsageAndDataTypeVector() == b.getUsageAndDataTypeVector() &&
           a.getI32Vector() == b.getI32Vector() && a.getU32Vector() == b.getU32Vector() &&
           a.getU64Vector() == b.getU64Vector() && a.getGUIDVector() == b.getGUIDVector() &&
           a.getWideStringVector() == b.getWideStringVector();
}

// --- setters ---------------------------------------------------------------------------------

struct tF64Row {
    const char* name;
    // A plain function pointer is enough, because the lambdas in this table capture nothing.
    void (*call)(tGenericStatusDescriptionWithF64& d);
    // What the row adds after the element of the initial 0.5 that the tests set first; f64
    // likewise leaves out that 0.5.
    std::vector<_tUsageAndDataType> elements;
    std::vector<std::int32_t> i32;
    std::vector<double> f64;
    // Test lists name a row by its name, not by its bytes.
    friend void PrintTo(const tF64Row& row, std::ostream* out) { *out << row.name; }
};

// Data type 2 marks doubles, and the element's count says how many of them belong to it.
const tF64Row kF64Rows[] = {
    {"set(usage, double)",
     [](tGenericStatusDescriptionWithF64& d) { d.set(kU, 1.25); },
     {{kU, 2, 1}},
     {},
     {1.25}},
    {"set(usage, doubles)",
     [](tGenericStatusDescriptionWithF64& d) {
         // Values that would not survive a detour through float: 1e308 would overflow to infinity
         // and 5e-324 would become zero.
         d.set(kU, nSTL::vector<double>{-0.0, 1e308, 5e-324});
     },
     {{kU, 2, 3}},
     {},
     {-0.0, 1e308, 5e-324}},
    {"set(usage, no doubles)",
     [](tGenericStatusDescriptionWithF64& d) { d.set(kU, nSTL::vector<double>()); },
     {{kU, 2, 0}},
     {},
     {}},
    {"setAttributeAndCorrespondingValue(id, double)",
     [](tGenericStatusDescriptionWithF64& d) { d.setAttributeAndCorrespondingValue(61, 1.5); },
     {{kUsageTypeAttributeName, 8, 1}, {kUsageTypeCorrespondingValue, 2, 1}},
     {61},
     {1.5}},
    {"setAttributeAndCorrespondingValue(id, doubles)",
     [](tGenericStatusDescriptionWithF64& d) {
         // Gives two elements: {kUsageTypeAttributeName, 8, 1}, whose id 62 goes to the i32
         // vector, and {kUsageTypeCorrespondingValue, 2, 2} for the two doubles.
         d.setAttributeAndCorrespondingValue(62, nSTL::vector<double>{2.5, 3.5});
     },
     {{kUsageTypeAttributeName, 8, 1}, {kUsageTypeCorrespondingValue, 2, 2}},
     {62},
     {2.5, 3.5}},
    {"setAttributeAndCorrespondingValue(id, no doubles)",
     [](tGenericStatusDescriptionWithF64& d) {
         // An empty vector still records the attribute: the id and both elements are written, the
         // second with count 0.
         d.setAttributeAndCorrespondingValue(63, nSTL::vector<double>());
     },
     {{kUsageTypeAttributeName, 8, 1}, {kUsageTypeCorrespondingValue, 2, 0}},
     {63},
     {}},
    {"inherited set(usage, i32) and setAttributeAndCorrespondingValue(id, u32)",
     [](tGenericStatusDescriptionWithF64& d) {
         // Setters declared in a derived class hide base overloads of the same name unless it
         // brings them back in, so this row also shows that the base's setters can still be called
         // and that integers are not taken for doubles.
         d.set(kU, std::int32_t{4});
         d.setAttributeAndCorrespondingValue(64, std::uint32_t{5});
     },
     {{kU, 0, 1}, {kUsageTypeAttributeName, 8, 1}, {kUsageTypeCorrespondingValue, 1, 1}},
     {4, 64},
     {}},
};

class F64SetterTest : public ::testing::TestWithParam<tF64Row> {};
INSTANTIATE_TEST_SUITE_P(EverySetter, F64SetterTest, ::testing::ValuesIn(kF64Rows),
                         [](const auto& info) { return "row" + std::to_string(info.index); });

TEST_P(F64SetterTest, AppendsItsControlElementsAndValues) {
    const tF64Row& row = GetParam();
    tF64 d;
    // A double already in place shows that rows append. It adds nothing to the i32 vector, which
    // is why row.i32 is compared without a prefix.
    d.set(kU, 0.5);
    row.call(d);
    EXPECT_EQ(d.isValid(), 1u);
    std::vector<_tUsageAndDataType> elements{{kU, 2, 1}};
    elements.insert(elements.end(), row.elements.begin(), row.elements.end());
    std::vector<double> f64{0.5};
    f64.insert(f64.end(), row.f64.begin(), row.f64.end());
    EXPECT_EQ(elementsOf(d), elements);
    EXPECT_EQ(i32Of(d), row.i32);
    EXPECT_EQ(doublesOf(d), f64);
}

TEST_P(F64SetterTest, DoesNothingOnceFailed) {
    const tF64Row& row = GetParam();
    tF64 d;
    d.set(kU, 0.5);
    // Raised after the 0.5 is stored, since a failed description would refuse it.
    d.raise(-1);
    row.call(d);
    EXPECT_EQ(d.code(), -1);
    EXPECT_EQ(doublesOf(d), std::vector<double>{0.5});
    EXPECT_EQ(d.getUsageAndDataTypeVector().size(), 1u);
}

TEST_P(F64SetterTest, EveryAllocationFailureFailsTheDescription) {
    const tF64Row& row = GetParam();
    const std::uint64_t fired = keelSweepAllocationFailures([&](std::uint64_t n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        tKeelLeakCheck leaks;
        {
            tF64 d;
            // Set before the injection starts, so n counts only the allocations of the row's call.
            d.set(kU, 0.5);
            const std::uint64_t before = keelInjectedFailures();
            keelRunFailingAt(n, [&] { row.call(d); });
            // An unchanged injection count means that the call made fewer than n allocations; such
            // a run has no failure to check.
            if (keelInjectedFailures() != before) {
                EXPECT_EQ(d.code(), kStatusOutOfMemory);
                EXPECT_STREQ(d.internalStatus().getComponent(), "braxenu");
                ASSERT_GE(d.getF64Vector().size(), 1u);
                EXPECT_EQ(d.getF64Vector()[0], 0.5);
                // Taken after the failure, because an earlier append of the same call may have
                // succeeded; the repeated call must add nothing to it.
                const std::size_t doubles = d.getF64Vector().size();
                row.call(d);
                EXPECT_EQ(d.getF64Vector().size(), doubles);
                d.clear();
                EXPECT_EQ(d.isValid(), 1u);
                EXPECT_TRUE(d.getF64Vector().empty());
            }
        }
        EXPECT_EQ(leaks.leakedAllocations(), 0);
    });
    EXPECT_GE(fired, 1u);
}

TEST(F64SetterFailureTest, AFailedArgumentFailsTheDescriptionAndAddsNothing) {
    nSTL::vector<double> values{1.0, 2.0};
    withFailureRecord(values);
    tF64 d;
    // The warning must give way to the error that the failed argument causes.
    d.raise(2);
    d.set(kU, values);
    EXPECT_EQ(d.code(), kStatusOutOfMemory);
    // Needed between the two calls: on a description that is still failed the second setter would
    // do nothing, and the code checked below would be left over from the first.
    d.clear();
    d.setAttributeAndCorrespondingValue(1, values);
    EXPECT_EQ(d.code(), kStatusOutOfMemory);
    // Neither the attribute's element nor its id was added, so the argument is checked before the
    // attribute is written.
    EXPECT_TRUE(d.getUsageAndDataTypeVector().empty());
    EXPECT_TRUE(d.getI32Vector().empty());
    EXPECT_TRUE(d.getF64Vector().empty());
}

TEST(F64SetterFailureTest, TheDoublesFailureRecordSurvivesClear) {
    tF64 d;
    // Leaves both vectors full, so that the next set has to allocate for each of them.
    d.set(kU, 1.0);
    // Allocation 1 grows the control elements, 2 the doubles.
    keelRunFailingAt(2, [&] { d.set(kU, 2.0); });
    ASSERT_TRUE(d.getF64Vector().failed());
    d.clear();
    EXPECT_EQ(d.isValid(), 1u);
    EXPECT_TRUE(d.getF64Vector().empty());
    d.set(kU, 3.0);
    // The append of 3.0 succeeded, yet the record kept by the doubles fails the description again.
    EXPECT_EQ(d.getF64Vector().size(), 1u);
    EXPECT_EQ(d.code(), kStatusOutOfMemory);
}

// --- identity --------------------------------------------------------------------------------

TEST(F64IdentityTest, IsRegisteredAndAnswersForItsBase) {
    std::int32_t status = 0;
    const nVELKAN100::tClass byName =
        nVELKAN100::tClass::forName("nBRAXEN100::tGenericStatusDescriptionWithF64", status);
    ASSERT_EQ(status, 0);
    // Compares addresses: the lookup by name must lead to the class's own static record.
    EXPECT_EQ(byName.getRecord(), &tGenericStatusDescriptionWithF64::___myClassImplementation);
    nVELKAN100::tObject* object = byName.newInstance(status);
    ASSERT_NE(object, nullptr);
    // The cast returns an untyped pointer that static_cast takes as it is, so it must already
    // point to the part of the object that was asked for.
    auto* d = static_cast<tGenericStatusDescriptionWithF64*>(
        object->___CPPKRLDynamicCast(&tGenericStatusDescriptionWithF64::___classID));
    ASSERT_NE(d, nullptr);
    // Base parts may lie at different offsets in the object, so the expected address comes from
    // the compiler's own conversion and is compared as a plain pointer.
    EXPECT_EQ(object->___CPPKRLDynamicCast(&tGenericStatusDescription::___classID),
              static_cast<void*>(static_cast<tGenericStatusDescription*>(d)));
    EXPECT_EQ(object->___CPPKRLDynamicCast(&nDRAVIK100::iStatus2Description::___classID),
              static_cast<void*>(static_cast<nDRAVIK100::iStatus2Description*>(d)));
    EXPECT_EQ(object->___CPPKRLDynamicCast(&iVariantData::___classID), nullptr);
    EXPECT_EQ(d->isValid(), 1u);
    // Ends the life of the object that newInstance made; d points into it and must not be used
    // after this.
    destroyByClass(object, status);
    EXPECT_EQ(status, 0);

    // A plain generic description is not an F64 one.
    tGenericStatusDescription generic;
    EXPECT_EQ(generic.___CPPKRLDynamicCast(&tGenericStatusDescriptionWithF64::___classID), nullptr);
}

// --- assignment, copy and clone --------------------------------------------------------------

void fill(tF64& d, double seed) {
    // Leaves the doubles seed, seed + 1 and seed + 2, the id 7 in i32, one string and four control
    // elements. The text is too long for the string's internal buffer, so copying it takes an
    // allocation of its own.
    d.set(kU, seed);
    d.setAttributeAndCorrespondingValue(7, nSTL::vector<double>{seed + 1, seed + 2});
    d.set(kU, nSTL::wstring(u"text past the short-string buffer of the string"));
}

struct tState {
    const char* name;
    // Zero is success, a positive code a warning and a negative code an error; prepare raises it
    // only when it is not zero.
    std::int32_t code;
};

struct tAssignCase {
    tState source, target;
    // True if the target must end up with the source's contents, false if it must keep its own.
    bool contentsCopied;
    // The target's code after the assignment: a warning 5 assigned to a success gives 5, but
    // assigned to a warning 6 it leaves 6, even though the contents are copied in both cases.
    std::int32_t resultCode;
    // Test lists name a row by its name, not by its bytes.
    friend void PrintTo(const tAssignCase& row, std::ostream* out) {
        *out << row.source.name << "_to_" << row.target.name;
    }
};

// A failed source changes nothing; otherwise the doubles and the base part are copied, and the
// base's status rule applies (a success never replaces the target's status, a warning
// replaces only success).
const tAssignCase kAssignCases[] = {
    {{"success", 0}, {"success", 0}, true, 0}, {{"success", 0}, {"warning", 6}, true, 6},
    {{"success", 0}, {"error", -8}, true, -8}, {{"warning", 5}, {"success", 0}, true, 5},
    {{"warning", 5}, {"warning", 6}, true, 6}, {{"warning", 5}, {"error", -8}, true, -8},
    {{"error", -9}, {"success", 0}, false, 0}, {{"error", -9}, {"warning", 6}, false, 6},
    {{"error", -9}, {"error", -8}, false, -8},
};

class F64AssignmentTest : public ::testing::TestWithParam<tAssignCase> {};
INSTANTIATE_TEST_SUITE_P(SourceAndTargetStates, F64AssignmentTest,
                         ::testing::ValuesIn(kAssignCases), [](const auto& info) {
                             // Gives names such as successIntoWarning, built from letters only as
                             // GoogleTest requires.
                             return std::string(info.param.source.name) + "Into" +
                                    info.param.target.name;
                         });

void prepare(tF64& d, double seed, const tState& state) {
    // Must come before raise(): once an error is raised, the setters in fill would add nothing.
    fill(d, seed);
    if (state.code != 0) {
        d.raise(state.code);
    }
}

TEST_P(F64AssignmentTest, AFailedSourceChangesNothing) {
    const tAssignCase& c = GetParam();
    tKeelLeakCheck leaks;
    {
        tF64 source, target, before;
        prepare(source, 1.0, c.source);
        prepare(target, 10.0, c.target);
        // Built by the same calls as target, it stands for the target's state before the
        // assignment.
        prepare(before, 10.0, c.target);
        // The cast selects the assignment of the class under test rather than that of the tProbe
        // wrapper.
        static_cast<tGenericStatusDescriptionWithF64&>(target) = source;
        EXPECT_TRUE(sameContents(target, c.contentsCopied ? source : before));
        EXPECT_EQ(target.code(), c.resultCode);
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

TEST(F64CopyTest, CopyAndCloneOfAFailedSourceAreValidAndEmpty) {
    // A new description holds success: the cases whose target is success.
    for (const tAssignCase& c : kAssignCases) {
        // Leaves three cases, with a source holding success, a warning and an error.
        if (c.target.code != 0) {
            continue;
        }
        SCOPED_TRACE(c.source.name);
        tF64 source;
        prepare(source, 1.0, c.source);
        const tGenericStatusDescriptionWithF64 copy(source);
        std::int32_t status = 0;
        iCloneable* cloned = source.clone(status);
        ASSERT_NE(cloned, nullptr);
        // Cloning a failed description is not an error for the caller; the result is an empty,
        // valid object.
        EXPECT_EQ(status, 0);
        auto* clone = static_cast<tGenericStatusDescriptionWithF64*>(
            cloned->___CPPKRLDynamicCast(&tGenericStatusDescriptionWithF64::___classID));
        ASSERT_NE(clone, nullptr);
        // A failed source passes on neither contents nor error, so its copies are compared with a
        // newly built description.
        const tGenericStatusDescriptionWithF64 empty;
        for (const tGenericStatusDescriptionWithF64* d :
             {&copy, static_cast<const tGenericStatusDescriptionWithF64*>(clone)}) {
            EXPECT_TRUE(sameContents(*d, c.contentsCopied ? source : empty));
            EXPECT_EQ(d->isValid(), 1u);
        }
        destroyByClass(clone, status);
        EXPECT_EQ(status, 0);
    }
}

TEST(F64CopyTest, SelfAssignmentChangesNothing) {
    tF64 d;
    fill(d, 2.0);
    tGenericStatusDescriptionWithF64& same = d;
    // Assigning through the base reference runs the tested class's own operator with the same
    // object on both sides. An operator that emptied the target before reading the source would
    // lose everything here.
    same = d;
    tF64 again;
    fill(again, 2.0);
    EXPECT_TRUE(sameContents(d, again));
}

TEST(F64CopyTest, EveryAllocationFailureOfAssignmentFailsTheTarget) {
    tF64 source;
    fill(source, 3.0);
    const std::uint64_t fired = keelSweepAllocationFailures([&](std::uint64_t n) {
        tKeelLeakCheck leaks;
        {
            tF64 target;
            const std::uint64_t before = keelInjectedFailures();
            keelRunFailingAt(
                n, [&] { static_cast<tGenericStatusDescriptionWithF64&>(target) = source; });
            const bool failed = keelInjectedFailures() != before;
            EXPECT_EQ(target.code(), failed ? kStatusOutOfMemory : 0) << n;
            // The source fills several vectors, so a failure at any allocation must leave
            // something missing in the target.
            EXPECT_EQ(sameContents(target, source), !failed);
            EXPECT_EQ(source.isValid(), 1u);
        }
        EXPECT_EQ(leaks.leakedAllocations(), 0);
    });
    // At least one allocation for each of the four vectors that fill writes to: doubles, elements,
    // i32 values and strings.
    EXPECT_GE(fired, 4u);
}

TEST(F64CloneTest, FailurePathsAndANegativeStatus) {
    tF64 source;
    fill(source, 4.0);
    // A status that is already negative on entry means no clone is made, and the status comes back
    // unchanged.
    std::int32_t status = -1;
    EXPECT_EQ(source.clone(status), nullptr);
    EXPECT_EQ(status, -1);

    const std::uint64_t fired = keelSweepAllocationFailures([&](std::uint64_t n) {
        tKeelLeakCheck leaks;
        std::int32_t callerStatus = 0;
        const std::uint64_t before = keelInjectedFailures();
        iCloneable* cloned = keelRunFailingAt(n, [&] { return source.clone(callerStatus); });
        const bool failed = keelInjectedFailures() != before;
        // The first allocation is the clone object itself, so there is nothing to return and the
        // caller's status reports the failure. Later allocations belong to the contents: the
        // caller still gets an object and status 0, and only the clone's own isValid() tells that
        // it is incomplete.
        if (n == 1) {
            EXPECT_EQ(cloned, nullptr);
            EXPECT_EQ(callerStatus, kStatusOutOfMemory);
        } else {
            ASSERT_NE(cloned, nullptr);
            EXPECT_EQ(callerStatus, 0);
            auto* clone = static_cast<tGenericStatusDescriptionWithF64*>(
                cloned->___CPPKRLDynamicCast(&tGenericStatusDescriptionWithF64::___classID));
            EXPECT_EQ(clone->isValid(), failed ? 0u : 1u) << n;
            std::int32_t local = 0;
            destroyByClass(cloned, local);
        }
        EXPECT_EQ(leaks.leakedAllocations(), 0);
    });
    // One allocation for the object and at least one for each of the four vectors with content.
    EXPECT_GE(fired, 5u);
}

// --- equality --------------------------------------------------------------------------------

struct tEqualityCase {
    const char* name;
    std::vector<double> a, b;
    // Raised after the doubles are set; 0 leaves the description at success.
    std::int32_t codeA, codeB;
    std::uint32_t equal;
};

// GoogleTest prints a case by its name, not by its bytes (which include padding).
void PrintTo(const tEqualityCase& c, std::ostream* out) {
    *out << c.name;
}

// With the same doubles, two failed descriptions are equal even if their codes differ (-1 and -2),
// while one failed and one valid are not. In bothFailedDifferentDoubles the control elements match
// as well, so only the comparison of the doubles can give 0.
const tEqualityCase kEqualityCases[] = {
    {"sameDoubles", {1.0, 2.0}, {1.0, 2.0}, 0, 0, 1},
    {"signedZerosAreEqual", {0.0}, {-0.0}, 0, 0, 1},
    {"nanEqualsNothing", {kNaN}, {kNaN}, 0, 0, 0},
    {"differentCount", {1.0}, {1.0, 1.0}, 0, 0, 0},
    {"order", {1.0, 2.0}, {2.0, 1.0}, 0, 0, 0},
    {"warningEqualsSuccess", {1.0}, {1.0}, 4, 0, 1},
    {"oneFailed", {1.0}, {1.0}, -1, 0, 0},
    {"bothFailedSameDoubles", {1.0}, {1.0}, -1, -2, 1},
    {"bothFailedDifferentDoubles", {1.0}, {3.0}, -1, -2, 0},
    {"bothFailedNaN", {kNaN}, {kNaN}, -1, -1, 0},
};

class F64EqualityTest : public ::testing::TestWithParam<tEqualityCase> {};
INSTANTIATE_TEST_SUITE_P(Cases, F64EqualityTest, ::testing::ValuesIn(kEqualityCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(F64EqualityTest, ComparesTheDoublesFirstWhateverTheStatuses) {
    const tEqualityCase& c = GetParam();
    tF64 a, b;
    // Each value gets its own set call, so the number of control elements follows the number of
    // doubles.
    for (const double v : c.a) {
        a.set(kU, v);
    }
    for (const double v : c.b) {
        b.set(kU, v);
    }
    if (c.codeA != 0) {
        a.raise(c.codeA);
    }
    if (c.codeB != 0) {
        b.raise(c.codeB);
    }
    EXPECT_EQ(a == b, c.equal);
    // Asked both ways round, since the answer must not depend on which side holds the error or the
    // warning.
    EXPECT_EQ(b == a, c.equal);
}

TEST(F64EqualityRuleTest, EqualDoublesLeaveTheDecisionToTheBase) {
    tF64 a, b;
    a.set(kU, 1.0);
    b.set(kU, 1.0);
    // The doubles and control elements agree and only the u32 values differ, a difference the
    // base's comparison has to find.
    a.set(kU, std::uint32_t{1});
    b.set(kU, std::uint32_t{2});
    EXPECT_EQ(a == b, 0u);
}

TEST(F64EqualityRuleTest, ADescriptionHoldingNaNIsUnequalToItsCopy) {
    tF64 d;
    d.set(kU, nSTL::vector<double>{1.0, kNaN});
    const tGenericStatusDescriptionWithF64 copy(d);
    EXPECT_EQ(copy == d, 0u);
    // Shows that the NaN did arrive in the copy, so the inequality comes from comparing NaN and
    // not from a lost value.
    EXPECT_TRUE(std::isnan(copy.getF64Vector()[1]));
}

// --- streams ---------------------------------------------------------------------------------

TEST(F64StreamTest, TheDoublesComeFirstThenExactlyTheBaseStream) {
    tF64 d;
    // Stores 0.1, 1.1 and 2.1. The sums 0.1 + 1 and 0.1 + 2 round to the same doubles as the
    // literals below, which the comparison by bytes needs.
    fill(d, 0.1);
    d.set(kU, kNaN);
    // Copies only the generic part of d, so writing it yields the bytes that must follow the
    // doubles.
    const tGenericStatusDescription basePart(d);
    const tBytes expected = tByteBuilder()
                                .u32(4)
                                .f64(0.1)
                                .f64(1.1)
                                .f64(2.1)
                                .f64(kNaN)
                                .bytes(writtenBytes(basePart))
                                .get();
    EXPECT_EQ(writtenBytes(d), expected);
}

TEST(F64StreamTest, AnEmptyDescriptionWritesAZeroCountAndTheEmptyBase) {
    // Seven zero counts, one for the doubles and six for the base's vectors, followed by a success
    // status.
    const tBytes expected =
        tByteBuilder().u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).plainStatus(0).get();
    EXPECT_EQ(writtenBytes(tGenericStatusDescriptionWithF64()), expected);
}

TEST(F64StreamTest, RoundTripsByClassNameAndReadsEqual) {
    tKeelLeakCheck leaks;
    {
        tF64 built;
        fill(built, -3.5);
        // These follow the three doubles from fill, so -0.0 has index 3. NaN is left out because
        // it would make the equality checks below fail.
        built.set(kU, nSTL::vector<double>{-0.0, std::numeric_limits<double>::infinity(),
                                           std::numeric_limits<double>::denorm_min()});
        built.raise(3);
        // A copy of the registered class itself, not of the tProbe wrapper. It takes over the
        // warning 3 along with the contents.
        const tGenericStatusDescriptionWithF64 written(built);
        std::int32_t status = 0;
        tMemoryObjectWriter writer;
        writer.writeObject(&written, status);
        ASSERT_EQ(status, 0);
        tMemoryObjectReader reader(writer.data(), writer.size());
        iExternalizable* object = reader.readObject(status);
        ASSERT_EQ(status, 0);
        auto* read = static_cast<tGenericStatusDescriptionWithF64*>(
            object->___CPPKRLDynamicCast(&tGenericStatusDescriptionWithF64::___classID));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(*read == written, 1u);
        EXPECT_TRUE(sameContents(*read, written));
        // Needed on its own, because == would accept 0.0 in place of -0.0.
        EXPECT_TRUE(std::signbit(read->getF64Vector()[3]));
        destroyByClass(read, status);
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

TEST(F64StreamTest, NegativeStatusOnEntryDoesNothing) {
    tF64 d;
    d.set(kU, 1.0);
    std::int32_t status = -4;
    EXPECT_TRUE(writtenBytes(d, status).empty());
    // The stream is a valid empty description; reading it would have removed the double, so the
    // size check below shows that nothing was read.
    EXPECT_EQ(readBytes(d, writtenBytes(tGenericStatusDescriptionWithF64()), -4), -4);
    EXPECT_EQ(d.getF64Vector().size(), 1u);
}

TEST(F64StreamTest, AForgedCountEndsAtOnce) {
    // The count claims 0xFFFFFFFF doubles, 8 bytes each, but only 12 of the 16 bytes follow it,
    // enough for one and a half.
    const tBytes stream = tByteBuilder().u32(0xFFFFFFFFu).u64(1).u32(0).get();
    ASSERT_EQ(stream.size(), 16u);
    expectForgedCountEndsAtOnce<tF64>(stream, 16);
}

// A failure to store the doubles stays in the internal status, although the base part then
// reads the status written in the stream (success here).
TEST(F64StreamTest, FailingToStoreTheDoublesFailsTheDescriptionAfterTheBaseIsRead) {
    tF64 written;
    nSTL::vector<double> values;
    for (int i = 0; i < 10; ++i) {
        values.push_back(i);
    }
    // A single call, so the stream holds ten doubles but just one control element, which the last
    // check counts.
    written.set(kU, values);
    const tBytes bytes = writtenBytes(written);
    tF64 read;
    tMemoryObjectReader reader(bytes.data(), bytes.size());
    std::int32_t status = 0;
    // The first allocation of the read reserves the doubles.
    keelRunFailingAt(1, [&] { read.readExternal(reader, status); });
    EXPECT_EQ(status, 0);
    // The bytes of the doubles have to be consumed even when they cannot be stored; otherwise the
    // base part would start reading in the middle of them.
    EXPECT_EQ(reader.position(), bytes.size());
    EXPECT_TRUE(read.getF64Vector().failed());
    EXPECT_EQ(read.code(), kStatusOutOfMemory);
    EXPECT_EQ(read.isValid(), 0u);
    // The base part is still read in place.
    EXPECT_EQ(read.getUsageAndDataTypeVector().size(), 1u);
}

TEST(F64StreamTest, EveryAllocationFailureOfReadExternalIsReported) {
    tF64 written;
    // Gives 30 doubles, 30 ids, 90 control elements and 30 strings with memory of their own, so
    // the sweep reaches allocations in both the doubles and the base part.
    for (int i = 0; i < 30; ++i) {
        written.setAttributeAndCorrespondingValue(i, double(i) / 3);
        written.set(kU, nSTL::wstring(u"string past the short-string buffer"));
    }
    const tBytes bytes = writtenBytes(written);
    const std::uint64_t fired = keelSweepAllocationFailures([&](std::uint64_t n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        tKeelLeakCheck leaks;
        {
            tF64 read;
            tMemoryObjectReader reader(bytes.data(), bytes.size());
            std::int32_t status = 0;
            const std::uint64_t before = keelInjectedFailures();
            keelRunFailingAt(n, [&] { read.readExternal(reader, status); });
            const bool failed = keelInjectedFailures() != before;
            // While the status is not negative the whole stream must have been consumed, and a
            // storage failure then shows only in the description's own code.
            if (status >= 0) {
                EXPECT_EQ(read.code(), failed ? kStatusOutOfMemory : 0);
                EXPECT_EQ(reader.position(), bytes.size());
            }
            // Holds in both directions: an injected failure must show in the status or in the
            // description, and without one neither may report an error.
            EXPECT_EQ(failed, status < 0 || read.isValid() == 0u);
        }
        EXPECT_EQ(leaks.leakedAllocations(), 0);
    });
    EXPECT_GE(fired, 10u);
}

} // namespace
} // namespace nBRAXEN100
