// DRAVIK's tStatus2: its lifecycle, deep copies, stream form, hostile streams and every
// out-of-memory branch; iStatus2Description's text and allocation functions.
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <string>
#include <vector>

#include "braxenTestSupport/dravikTestClasses.h"
#include "dravik/dravikStatus.h"
#include "keel/keelMemory.h"
#include "keel/keelTesting.h"
#include "velkan/velkanStream.h"

namespace {

using namespace nDRAVIK100;
using nDRAVIKTEST::testDescriptionOf;
using nDRAVIKTEST::tNotADescription;
using nDRAVIKTEST::tTestDescription;
using nVELKAN100::tMemoryObjectReader;
using nVELKAN100::tMemoryObjectWriter;

// Longer than any string's inline buffer, so copying it allocates.
constexpr const char* kLongFile = "/opt/platform/drivers/measurement/source/someComponent.cpp";

// What a status holds, for comparing a status before and after an operation.
struct tContents {
    std::int32_t code;
    bool hasLocation;
    std::string component;
    std::string file;
    std::uint32_t line;
    // Kept apart from descriptionValue, which is 0 both without a description and with one that is
    // no tTestDescription or holds 0. Comparing both tells these cases apart.
    bool hasDescription;
    std::uint32_t descriptionValue;

    // Member by member. The texts are std::string, so two statuses with their own copies of a file
    // name compare equal; whether they share a description is checked by pointer in the tests that
    // care.
    friend bool operator==(const tContents&, const tContents&) = default;
};

// Copies the texts out of the status, so the result stays usable after the status is cleared,
// raised again or destroyed. Tests rely on this when they take `before` and then change the
// status.
tContents contentsOf(const tStatus2& status) {
    const tTestDescription* description = testDescriptionOf(status);
    return {status.getCode(),
            status.hasImplementationObject(),
            status.getComponent(),
            status.getFile(),
            status.getLine(),
            status.getDescription() != nullptr,
            description != nullptr ? description->value : 0};
}

// Every test checks that the KEEL allocator's live counters end where they started.
class tStatus2Test : public ::testing::Test {
protected:
    // Runs after the test body's locals are destroyed, so a status still holding memory at this
    // point has leaked it. The clone switch is static and an armed allocation failure would
    // outlast the test, so both are put back for the next one.
    void TearDown() override {
        tTestDescription::cloneAnswersForeignObject = false;
        keelResetAllocationFailures();
        EXPECT_EQ(leaks.leakedAllocations(), 0);
        EXPECT_EQ(leaks.leakedBytes(), 0);
    }

