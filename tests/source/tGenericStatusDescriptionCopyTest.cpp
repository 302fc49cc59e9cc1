// The generic description's copy rules between success, warning and error (copy
// constructor, assignment, clone), clone's failure paths, equality, clear() and destruction.
#include <gtest/gtest.h>

#include <string>

#include "_classMachinery.h"
#include "_statusRules.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxenTestSupport/descriptionTestSupport.h"
#include "keel/keelTesting.h"

namespace nBRAXEN100 {
namespace {

using namespace nTESTSUPPORT;
using nVELKAN100::iCloneable;
using nVELKAN100::tGUID;
using tDescription = tProbe<tGenericStatusDescription>;

// A description's status, read through a new probe that takes it over by assignment.
struct tStatusView {
    // The cast picks the description's own assignment. The probe starts at success, so by the copy
    // rules a non-zero code of `d` is more severe and is taken over; a success leaves the probe at
    // 0, which is the same answer.
    explicit tStatusView(const tGenericStatusDescription& d) {
        static_cast<tGenericStatusDescription&>(probe) = d;
    }
    std::int32_t code() const { return probe.code(); }
    // Read from the probe's own status, so use the pointer only while this view exists.
    const char* component() const { return probe.internalStatus().getComponent(); }
    tProbe<tGenericStatusDescription> probe;
};

// Goes through the class ID because a clone arrives as its iCloneable interface. `cloned` is
// dereferenced without a check, so callers first assert that it is not null. Ownership stays with
// the caller.
tGenericStatusDescription* asDescription(iCloneable* cloned) {
    return static_cast<tGenericStatusDescription*>(
        cloned->___CPPKRLDynamicCast(&tGenericStatusDescription::___classID));
}

constexpr auto kU = static_cast<tUsageType>(501);

// Puts values into every vector of the description; `seed` makes the contents differ.
void fill(tGenericStatusDescription& d, std::int32_t seed) {
    // Adds two control elements, one for the attribute and one for its value; with the four `set`
    // calls and the last pair below this makes 8. For seed 1 the i32 vector ends as 1, 1, 2, 1 and
    // the u32 vector as 2.
    d.setAttributeAndCorrespondingValue(seed, std::uint32_t(seed) + 1);
    d.set(kU, nSTL::vector<std::int32_t>{seed, seed + 1});
    // Shifted past bit 32 so that a cut to 32 bits would show: seed 1 gives 0x200000000, whose
    // lower half is 0.
    d.set(kU, std::uint64_t(seed) << 33);
    d.set(kU, tGUID(makeGUID(static_cast<std::uint8_t>(seed))));
    // Needs storage of its own, so copying the string vector also copies, and can fail to copy,
    // string memory.
    d.set(kU, nSTL::wstring(u"text of a length past the short-string buffer"));
    d.setAttributeAndCorrespondingValue(seed, nSTL::wstring(u"second"));
}

// A description holding `fill(seed)` whose status is then set to `code` (0 leaves success).
struct tState {
    const char* name;
    std::int32_t code;
};
constexpr tState kSuccess{"success", 0};
constexpr tState kWarning{"warning", 5};
constexpr tState kError{"error", -9};

// The status comes last, so the values go into a description that has not failed yet. File and
// line are the same in each call; only `component` tells a source's status from a target's with
// the same code.
void prepare(tDescription& d, std::int32_t seed, const tState& state, const char* component) {
    fill(d, seed);
    if (state.code != 0) {
        d.internalStatus()._allocateImplementationObject(state.code, component, "file", 10,
                                                         nullptr);
    }
}

// Leaves the status out. operator== cannot stand in for this check, because it calls two failed
// descriptions equal whatever they hold.
bool sameContents(const tGenericStatusDescription& a, const tGenericStatusDescription& b) {
    return a.getUsageAndDataTypeVector() == b.getUsageAndDataTypeVector() &&
           a.getI32Vector() == b.getI32Vector() && a.getU32Vector() == b.getU32Vector() &&
           a.getU64Vector() == b.getU64Vector() && a.getGUIDVector() == b.getGUIDVector() &&
           a.getWideStringVector() == b.getWideStringVector();
}

struct tAssignCase {
    tState source, target;
    bool contentsCopied;
    // Strictly more severe: warning 5 into warning 5 is false, while -9 into warning 5 is true, so
    // the error moves although its contents do not.
    bool statusTaken;
    // Test lists name a row by its name, not by its bytes.
    friend void PrintTo(const tAssignCase& row, std::ostream* out) {
        *out << row.source.name << "_to_" << row.target.name;
    }
};

// Contents travel from every source that is not failed; the status travels when it is not
// success and is more severe than the target's.
const tAssignCase kAssignCases[] = {
    {kSuccess, kSuccess, true, false}, {kSuccess, kWarning, true, false},
    {kSuccess, kError, true, false},   {kWarning, kSuccess, true, true},
    {kWarning, kWarning, true, false}, {kWarning, kError, true, false},
    {kError, kSuccess, false, true},   {kError, kWarning, false, true},
    {kError, kError, false, false},
};

class AssignmentRuleTest : public ::testing::TestWithParam<tAssignCase> {};
INSTANTIATE_TEST_SUITE_P(SourceAndTargetStates, AssignmentRuleTest,
                         ::testing::ValuesIn(kAssignCases), [](const auto& info) {
                             // gtest needs unique names of letters, digits and underscores.
                             // Joining the two state names gives, for example, "warningIntoerror",
                             // and no pair occurs twice in the table.
                             return std::string(info.param.source.name) + "Into" +
                                    info.param.target.name;
                         });

TEST_P(AssignmentRuleTest, AssignmentFollowsTheCopyRules) {
    const tAssignCase& c = GetParam();
    // Declared outside the inner block so that the descriptions are destroyed before the leaked
    // allocations are counted.
    tKeelLeakCheck leaks;
    {
        tDescription source, target, before;
        prepare(source, 1, c.source, "source");
        prepare(target, 2, c.target, "target");
        // A twin of the target that is never assigned to: it shows what the target must still look
        // like where the rules leave it alone.
        prepare(before, 2, c.target, "target");

        static_cast<tGenericStatusDescription&>(target) = source;

        // Seeds 1 and 2 give different contents, so a match tells which of the two the target
        // holds. Error into success, for instance, must still match `before`.
        EXPECT_EQ(sameContents(target, c.contentsCopied ? source : before), true);
        // For warning into warning the code (5) and the line (10) agree on both sides; only the
        // component, "source" or "target", shows whose status was kept.
        const tDescription& owner = c.statusTaken ? source : before;
        EXPECT_EQ(target.code(), owner.code());
        EXPECT_STREQ(target.internalStatus().getComponent(), owner.internalStatus().getComponent());
        EXPECT_EQ(target.internalStatus().getLine(), owner.internalStatus().getLine());
        // The source is untouched.
        tDescription sourceAgain;
        prepare(sourceAgain, 1, c.source, "source");
        EXPECT_TRUE(sameContents(source, sourceAgain));
        EXPECT_EQ(source.code(), c.source.code);
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

TEST(CopyTest, CopyConstructionAndCloneStartFromSuccess) {
    // A new description holds success: the cases whose target is success.
    for (const tAssignCase& c : kAssignCases) {
        if (c.target.code != 0) {
            continue;
        }
        SCOPED_TRACE(c.source.name);
        tDescription source;
        prepare(source, 1, c.source, "source");
        const tGenericStatusDescription copy(source);
        std::int32_t status = 0;
        iCloneable* cloned = source.clone(status);
        ASSERT_NE(cloned, nullptr);
        // Also 0 for the warning and error sources: `status` reports whether the clone could be
        // made, while the source's own status travels inside the clone.
        EXPECT_EQ(status, 0);
        tGenericStatusDescription* clone = asDescription(cloned);
        ASSERT_NE(clone, nullptr);

        const tGenericStatusDescription empty;
        for (const tGenericStatusDescription* d :
             {&copy, static_cast<const tGenericStatusDescription*>(clone)}) {
            EXPECT_TRUE(sameContents(*d, c.contentsCopied ? source : empty));
            EXPECT_EQ(d->isValid(), source.isValid());
            // Equal whatever the sign of a status: a failed source's copy is failed too.
            EXPECT_EQ(*d == source, 1u);
        }
        destroyByClass(clone, status);
        EXPECT_EQ(status, 0);
    }
}

TEST(CopyTest, ACopySharesNothingWithItsSource) {
    tDescription source;
    fill(source, 3);
    tGenericStatusDescription copy(source);
    // Both changes hit the source's own storage. Shared vectors would show in the copy as a ninth
    // control element or as nothing left.
    source.set(kU, std::int32_t{99});
    source.clear();
    EXPECT_EQ(copy.getUsageAndDataTypeVector().size(), 8u);
    EXPECT_EQ(copy.getWideStringVector()[0].view(),
              std::u16string_view(u"text of a length past the short-string buffer"));
}

TEST(CopyTest, SelfAssignmentChangesNothing) {
    tDescription d;
    prepare(d, 4, kWarning, "self");
    // Through a base reference the description's own assignment runs, with the same object on both
    // sides. An assignment that emptied its target before copying would lose the values here.
    tGenericStatusDescription& same = d;
    same = d;
    tDescription again;
    prepare(again, 4, kWarning, "self");
    EXPECT_TRUE(sameContents(d, again));
    EXPECT_EQ(d.code(), 5);
}

TEST(CopyTest, EveryAllocationFailureOfAssignmentFailsTheTargetOnly) {
    tDescription source;
    prepare(source, 5, kWarning, "source");
    const std::uint64_t fired = keelSweepAllocationFailures([&](std::uint64_t n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        tKeelLeakCheck leaks;
        {
            // New for each n, since a vector remembers a failure even after clear().
            tDescription target;
            keelRunFailingAt(n, [&] { static_cast<tGenericStatusDescription&>(target) = source; });
            // A failed vector copy fails the target; a status whose location could not be
            // copied still carries the code.
            if (target.code() != kStatusOutOfMemory) {
                // The target began as success, so the source's warning 5 is taken. A result other
                // than out of memory must come with complete contents; a half-copied target may
                // not look valid.
                EXPECT_EQ(target.code(), 5);
                EXPECT_TRUE(sameContents(target, source));
            }
            EXPECT_EQ(source.code(), 5);
        }
        EXPECT_EQ(leaks.leakedAllocations(), 0);
    });
    // Each of the six vectors of `source` holds something, so copying them takes at least six
    // allocations.
    EXPECT_GE(fired, 6u);
}

// --- clone -----------------------------------------------------------------------------------

TEST(CloneTest, IsAlwaysAGenericDescriptionOwnedByTheCaller) {
    tKeelLeakCheck leaks;
    tDescription probe;
    fill(probe, 6);
    std::int32_t status = 0;
    // Called on a probe, a class derived from the description, yet the class name below is the
    // description's own: clone() does not keep a derived type.
    iCloneable* cloned = probe.clone(status);
    ASSERT_NE(cloned, nullptr);
    EXPECT_STREQ(cloned->getClass(status).getName(status), "nBRAXEN100::tGenericStatusDescription");
    destroyByClass(cloned, status);
    EXPECT_EQ(status, 0);
    probe.clear();
}

TEST(CloneTest, ANegativeStatusGivesNullAndAllocatesNothing) {
    tDescription d;
    fill(d, 7);
    std::int32_t status = -2;
    // Taken after `fill`, whose own allocations must not count.
    const std::uint64_t calls = keelAllocationCalls();
    EXPECT_EQ(d.clone(status), nullptr);
    EXPECT_EQ(status, -2);
    EXPECT_EQ(keelAllocationCalls(), calls);
}

TEST(CloneTest, AWarningOnEntryStays) {
    tDescription d;
    std::int32_t status = 8;
    iCloneable* cloned = d.clone(status);
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(status, 8);
    std::int32_t local = 0;
    destroyByClass(cloned, local);
}

TEST(CloneTest, CloneOfAFailedDescriptionIsEmptyWithTheSameError) {
    tDescription failed;
    prepare(failed, 8, kError, "failed");
    std::int32_t status = 0;
    iCloneable* cloned = failed.clone(status);
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(status, 0);
    tGenericStatusDescription* clone = asDescription(cloned);
    EXPECT_EQ(clone->isValid(), 0u);
    // `clone` points to a plain description without the probe's code(), so a view reads the status
    // from a copy and leaves the clone unchanged.
    EXPECT_EQ(tStatusView(*clone).code(), -9);
    EXPECT_STREQ(tStatusView(*clone).component(), "failed");
    EXPECT_TRUE(clone->getUsageAndDataTypeVector().empty());
    EXPECT_TRUE(clone->getWideStringVector().empty());
    destroyByClass(cloned, status);
}

TEST(CloneTest, EveryAllocationFailureIsReportedWhereItBelongs) {
    tDescription source;
    prepare(source, 9, kWarning, "source");
    const std::uint64_t fired = keelSweepAllocationFailures([&](std::uint64_t n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        tKeelLeakCheck leaks;
        std::int32_t status = 0;
        // Only clone() runs under the failure; the checks and the destruction below allocate
        // normally.
        iCloneable* cloned = keelRunFailingAt(n, [&] { return source.clone(status); });
        if (n == 1) {
            // No memory for the instance: the registry's status, no object.
            EXPECT_EQ(cloned, nullptr);
            EXPECT_EQ(status, kStatusOutOfMemory);
        } else {
            // The instance exists; the copy's failures stay inside it.
            ASSERT_NE(cloned, nullptr);
            EXPECT_EQ(status, 0);
            tGenericStatusDescription* clone = asDescription(cloned);
            const std::int32_t code = tStatusView(*clone).code();
            if (code != kStatusOutOfMemory) {
                EXPECT_EQ(code, 5);
                EXPECT_TRUE(sameContents(*clone, source));
            }
            std::int32_t local = 0;
            destroyByClass(cloned, local);
            EXPECT_EQ(local, 0);
        }
        EXPECT_EQ(leaks.leakedAllocations(), 0);
    });
    // One more than for the assignment: the instance itself, then the six filled vectors.
    EXPECT_GE(fired, 7u);
}

// --- equality --------------------------------------------------------------------------------

// One value of every kind after fill(1); the equality cases change one of them.
struct tTail {
    tUsageType usage = kU;
    std::int32_t i32 = 5;
    std::uint32_t u32 = 6;
    std::uint64_t u64 = 7;
    std::uint8_t guidLastByte = 8;
    std::u16string_view text = u"text";
};

// Five control elements follow the 8 of `fill`, one for each kind of value. A changed value is
// therefore the last of its vector, and a comparison that stops early would miss it.
void build(tDescription& d, const tTail& tail) {
    fill(d, 1);
    d.set(tail.usage, tail.i32);
    d.set(kU, tail.u32);
    d.set(kU, tail.u64);
    _GUID g = makeGUID(9);
    g.Data4[7] = tail.guidLastByte;
    d.set(kU, tGUID(g));
    d.set(kU, nSTL::wstring(tail.text));
}

struct tEqualityCase {
    const char* name;
    void (*buildOther)(tDescription& other);
    std::uint32_t equal;
    // Test lists name a row by its name, not by its bytes.
    friend void PrintTo(const tEqualityCase& row, std::ostream* out) { *out << row.name; }
};

const tEqualityCase kEqualityCases[] = {
    {"identical", [](tDescription& o) { build(o, {}); }, 1},
    {"warningAgainstSuccess",
     [](tDescription& o) {
         build(o, {});
         o.raise(3);
     },
     1},
    {"oneFailed",
     [](tDescription& o) {
         build(o, {});
         // The contents are still identical here; one failed side is enough to make the two
         // unequal.
         o.raise(-1);
     },
     0},
    {"extraElement",
     [](tDescription& o) {
         build(o, {});
         // Adds a control element and no value, so the five value vectors still agree.
         o.set(kU);
     },
     0},
    {"usageDiffers", [](tDescription& o) { build(o, {.usage = kUsageTypeAttributeName}); }, 0},
    {"i32Differs", [](tDescription& o) { build(o, {.i32 = -5}); }, 0},
    {"u32Differs", [](tDescription& o) { build(o, {.u32 = 0}); }, 0},
    {"u64Differs", [](tDescription& o) { build(o, {.u64 = 7ull << 32}); }, 0},
    {"guidDiffersInOneByte", [](tDescription& o) { build(o, {.guidLastByte = 9}); }, 0},
    {"stringDiffersInCase", [](tDescription& o) { build(o, {.text = u"Text"}); }, 0},
    {"stringIsLonger", [](tDescription& o) { build(o, {.text = u"text "}); }, 0},
    {"dataTypeDiffers",
     [](tDescription& o) {
         // The same i32 vector and counts; only the data type of the element differs.
         fill(o, 1);
         // The values that follow must repeat the defaults of tTail (6, 7, 8 and "text").
         // Otherwise a value would differ too, and the row would pass for the wrong reason.
         o.setWithAttributeID(kU, 5);
         o.set(kU, std::uint32_t{6});
         o.set(kU, std::uint64_t{7});
         _GUID g = makeGUID(9);
         g.Data4[7] = 8;
         o.set(kU, tGUID(g));
         o.set(kU, nSTL::wstring(u"text"));
     },
     0},
    {"sameValuesInAnotherOrder",
     [](tDescription& o) {
         fill(o, 1);
         // With u32 6 before i32 5 each value vector is the same as after `build`; just two
         // control elements have changed places.
         o.set(kU, std::uint32_t{6});
         o.set(kU, std::int32_t{5});
         o.set(kU, std::uint64_t{7});
         _GUID g = makeGUID(9);
         g.Data4[7] = 8;
         o.set(kU, tGUID(g));
         o.set(kU, nSTL::wstring(u"text"));
     },
     0},
};

class EqualityTest : public ::testing::TestWithParam<tEqualityCase> {};
INSTANTIATE_TEST_SUITE_P(Cases, EqualityTest, ::testing::ValuesIn(kEqualityCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(EqualityTest, ComparesControlElementsAndEveryVectorInOrder) {
    const tEqualityCase& c = GetParam();
    tDescription one, other;
    build(one, {});
    c.buildOther(other);
    EXPECT_EQ(one == other, c.equal);
    EXPECT_EQ(other == one, c.equal);
}

TEST(EqualityRuleTest, TwoFailedDescriptionsAreEqualWhateverTheyHold) {
    tDescription a, b;
    fill(a, 1);
    fill(b, 2);
    // Shows that the contents differ, so the equality after raise() comes from the failures alone.
    EXPECT_EQ(a == b, 0u);
    a.raise(-1);
    b.raise(-50);
    EXPECT_EQ(a == b, 1u);
    tDescription empty;
    empty.raise(-3);
    EXPECT_EQ(a == empty, 1u);
}

// --- clear and destruction -------------------------------------------------------------------

TEST(ClearTest, BringsAFailedDescriptionBackToValidAndEmptyKeepingFailureRecords) {
    tKeelLeakCheck leaks;
    {
        tDescription d;
        fill(d, 1);
        // Fail the next growth of the control elements.
        keelFailAllocationsFrom(1);
        // Spare capacity may take some elements first, so elements are added until the description
        // fails; the bound of 64 ends the loop if it never does.
        for (int i = 0; i < 64 && d.isValid() == 1u; ++i) {
            d.set(kU);
        }
        // Memory works again from here, so the failure after clear() comes from what the vector
        // recorded and not from a lack of memory.
        keelResetAllocationFailures();
        ASSERT_EQ(d.code(), kStatusOutOfMemory);
        ASSERT_TRUE(d.getUsageAndDataTypeVector().failed());

        d.clear();
        EXPECT_EQ(d.isValid(), 1u);
        EXPECT_EQ(d.code(), 0);
        EXPECT_FALSE(d.internalStatus().hasImplementationObject());
        // A vector's equality does not look at its failure record: the cleared vector equals a new
        // one and still reports failed().
        EXPECT_TRUE(sameContents(d, tGenericStatusDescription()));
        EXPECT_TRUE(d.getUsageAndDataTypeVector().failed());
        d.set(kU);
        EXPECT_EQ(d.code(), kStatusOutOfMemory);
    }
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

TEST(ClearTest, DestructionReleasesEverything) {
    tKeelLeakCheck leaks;
    {
        tDescription d;
        fill(d, 2);
        d.set(kU, nSTL::vector<tGUID>{tGUID(makeGUID(1)), tGUID(makeGUID(2))});
        d.raise(-7);
    }
    std::int32_t status = 0;
    // This object comes from the class registry instead of the stack. It arrives as a tObject,
    // hence the cast by class ID, and goes back through destroyByClass.
    nVELKAN100::tObject* object =
        tGenericStatusDescription::staticGetClass(status).newInstance(status);
    ASSERT_NE(object, nullptr);
    auto* d = static_cast<tGenericStatusDescription*>(
        object->___CPPKRLDynamicCast(&tGenericStatusDescription::___classID));
    fill(*d, 3);
    destroyByClass(object, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(leaks.leakedAllocations(), 0);
    EXPECT_EQ(leaks.leakedBytes(), 0);
}

} // namespace
} // namespace nBRAXEN100