    // GoogleTest builds a new fixture object for each test, so the starting counters are taken
    // before the body runs.
    tKeelLeakCheck leaks;
};

// A status raised with a location and a description holding `value`.
void raiseWithDescription(tStatus2& status, std::int32_t code, std::uint32_t value) {
    // Local on purpose: it is gone when the helper returns, so the status must hold a clone. The
    // fixed "caller", kLongFile and 77 serve as marks by which later checks recognise this raise.
    tTestDescription description(value);
    ASSERT_EQ(status._allocateImplementationObject(code, "caller", kLongFile, 77, &description), 0);
}

std::vector<std::uint8_t> streamOf(const tStatus2& status) {
    tMemoryObjectWriter writer;
    std::int32_t writeStatus = 0;
    status.writeExternal(writer, writeStatus);
    EXPECT_EQ(writeStatus, 0);
    // Copied out because the writer, and the buffer it owns, end with this function.
    return {writer.data(), writer.data() + writer.size()};
}

// --- lifecycle ------------------------------------------------------------------------------

TEST_F(tStatus2Test, NewStatusIsSuccessWithoutLocation) {
    tStatus2 status;
    EXPECT_EQ(contentsOf(status), (tContents{0, false, "", "", 0, false, 0}));
    EXPECT_FALSE(status.isFatal());
}

TEST_F(tStatus2Test, RaiseRecordsCodeAndLocation) {
    tStatus2 status;
    EXPECT_EQ(status._allocateImplementationObject(-5, "braxenu", kLongFile, 42, nullptr), 0);
    EXPECT_EQ(contentsOf(status), (tContents{-5, true, "braxenu", kLongFile, 42, false, 0}));
    EXPECT_TRUE(status.isFatal());
}

TEST_F(tStatus2Test, NullTextsAreRecordedEmpty) {
    tStatus2 status;
    // A null text does not mean a missing location: the record is still made, so hasLocation is
    // true and the line is 1 while both texts are empty.
    EXPECT_EQ(status._allocateImplementationObject(3, nullptr, nullptr, 1, nullptr), 0);
    EXPECT_EQ(contentsOf(status), (tContents{3, true, "", "", 1, false, 0}));
}

TEST_F(tStatus2Test, RaiseReplacesTheEarlierRecord) {
    tStatus2 status;
    raiseWithDescription(status, 4, 11);
    // Raised with no description over a record that had one (value 11). The expected contents show
    // that nothing of the old record shines through, and the leak check that the old clone was
    // released.
    EXPECT_EQ(status._allocateImplementationObject(-9, "other", "b.cpp", 8, nullptr), 0);
    EXPECT_EQ(contentsOf(status), (tContents{-9, true, "other", "b.cpp", 8, false, 0}));
}

TEST_F(tStatus2Test, DescriptionIsAnOwnedClone) {
    tStatus2 status;
    {
        tTestDescription description(23);
        status._allocateImplementationObject(-1, "c", "f", 2, &description);
        EXPECT_NE(status.getDescription(), &description);
        // Changes the original after the raise and then lets it go out of scope. Reading 23
        // afterwards, not 99, is possible only if the status took its own copy during the call.
        description.value = 99;
    }
    ASSERT_NE(testDescriptionOf(status), nullptr);
    EXPECT_EQ(testDescriptionOf(status)->value, 23u);
}

// The arguments may be the status's own record, which the call replaces.
TEST_F(tStatus2Test, RaiseFromItsOwnRecordKeepsIt) {
    tStatus2 status;
    raiseWithDescription(status, -3, 5);
    // Must be a copy of the values: the call below is handed pointers into the very record it
    // replaces. An implementation that released the old record before copying the arguments would
    // read freed memory here.
    const tContents before = contentsOf(status);
    status._allocateImplementationObject(status.getCode(), status.getComponent(), status.getFile(),
                                         status.getLine(), status.getDescription());
    EXPECT_EQ(contentsOf(status), before);
}

TEST_F(tStatus2Test, CloneThatIsNoDescriptionIsDestroyed) {
    tStatus2 status;
    tTestDescription description(1);
    // Makes clone() answer an object that is not a description. The raise then reports an error
    // but still keeps the code -4 and the location; only the description is left out. The
    // fixture's leak check covers the rejected clone.
    tTestDescription::cloneAnswersForeignObject = true;
    EXPECT_EQ(status._allocateImplementationObject(-4, "c", "f", 3, &description),
              kDravikStatusNotADescription);
    EXPECT_EQ(contentsOf(status), (tContents{-4, true, "c", "f", 3, false, 0}));
}

TEST_F(tStatus2Test, ClearReleasesEverything) {
    tStatus2 status;
    raiseWithDescription(status, -7, 1);
    // Clearing resets the code as well as the record, so the status equals a new one, and the leak
    // check sees that record, file name and clone were released.
    status.clear();
    EXPECT_EQ(contentsOf(status), (tContents{0, false, "", "", 0, false, 0}));
}

TEST_F(tStatus2Test, CopyIsDeepAndIndependent) {
    tStatus2 source;
    raiseWithDescription(source, -12, 31);
    tStatus2 copy(source);
    EXPECT_EQ(contentsOf(copy), contentsOf(source));
    EXPECT_NE(copy.getDescription(), source.getDescription());
    // With the source emptied, the copy can still show -12, its texts and the value 31 only if it
    // shares no storage with the source.
    source.clear();
    EXPECT_EQ(contentsOf(copy), (tContents{-12, true, "caller", kLongFile, 77, true, 31}));
}

TEST_F(tStatus2Test, AssignmentReplacesTheTarget) {
    tStatus2 source;
    raiseWithDescription(source, -12, 31);
    tStatus2 target;
    raiseWithDescription(target, 6, 2);
    target = source;
    EXPECT_EQ(contentsOf(target), contentsOf(source));
    EXPECT_NE(target.getDescription(), source.getDescription());

    // A source without a location takes the target's away.
    tStatus2 plain;
    // Writes the code alone. No implementation object comes into being, so this status carries 9
    // without a location.
    plain.getCodeReference() = 9;
    target = plain;
    EXPECT_EQ(contentsOf(target), (tContents{9, false, "", "", 0, false, 0}));
}

TEST_F(tStatus2Test, SelfAssignmentChangesNothing) {
    tStatus2 status;
    raiseWithDescription(status, -2, 8);
    // The pointer is kept as well as the contents: an assignment that cloned the description and
    // released the old one would leave equal contents at another address, and the last check would
    // fail.
    const iStatus2Description* description = status.getDescription();
    const tContents before = contentsOf(status);
    EXPECT_EQ(status._assign(status), 0);
    // The reference lets operator= receive the object itself as its source, after _assign was
    // tried directly and had to answer 0.
    tStatus2& alias = status;
    status = alias;
    EXPECT_EQ(contentsOf(status), before);
    EXPECT_EQ(status.getDescription(), description);
}

// --- stream form ----------------------------------------------------------------------------

struct tRoundTripCase {
    const char* name;
    std::int32_t code;
    bool withLocation;
    // Counts only together with withLocation, because a description is passed to the status by the
    // raise that also records the location.
    bool withDescription;
};

// GoogleTest prints a case by its name, not by its bytes (which include padding).
void PrintTo(const tRoundTripCase& c, std::ostream* out) {
    *out << c.name;
}

// Derives from the leak-checking fixture, so each case of the table is also checked for lost
// allocations.
class tStatus2RoundTrip : public tStatus2Test,
                          public ::testing::WithParamInterface<tRoundTripCase> {};

TEST_P(tStatus2RoundTrip, ReadGivesBackWhatWasWritten) {
    const tRoundTripCase& c = GetParam();
    tStatus2 source;
    // Sets the code for the cases without a location, which get nothing else. Where a location
    // follows, the raise sets the same code again.
    source.getCodeReference() = c.code;
    if (c.withLocation) {
        tTestDescription description(0xA1B2C3D4);
        source._allocateImplementationObject(c.code, "braxenu", kLongFile, 1234,
                                             c.withDescription ? &description : nullptr);
    }
    const std::vector<std::uint8_t> bytes = streamOf(source);

    // Into a fresh status, and into one whose earlier contents must give way.
    tStatus2 fresh;
    tStatus2 used;
    raiseWithDescription(used, 2, 5);
    for (tStatus2* target : {&fresh, &used}) {
        tMemoryObjectReader reader(bytes.data(), bytes.size());
        std::int32_t status = 0;
        target->readExternal(reader, status);
        EXPECT_EQ(status, 0);
        // The read must consume exactly what the write produced. A byte left over would shift
        // whatever follows a status in a longer stream.
        EXPECT_EQ(reader.remaining(), 0u);
        EXPECT_EQ(contentsOf(*target), contentsOf(source));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, tStatus2RoundTrip,
    ::testing::Values(tRoundTripCase{"Success", 0, false, false},
                      tRoundTripCase{"WarningWithoutLocation", 5, false, false},
                      tRoundTripCase{"ErrorWithoutLocation", -50352, false, false},
                      tRoundTripCase{"ErrorWithLocation", -9, true, false},
                      tRoundTripCase{"WarningWithDescription", 3, true, true},
                      tRoundTripCase{"ErrorWithDescription", -89000, true, true}),
    [](const ::testing::TestParamInfo<tRoundTripCase>& info) { return info.param.name; });

TEST_F(tStatus2Test, StreamFormIsCodeFlagAndLocation) {
    tStatus2 plain;
    plain.getCodeReference() = -2;
    // Eight bytes in all: -2 is 0xFFFFFFFE, stored low byte first as FE FF FF FF, then the
    // location flag 0 as four bytes. Without a location nothing follows the flag.
    EXPECT_EQ(streamOf(plain), (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));

    tStatus2 located;
    raiseWithDescription(located, -2, 17);
    const std::vector<std::uint8_t> bytes = streamOf(located);
    tMemoryObjectReader reader(bytes.data(), bytes.size());
    // The reads below share this one status, which is checked once before the object is used.
    // Their order is the stream's order: code, flag, component, file, line, description.
    std::int32_t status = 0;
    EXPECT_EQ(reader.readI32(status), -2);
    EXPECT_EQ(reader.readU32(status), 1u);
    EXPECT_EQ(reader.readString(status), "caller");
    EXPECT_EQ(reader.readString(status), kLongFile);
    EXPECT_EQ(reader.readU32(status), 77u);
    nVELKAN100::iExternalizable* object = reader.readObject(status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(object, nullptr);
    // The reader answers the object through its iExternalizable part. The cast by class ID finds
    // the tTestDescription part, or null if the stream held another class.
    auto* description =
        static_cast<tTestDescription*>(object->___CPPKRLDynamicCast(&tTestDescription::___classID));
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->value, 17u);
    EXPECT_EQ(reader.remaining(), 0u);
    // An object read from a stream belongs to the caller. Without this delete the fixture's leak
    // check would fail.
    nVELKAN100::velkanDeleteByClass(description);
}

TEST_F(tStatus2Test, ReadWithNegativeStatusDoesNothing) {
    tStatus2 source;
    raiseWithDescription(source, -4, 1);
    const std::vector<std::uint8_t> bytes = streamOf(source);
    tStatus2 target;
    raiseWithDescription(target, 7, 2);
    const tContents before = contentsOf(target);
    tMemoryObjectReader reader(bytes.data(), bytes.size());
    // An error already present on entry stops the read before its first byte: the position stays
    // 0, the status stays -1 and the target keeps its contents.
    std::int32_t status = -1;
    target.readExternal(reader, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(reader.position(), 0u);
    EXPECT_EQ(contentsOf(target), before);
}

// --- hostile streams ------------------------------------------------------------------------

// Reads `bytes` into a status holding earlier contents and expects a negative status (or
// exactly `expected`), the earlier contents unchanged, and (through the fixture) no leak.
void expectRefused(const std::vector<std::uint8_t>& bytes, std::int32_t expected = 0) {
    tStatus2 target;
    raiseWithDescription(target, 6, 44);
    const tContents before = contentsOf(target);
    tMemoryObjectReader reader(bytes.data(), bytes.size());
    std::int32_t status = 0;
    target.readExternal(reader, status);
    EXPECT_LT(status, 0);
    if (expected != 0) {
        EXPECT_EQ(status, expected);
    }
    EXPECT_EQ(contentsOf(target), before);
}

TEST_F(tStatus2Test, LocationFlagOtherThanZeroOrOneIsRefused) {
    // Only 0 and 1 are legal, so a reader that took any nonzero word as "location present" would
    // fail here. The two large values have the top bit set and would be negative as signed
    // numbers.
    for (std::uint32_t flag : {2u, 7u, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(flag);
        tMemoryObjectWriter writer;
        std::int32_t status = 0;
        writer.writeI32(-1, status);
        writer.writeU32(flag, status);
        // The stream goes on with texts, line and a null object after the wrong flag, so the
        // refusal cannot be blamed on an early end. The exact status is checked for that reason.
        writer.writeString("c", status);
        writer.writeString("f", status);
        writer.writeU32(1, status);
        writer.writeObject(nullptr, status);
        ASSERT_EQ(status, 0);
        expectRefused({writer.data(), writer.data() + writer.size()}, kDravikStatusBadStream);
    }
}

TEST_F(tStatus2Test, TruncatedStreamIsRefusedAtEveryLength) {
    tStatus2 source;
    raiseWithDescription(source, -89000, 0x01020304);
    const std::vector<std::uint8_t> bytes = streamOf(source);
    // Stops one short of the full size, at which the read would succeed. The cut falls inside each
    // field in turn, from no bytes at all up to all but the last, so only a negative status is
    // asked for, not a given one.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        expectRefused({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)});
    }
}

TEST_F(tStatus2Test, ObjectThatIsNoDescriptionIsRefused) {
    tNotADescription object;
    object.value = 3;
    tMemoryObjectWriter writer;
    std::int32_t status = 0;
    writer.writeI32(-1, status);
    writer.writeU32(1, status);
    writer.writeString("c", status);
    // The long name allocates, and it comes before the object in the stream. A refusal of the
    // object must therefore also release what was read earlier, or the leak check reports it.
    writer.writeString(kLongFile, status);
    writer.writeU32(1, status);
    writer.writeObject(&object, status);
    ASSERT_EQ(status, 0);
    expectRefused({writer.data(), writer.data() + writer.size()}, kDravikStatusNotADescription);
}

// --- out of memory --------------------------------------------------------------------------

// Fails each allocation of _allocateImplementationObject in turn: the code is always set,
// the call answers an error exactly when something was lost, and nothing leaks.
TEST_F(tStatus2Test, RaiseUnderEveryAllocationFailure) {
    const tTestDescription description(5);
    const std::uint64_t fired = keelSweepAllocationFailures([&](std::uint64_t n) {
        SCOPED_TRACE(n);
        // Taken before the inner block and checked after it, so the status is already destroyed
        // when the counters are compared. A leak is thus tied to the single n that caused it.
        const tKeelLeakCheck attemptLeaks;
        {
            tStatus2 status;
            // Comes before the failure is armed, so its allocations do not count towards n and the
            // earlier record is complete.
            raiseWithDescription(status, 2, 1);
            const std::uint64_t injected = keelInjectedFailures();
            keelFailAllocationAt(n);
            const std::int32_t result =
                status._allocateImplementationObject(-50, "braxenu", kLongFile, 9, &description);
            // Tells whether the n-th allocation was reached within the call. When n is larger than
            // the number of allocations the call makes, nothing fails and the full result is
            // expected instead.
            const bool failed = keelInjectedFailures() != injected;
            EXPECT_EQ(status.getCode(), -50);
            if (failed) {
                EXPECT_LT(result, 0);
                // Whatever survived is from this raise, never the earlier one.
                EXPECT_NE(contentsOf(status).descriptionValue, 1u);
                EXPECT_NE(status.getLine(), 77u);
            } else {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(contentsOf(status),
                          (tContents{-50, true, "braxenu", kLongFile, 9, true, 5}));
            }
        }
        EXPECT_EQ(attemptLeaks.leakedAllocations(), 0);
    });
    // The record, the file name and the description's clone.
    EXPECT_GE(fired, 3u);
}

TEST_F(tStatus2Test, AssignUnderEveryAllocationFailure) {
    tStatus2 source;
    raiseWithDescription(source, -31, 4);
    const std::uint64_t fired = keelSweepAllocationFailures([&](std::uint64_t n) {
        SCOPED_TRACE(n);
        const tKeelLeakCheck attemptLeaks;
        {
            tStatus2 target;
            raiseWithDescription(target, 2, 1);
            const std::uint64_t injected = keelInjectedFailures();
            keelFailAllocationAt(n);
            const std::int32_t result = target._assign(source);
            const bool failed = keelInjectedFailures() != injected;
            // The code arrives even when the rest cannot be copied: it needs no allocation, and a
            // caller must not take a failed copy of an error for success.
            EXPECT_EQ(target.getCode(), -31);
            if (failed) {
                EXPECT_LT(result, 0);
            } else {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(contentsOf(target), contentsOf(source));
            }
        }
        EXPECT_EQ(attemptLeaks.leakedAllocations(), 0);
    });
    EXPECT_GE(fired, 3u);
}

// A read that runs out of memory leaves the status as it was.
TEST_F(tStatus2Test, ReadUnderEveryAllocationFailure) {
    tStatus2 source;
    raiseWithDescription(source, -31, 4);
    const std::vector<std::uint8_t> bytes = streamOf(source);
    const std::uint64_t fired = keelSweepAllocationFailures([&](std::uint64_t n) {
        SCOPED_TRACE(n);
        const tKeelLeakCheck attemptLeaks;
        {
            tStatus2 target;
            raiseWithDescription(target, 2, 1);
            // Unlike a raise or an assignment, a failed read must leave everything as it was, the
            // code included. The new parts therefore have to be complete before the old ones are
            // given up.
            const tContents before = contentsOf(target);
            tMemoryObjectReader reader(bytes.data(), bytes.size());
            std::int32_t status = 0;
            const std::uint64_t injected = keelInjectedFailures();
            keelFailAllocationAt(n);
            target.readExternal(reader, status);
            if (keelInjectedFailures() != injected) {
                EXPECT_LT(status, 0);
                EXPECT_EQ(contentsOf(target), before);
            } else {
                EXPECT_EQ(status, 0);
                EXPECT_EQ(contentsOf(target), contentsOf(source));
            }
        }
        EXPECT_EQ(attemptLeaks.leakedAllocations(), 0);
    });
    // The file name, the description, the record.
    EXPECT_GE(fired, 3u);
}

// --- iStatus2Description --------------------------------------------------------------------

// A description whose class is unknown to the registry.
class tUnregisteredDescription : public tTestDescription {
public:
    // An empty class has no name to offer, so toString has to fall back to a fixed text.
    const nVELKAN100::tClass getClass(std::int32_t&) const override { return {}; }
};

TEST_F(tStatus2Test, ToStringWritesTheClassNameTruncated) {
    const tTestDescription description;
    char buffer[64];
    description.toString(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "dravikTest::tTestDescription");

    // The fill makes writes beyond the given size visible. With size 5 the text is cut to "drav"
    // plus the terminator at index 4, and index 5 must still be 'x'.
    std::memset(buffer, 'x', sizeof buffer);
    description.toString(buffer, 5);
    EXPECT_STREQ(buffer, "drav");
    EXPECT_EQ(buffer[5], 'x');

    // Size 1 has room for the terminator alone.
    description.toString(buffer, 1);
    EXPECT_STREQ(buffer, "");

    // Size 0 leaves no room even for a terminator, so the buffer must not be touched.
    buffer[0] = 'x';
    description.toString(buffer, 0);
    EXPECT_EQ(buffer[0], 'x');

    const tUnregisteredDescription unregistered;
    unregistered.toString(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "iStatus2Description");
}

TEST_F(tStatus2Test, CastsAnswerEveryPartAndNothingElse) {
    tTestDescription description;
    iStatus2Description* base = &description;
    // Each expected address comes from a static_cast, because a base part may lie at another
    // address than the whole object. An unrelated class ID answers null.
    EXPECT_EQ(base->___CPPKRLDynamicCast(&iStatus2Description::___classID), base);
    EXPECT_EQ(base->___CPPKRLDynamicCast(&nVELKAN100::iCloneableExternalizable::___classID),
              static_cast<nVELKAN100::iCloneableExternalizable*>(&description));
    EXPECT_EQ(base->___CPPKRLDynamicCast(&nVELKAN100::iExternalizable::___classID),
              static_cast<nVELKAN100::iExternalizable*>(&description));
    EXPECT_EQ(base->___CPPKRLDynamicCast(&nVELKAN100::tObject::___classID),
              static_cast<nVELKAN100::tObject*>(&description));
    EXPECT_EQ(base->___CPPKRLDynamicCast(&tNotADescription::___classID), nullptr);
}

struct tAllocationCase {
    std::int32_t before;
    std::int32_t after;
};

TEST_F(tStatus2Test, AllocationFunctionReportsOutOfMemoryIntoTheStatus) {
    // An out-of-memory error replaces 0 and also the warning 3, but not the earlier error -7: the
    // first error stays.
    for (const tAllocationCase c :
         {tAllocationCase{0, kKeelStatusOutOfMemory}, tAllocationCase{3, kKeelStatusOutOfMemory},
          tAllocationCase{-7, -7}}) {
        SCOPED_TRACE(c.before);
        std::int32_t status = c.before;
        keelFailAllocationAt(1);
        // The class's allocation function takes the status and answers null on failure. The new
        // expression then skips the constructor and yields null, so no exception is involved.
        tTestDescription* description = new (0u, &status) tTestDescription();
        EXPECT_EQ(description, nullptr);
        EXPECT_EQ(status, c.after);
    }
    std::int32_t status = 0;
    tTestDescription* description = new (0u, &status) tTestDescription(3);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(status, 0);
    // Exactly one allocation is live while the object exists. The delete below gives it back
    // before TearDown compares the counters.
    EXPECT_EQ(leaks.leakedAllocations(), 1);
    delete description;
}

} // namespace
