// VELKAN's class model: casts by identity, the cached class, class values, the registry of
// records, destruction by class, the version check and tGUID.
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "velkan/velkanTesting.h"
#include "velkanTestClasses.h"

namespace nVELKANTEST {
namespace {

// --- casts ----------------------------------------------------------------------------------

// Reaches the interfaces' protected casts.
struct tCastProbe : iCloneableExternalizable {
    // Each probe converts the sample to the base it is named for, which makes the compiler apply
    // that base's offset, and then asks that base's own static cast. The inner static_cast to
    // const picks the const overload. A null sample converts to a null base pointer, so the null
    // case reaches the cast unchanged.
    static const void* asObject(tSample* s, tClassIdentity id, bool constant) {
        tObject* part = s;
        return constant ? tObject::___CPPKRLCast(static_cast<const tObject*>(part), id)
                        : tObject::___CPPKRLCast(part, id);
    }
    static const void* asCloneable(tSample* s, tClassIdentity id, bool constant) {
        iCloneable* part = s;
        return constant ? iCloneable::___CPPKRLCast(static_cast<const iCloneable*>(part), id)
                        : iCloneable::___CPPKRLCast(part, id);
    }
    static const void* asExternalizable(tSample* s, tClassIdentity id, bool constant) {
        iExternalizable* part = s;
        return constant
                   ? iExternalizable::___CPPKRLCast(static_cast<const iExternalizable*>(part), id)
                   : iExternalizable::___CPPKRLCast(part, id);
    }
    static const void* asBoth(tSample* s, tClassIdentity id, bool constant) {
        iCloneableExternalizable* part = s;
        return constant ? iCloneableExternalizable::___CPPKRLCast(
                              static_cast<const iCloneableExternalizable*>(part), id)
                        : iCloneableExternalizable::___CPPKRLCast(part, id);
    }
};

// kNone means that the cast must answer null, not that the row is skipped.
enum class tPart { kNone, kObject, kCloneable, kExternalizable, kBoth };

// Gives the address a row must produce, computed with the compiler's own upcasts. It is compared
// as an untyped pointer, so a cast that finds the right class but forgets the offset of its part
// fails the test.
const void* partOf(tSample* s, tPart part) {
    switch (part) {
    case tPart::kObject:
        return static_cast<tObject*>(s);
    case tPart::kCloneable:
        return static_cast<iCloneable*>(s);
    case tPart::kExternalizable:
        return static_cast<iExternalizable*>(s);
    case tPart::kBoth:
        return static_cast<iCloneableExternalizable*>(s);
    case tPart::kNone:
        break;
    }
    return nullptr;
}

// One question to one probe: start from the part that `cast` selects, ask for `id`, and expect the
// address of the part `expected`.
struct tCastCase {
    const char* name;
    const void* (*cast)(tSample*, tClassIdentity, bool);
    tClassIdentity id;
    tPart expected;
};

// An interface answers for itself and its bases, but not for siblings or derived classes. From
// iCloneable, tObject gives the object part, while iCloneableExternalizable gives null although
// the sample has that part too. Both interfaces must lead to the same tObject address, since the
// sample has one object part that they share.
const tCastCase kCastCases[] = {
    {"tObject/own", &tCastProbe::asObject, &tObject::___classID, tPart::kObject},
    {"tObject/iCloneable", &tCastProbe::asObject, &iCloneable::___classID, tPart::kNone},
    {"tObject/iExternalizable", &tCastProbe::asObject, &iExternalizable::___classID, tPart::kNone},
    {"iCloneable/own", &tCastProbe::asCloneable, &iCloneable::___classID, tPart::kCloneable},
    {"iCloneable/tObject", &tCastProbe::asCloneable, &tObject::___classID, tPart::kObject},
    {"iCloneable/iExternalizable", &tCastProbe::asCloneable, &iExternalizable::___classID,
     tPart::kNone},
    {"iCloneable/both", &tCastProbe::asCloneable, &iCloneableExternalizable::___classID,
     tPart::kNone},
    {"iExternalizable/own", &tCastProbe::asExternalizable, &iExternalizable::___classID,
     tPart::kExternalizable},
    {"iExternalizable/tObject", &tCastProbe::asExternalizable, &tObject::___classID,
     tPart::kObject},
    {"iExternalizable/iCloneable", &tCastProbe::asExternalizable, &iCloneable::___classID,
     tPart::kNone},
    {"both/own", &tCastProbe::asBoth, &iCloneableExternalizable::___classID, tPart::kBoth},
    {"both/iCloneable", &tCastProbe::asBoth, &iCloneable::___classID, tPart::kCloneable},
    {"both/iExternalizable", &tCastProbe::asBoth, &iExternalizable::___classID,
     tPart::kExternalizable},
    {"both/tObject", &tCastProbe::asBoth, &tObject::___classID, tPart::kObject},
    {"both/a derived class", &tCastProbe::asBoth, &tSample::___classID, tPart::kNone},
    {"both/tGUID", &tCastProbe::asBoth, &tGUID::___classID, tPart::kNone},
};

TEST(VelkanCast, InterfacesAnswerTheirOwnAndTheirBasesIdentities) {
    tSample sample;
    for (const tCastCase& c : kCastCases) {
        SCOPED_TRACE(c.name);
        // Runs the const and the non-const overload against the same expectation, so the two
        // cannot drift apart.
        for (const bool constant : {false, true}) {
            EXPECT_EQ(c.cast(&sample, c.id, constant), partOf(&sample, c.expected));
            EXPECT_EQ(c.cast(nullptr, c.id, constant), nullptr) << "a null object stays null";
        }
    }
}

// The interfaces derive from tObject, so a bare tObject has none of their parts and must answer
// null for them.
TEST(VelkanCast, DynamicCastOfAPlainObjectAnswersOnlyItsOwnIdentity) {
    tObject object;
    const tObject& constant = object;
    EXPECT_EQ(object.___CPPKRLDynamicCast(&tObject::___classID), &object);
    EXPECT_EQ(constant.___CPPKRLDynamicCast(&tObject::___classID), &object);
    EXPECT_EQ(object.___CPPKRLDynamicCast(&iCloneable::___classID), nullptr);
    EXPECT_EQ(constant.___CPPKRLDynamicCast(&iExternalizable::___classID), nullptr);
    EXPECT_EQ(&object.___ORBGetTObject(), &object);
}

TEST(VelkanCast, ClassIdentitiesHoldTheirOwnAddresses) {
    for (const tClassIdentity id :
         {&tObject::___classID, &iCloneable::___classID, &iExternalizable::___classID,
          &iCloneableExternalizable::___classID, &tGUID::___classID}) {
        // An identity is a slot that holds its own address. Distinct slots have distinct
        // addresses, so two classes cannot share an identity by accident.
        EXPECT_EQ(*id, static_cast<void*>(id));
    }
}

// The static casts above answer null when a base is asked for tSample. The dynamic cast, called
// here through the object part, is answered by the real class of the object and so reaches tSample
// as well.
TEST(VelkanCast, ADerivedClassIsReachedFromItsObjectPart) {
    tSample sample;
    const tObject& object = sample;
    EXPECT_EQ(object.___CPPKRLDynamicCast(&tSample::___classID), &sample);
    // The expected value needs the upcast: the answer points at the interface part, whose address
    // may differ from that of the sample itself.
    EXPECT_EQ(object.___CPPKRLDynamicCast(&iExternalizable::___classID),
              static_cast<iExternalizable*>(&sample));
    EXPECT_EQ(object.___CPPKRLDynamicCast(&tNode::___classID), nullptr);
}

// --- the cached class -----------------------------------------------------------------------

TEST(VelkanCachedClass, GetClassFillsAnEmptyCacheOnlyWithoutError) {
    // Follows one cache through its states: empty at first, still empty after a call under an
    // error, filled by the first call with status 0, and then answered from the cache.
    tSample sample;
    std::int32_t status = 0;
    EXPECT_TRUE(sample.getTObjectClass(status).isEmpty());

    // Any negative number would do here; -4 is chosen so that a changed status would be noticed.
    status = -4;
    EXPECT_TRUE(sample.getClass(status).isEmpty());
    EXPECT_EQ(status, -4);
    EXPECT_TRUE(sample.getTObjectClass(status).isEmpty());

    status = 0;
    const tClass filled = sample.getClass(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(filled, tClass(&tSample::record));
    // getTObjectClass reads the cache without filling it, so this shows that getClass stored its
    // answer and did not merely return it.
    EXPECT_EQ(sample.getTObjectClass(status), filled);

    status = -4;
    EXPECT_EQ(sample.getClass(status), filled) << "a filled cache is answered whatever the status";
}

TEST(VelkanCachedClass, TheCacheIsAReferenceAndSetTObjectClassStores) {
    tSample sample;
    std::int32_t status = 0;
    // The record of another class is stored on purpose. getClass on a tSample would find tSample's
    // record by itself, so getting tNode's back proves that a filled cache takes precedence.
    const tClass bound(&tNode::record, 77);
    sample.setTObjectClass(bound, status);
    EXPECT_EQ(sample.getClass(status), bound);

    // Assigning to the result works because getTObjectClass hands out a reference to the cache
    // itself. If it returned a copy, the next line would still see the tNode class.
    sample.getTObjectClass(status) = tClass(&tPlain::record);
    EXPECT_EQ(sample.getClass(status), tClass(&tPlain::record));

    status = -1;
    sample.setTObjectClass(tClass(), status);
    EXPECT_EQ(sample.getTObjectClass(status), tClass(&tPlain::record))
        << "a negative status stores nothing";
}

TEST(VelkanCachedClass, CopyAndAssignmentLeaveTheCacheAlone) {
    std::int32_t status = 0;
    tSample source(1, u"a");
    // Gives the source a class that neither the copy nor the target has, so that a cache taken
    // over by mistake would show.
    source.setTObjectClass(tClass(&tNode::record, 5), status);

    const tSample copy(source);
    EXPECT_TRUE(copy.getTObjectClass(status).isEmpty());

    tSample target;
    target.setTObjectClass(tClass(&tSample::record), status);
    // Assigns the object part alone first and then the whole sample, since the two run different
    // assignment operators and both must leave the cache as it is.
    static_cast<tObject&>(target) = source;
    target = source;
    EXPECT_EQ(target.getTObjectClass(status), tClass(&tSample::record));
    // Shows that the assignment did happen and carried the fields; without it an assignment that
    // did nothing would pass.
    EXPECT_EQ(target.id, 1u);
}

// --- class values and the registry ----------------------------------------------------------

class VelkanRegistry : public tVelkanTest {};

// Runs `look` over and over on `count` threads while `work` runs on this one, and answers how
// many of the looks answered false.
template <class Look, class Work> int failedLooksDuring(int count, Look look, Work work) {
    std::atomic<bool> stop{false};
    std::atomic<int> failed{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < count; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                if (!look()) {
                    ++failed;
                }
            }
        });
    }
    work();
    stop = true;
    for (std::thread& reader : readers) {
        reader.join();
    }
    return failed.load();
}

TEST_F(VelkanRegistry, ForNameAnswersTheRecordBoundToTheRegistry) {
    std::int32_t status = 0;
    const tClass sampleClass = tClass::forName("test::tSample", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(sampleClass.getRecord(), &tSample::record);
    // A class found by name carries a registry word that is not 0 and is the same for the classes
    // found here. One built directly from a record has the word 0, as the last check shows.
    EXPECT_NE(sampleClass.getRegistryWord(), 0u);
    EXPECT_STREQ(sampleClass.getName(status), "test::tSample");
    EXPECT_EQ(tClass::forName("test::tNode", status).getRegistryWord(),
              sampleClass.getRegistryWord());
    EXPECT_EQ(tClass(&tSample::record).getRegistryWord(), 0u);
}

TEST_F(VelkanRegistry, NewInstanceAndDeleteInstanceGoThroughTheRecord) {
    std::int32_t status = 0;
    const tClass sampleClass = tClass::forName("test::tSample", status);
    // Counted after the lookup, so that memory the lookup might use does not enter the difference.
    // One instance must then cost exactly one allocation.
    const std::size_t before = keelLiveAllocations();
    tObject* object = sampleClass.newInstance(status);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(status, 0);
    // newInstance returns a tObject, so the dynamic cast is the way to see that the factory made a
    // tSample.
    EXPECT_NE(object->___CPPKRLDynamicCast(&tSample::___classID), nullptr);
    EXPECT_EQ(keelLiveAllocations(), before + 1);
    sampleClass.deleteInstance(object, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(keelLiveAllocations(), before);
}

TEST_F(VelkanRegistry, NewInstancePassesTheFactorysStatus) {
    std::int32_t status = 0;
    // The factory's own code must arrive as it is, not replaced by a general code of the registry.
    EXPECT_EQ(tClass::forName("test::tRefusing", status).newInstance(status), nullptr);
    EXPECT_EQ(status, kRefusedStatus);

    status = 0;
    const tClass sampleClass = tClass::forName("test::tSample", status);
    // Arms the failure after the lookup, so the next allocation is the one for the instance. The
    // status is the Keel out-of-memory code and not the VELKAN one, a difference that callers of
    // newInstance have to allow for.
    keelFailAllocationAt(1);
    EXPECT_EQ(sampleClass.newInstance(status), nullptr);
    EXPECT_EQ(status, kKeelStatusOutOfMemory);
}

// Each status code VELKAN sets merges: an error stays, success takes the code, a warning
// gives way to the error.
struct tMergeCase {
    std::int32_t before;
    std::int32_t after;
};

// Row i for the given code. With a code of -20, a status of 0 becomes -20, a warning of 5 becomes
// -20, and an error of -3 stays -3. The loops that use this run to 3, the number of rows, and must
// change along with it.
constexpr tMergeCase mergeCases(std::int32_t code, std::size_t i) {
    const tMergeCase cases[] = {{0, code}, {5, code}, {-3, -3}};
    return cases[i];
}

TEST_F(VelkanRegistry, AnUnknownNameGivesAnEmptyClassAndMerges) {
    for (std::size_t i = 0; i < 3; ++i) {
        const tMergeCase c = mergeCases(kVelkanStatusUnknownClass, i);
        // Besides an unknown, an empty and a null name, the list has a registered name cut by one
        // character and one with a space added, so a match on a prefix or on trimmed text would be
        // caught. The cast gives the null the same type as the literals, which the braced list
        // needs.
        for (const char* name : {"test::tMissing", "", static_cast<const char*>(nullptr),
                                 "test::tSampl", "test::tSample "}) {
            std::int32_t status = c.before;
            EXPECT_TRUE(tClass::forName(name, status).isEmpty());
            // The null name is replaced in the message because streaming a null character pointer
            // is undefined.
            EXPECT_EQ(status, c.after) << (name != nullptr ? name : "(null)");
        }
    }
}

TEST_F(VelkanRegistry, ForNameDoesNothingOnANegativeStatusAndKeepsAWarning) {
    std::int32_t status = -3;
    EXPECT_TRUE(tClass::forName("test::tSample", status).isEmpty());
    EXPECT_EQ(status, -3);
    // A positive status is a warning and does not stop the lookup. Success leaves it at 5 and does
    // not reset it to 0.
    status = 5;
    EXPECT_EQ(tClass::forName("test::tSample", status).getRecord(), &tSample::record);
    EXPECT_EQ(status, 5);
}

TEST_F(VelkanRegistry, AnEmptyClassHasNoNameAndMakesOrDeletesNothing) {
    const tClass empty;
    std::int32_t status = 0;
    // An empty class gives an empty string, not null, so the name can be used without a check, and
    // asking for it is not an error.
    EXPECT_STREQ(empty.getName(status), "");
    EXPECT_EQ(status, 0);

    // A real object is passed to the empty class to show that it is left alone. It must survive
    // three deleteInstance calls, because the last line of the test deletes it for good.
    tObject* object = tClass(&tSample::record).newInstance(status);
    ASSERT_NE(object, nullptr);
    for (std::size_t i = 0; i < 3; ++i) {
        const tMergeCase c = mergeCases(kVelkanStatusEmptyClass, i);
        status = c.before;
        EXPECT_EQ(empty.newInstance(status), nullptr);
        EXPECT_EQ(status, c.after);
        status = c.before;
        empty.deleteInstance(object, status);
        EXPECT_EQ(status, c.after);
    }
    // Works where the empty class did not, since it takes the class from the object.
    velkanDeleteByClass(object);
}

TEST_F(VelkanRegistry, AClassExistsWhileItsRecordLives) {
    const std::size_t count = velkanRegisteredClassCount();
    std::int32_t status = 0;
    {
        // Constructing a record enters it in the registry and destroying it takes it out, so the
        // inner block is the lifetime of the class name. It borrows tSample's factory and
        // identity: a record's name need not be that of the type it makes.
        const tClassImplementation record("test::tTransient", &testFactory<tSample>, &testDeleter,
                                          &tSample::___classID);
        EXPECT_EQ(velkanRegisteredClassCount(), count + 1);
        EXPECT_EQ(tClass::forName("test::tTransient", status).getRecord(), &record);
        EXPECT_STREQ(record.getName(), "test::tTransient");
        EXPECT_EQ(record.getClassID(), &tSample::___classID);
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(velkanRegisteredClassCount(), count);
    EXPECT_TRUE(tClass::forName("test::tTransient", status).isEmpty());
    EXPECT_EQ(status, kVelkanStatusUnknownClass);
}

TEST_F(VelkanRegistry, TheNameIsCopied) {
    // A writable array, so the caller's text can be changed after the record is made. The length
    // is meant to go past any buffer inside the string object.
    char name[] = "test::tCopiedNameLongerThanTheShortBuffer";
    const tClassImplementation record(name, &testFactory<tSample>, &testDeleter,
                                      &tSample::___classID);
    // Overwrites the characters but keeps the terminating zero. If the record pointed at this
    // array, the lookup by the old name would fail.
    std::memset(name, 'x', sizeof name - 1);
    std::int32_t status = 0;
    EXPECT_EQ(tClass::forName("test::tCopiedNameLongerThanTheShortBuffer", status).getRecord(),
              &record);
}

TEST_F(VelkanRegistry, TheMostRecentRecordOfANameWins) {
    const std::size_t count = velkanRegisteredClassCount();
    // Optionals allow the two records to be destroyed in either order, which plain locals would
    // not.
    std::optional<tClassImplementation> first, second;
    first.emplace("test::tTwin", &testFactory<tSample>, &testDeleter, &tSample::___classID);
    second.emplace("test::tTwin", &testFactory<tNode>, &testDeleter, &tNode::___classID);
    // Both records count although they share a name; the older one is hidden, not replaced.
    EXPECT_EQ(velkanRegisteredClassCount(), count + 2);

    std::int32_t status = 0;
    EXPECT_EQ(tClass::forName("test::tTwin", status).getRecord(), &*second);
    // Removing the newer record uncovers the older one. Then the newer is entered again and the
    // older removed from beneath it, which must not disturb the lookup.
    second.reset();
    EXPECT_EQ(tClass::forName("test::tTwin", status).getRecord(), &*first);
    second.emplace("test::tTwin", &testFactory<tNode>, &testDeleter, &tNode::___classID);
    first.reset();
    EXPECT_EQ(tClass::forName("test::tTwin", status).getRecord(), &*second);
    EXPECT_EQ(status, 0);
    second.reset();
    EXPECT_TRUE(tClass::forName("test::tTwin", status).isEmpty());
    EXPECT_EQ(velkanRegisteredClassCount(), count);
}

// Names alike find their own records: prefixes of each other, names shorter than a word, and
// names of one length that differ only between the words a lookup hashes.
TEST_F(VelkanRegistry, NamesAlikeFindTheirOwnRecords) {
    // The last three names have 32 characters, begin with "test::tQ" and end with "lastword". The
    // second differs from the first at index 9 and the third at index 22, so a lookup must compare
    // whole names and not just their hashes.
    const char* const names[] = {
        "t",
        "tA",
        "test::tA",
        "test::tAB",
        "test::tQ0123middle__9876lastword",
        "test::tQ0x23middle__9876lastword",
        "test::tQ0123middle__98x6lastword",
    };
    // Each record has its own heap block, so its address stays the same while the vector grows.
    // The lookups below compare those addresses.
    std::vector<std::unique_ptr<tClassImplementation>> records;
    for (const char* name : names) {
        records.push_back(std::make_unique<tClassImplementation>(
            name, &testFactory<tSample>, &testDeleter, &tSample::___classID));
    }
    std::int32_t status = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(tClass::forName(names[i], status).getRecord(), records[i].get());
    }
    EXPECT_EQ(status, 0);
    // Differs from a registered name in its last character alone.
    EXPECT_TRUE(tClass::forName("test::tQ0123middle__9876lastwore", status).isEmpty());
    EXPECT_EQ(status, kVelkanStatusUnknownClass);
}

// Lookups from other threads while records enter and leave always find the class that stays.
TEST_F(VelkanRegistry, LookupsFromOtherThreadsWhileRecordsComeAndGo) {
    const auto findsTheSample = [] {
        std::int32_t status = 0;
        return tClass::forName("test::tSample", status).getRecord() == &tSample::record &&
               status == 0;
    };
    const int missed = failedLooksDuring(4, findsTheSample, [] {
        for (int round = 0; round < 2000; ++round) {
            const tClassImplementation record("test::tComing", &testFactory<tNode>, &testDeleter,
                                              &tNode::___classID);
            std::int32_t status = 0;
            EXPECT_EQ(tClass::forName("test::tComing", status).getRecord(), &record);
        }
    });
    EXPECT_EQ(missed, 0);
    std::int32_t status = 0;
    EXPECT_TRUE(tClass::forName("test::tComing", status).isEmpty());
}

// The lock-free lookup answers what the walk of the list under the lock answers, for names
// registered, names alike, names no record has (one of the same length whose bytes differ
// only where the hash does not read) and names cut short or run on.
TEST_F(VelkanRegistry, TheLookupAnswersAsTheLockedWalk) {
    const std::string registered = "test::tAnswerLikeTheWalk_withAnameOfThirtyTwoPlus";
    std::string colliding = registered;
    colliding[10] = 'X'; // between the first word and the middle one, which the hash reads
    const tClassImplementation record(registered.c_str(), &testFactory<tSample>, &testDeleter,
                                      &tSample::___classID);
    const tClassImplementation twin("test::tTwinned", &testFactory<tNode>, &testDeleter,
                                    &tNode::___classID);
    const tClassImplementation twinAgain("test::tTwinned", &testFactory<tSample>, &testDeleter,
                                         &tSample::___classID);
    struct tCase {
        std::string name;
        const tClassImplementation* expected;
    };
    const tCase cases[] = {
        {registered, &record},
        {colliding, nullptr},
        {"test::tTwinned", &twinAgain},
        {"test::tSample", &tSample::record},
        {"test::tNode", &tNode::record},
        {"test::tSampl", nullptr},
        {"test::tSamplee", nullptr},
        {"t", nullptr},
        {"an unrelated name no module has registered", nullptr},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t fastStatus = 0;
        std::int32_t lockedStatus = 0;
        const tClass fast = tClass::forName(c.name.c_str(), fastStatus);
        const tClass locked = velkanClassForNameLocked(c.name.data(), c.name.size(), lockedStatus);
        EXPECT_EQ(fast.getRecord(), c.expected);
        EXPECT_EQ(fast, locked);
        EXPECT_EQ(fastStatus, lockedStatus);
        EXPECT_EQ(fastStatus, c.expected != nullptr ? 0 : kVelkanStatusUnknownClass);
    }
    std::int32_t status = -1;
    EXPECT_TRUE(velkanClassForNameLocked(registered.data(), registered.size(), status).isEmpty());
    EXPECT_EQ(status, -1);
}

// Records made and destroyed over and over while other threads look up their name and a name
// of the same length and hash: no lookup reads a record that is leaving or gone (the address
// sanitizer sees any such read), and the colliding name is never found.
TEST_F(VelkanRegistry, LookupsNeverReadALeavingRecord) {
    const std::string name = "test::tLeavingRecordWithANameOfSomeLength";
    std::string colliding = name;
    colliding[10] = 'X';
    const auto neverFindsTheCollidingName = [&] {
        std::int32_t status = 0;
        tClass::forName(name.c_str(), status);
        return tClass::forName(colliding.c_str(), status).isEmpty();
    };
    int notFound = 0;
    const int wrong = failedLooksDuring(3, neverFindsTheCollidingName, [&] {
        for (int round = 0; round < 2000; ++round) {
            auto record = std::make_unique<tClassImplementation>(name.c_str(), &testFactory<tNode>,
                                                                 &testDeleter, &tNode::___classID);
            std::int32_t status = 0;
            if (tClass::forName(name.c_str(), status).getRecord() != record.get()) {
                ++notFound;
            }
        }
    });
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(notFound, 0);
    std::int32_t status = 0;
    EXPECT_TRUE(tClass::forName(name.c_str(), status).isEmpty());
}

// More threads alive at once than the registry has reader slots (each thread keeps its slot
// until it ends): those without one walk the list under the lock and find the same records.
TEST_F(VelkanRegistry, ThreadsBeyondTheReaderSlotsFindTheSameRecords) {
    constexpr int kThreads = 200;
    std::atomic<int> arrived{0};
    std::atomic<bool> release{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            std::int32_t status = 0;
            const bool first =
                tClass::forName("test::tSample", status).getRecord() == &tSample::record;
            ++arrived;
            while (!release.load()) {
                std::this_thread::yield();
            }
            const bool again =
                tClass::forName("test::tNode", status).getRecord() == &tNode::record &&
                tClass::forName("test::tNoSuchClass", status).isEmpty();
            if (!first || !again || status != kVelkanStatusUnknownClass) {
                ++wrong;
            }
        });
    }
    while (arrived.load() < kThreads) {
        std::this_thread::yield();
    }
    release = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(VelkanRegistry, ARecordWithoutANameIsNotEntered) {
    const std::size_t count = velkanRegisteredClassCount();
    // Long enough that the copy of the name needs memory of its own, which the injected failure
    // below relies on.
    const std::string longName(64, 'n');
    {
        const tClassImplementation unnamed("", &testFactory<tSample>, &testDeleter,
                                           &tSample::___classID);
        const tClassImplementation nullName(nullptr, &testFactory<tSample>, &testDeleter,
                                            &tSample::___classID);
        EXPECT_EQ(velkanRegisteredClassCount(), count);

        // No memory for the copy of the name: the record is made with an empty name.
        const std::uint64_t injected = keelInjectedFailures();
        keelFailAllocationAt(1);
        const tClassImplementation starved(longName.c_str(), &testFactory<tSample>, &testDeleter,
                                           &tSample::___classID);
        // Confirms that the failure struck while the record was built; otherwise the checks that
        // follow would prove nothing.
        EXPECT_EQ(keelInjectedFailures(), injected + 1);
        EXPECT_STREQ(starved.getName(), "");
        EXPECT_EQ(velkanRegisteredClassCount(), count);

        std::int32_t status = 0;
        // Three records with an empty name are alive here, yet the empty name finds none of them.
        EXPECT_TRUE(tClass::forName("", status).isEmpty());
        EXPECT_EQ(status, kVelkanStatusUnknownClass);
        status = 0;
        EXPECT_TRUE(tClass::forName(longName.c_str(), status).isEmpty());
        EXPECT_EQ(status, kVelkanStatusUnknownClass);
    }
    // Destroying records that were not entered must not lower the count.
    EXPECT_EQ(velkanRegisteredClassCount(), count);
}

TEST_F(VelkanRegistry, DeleteByClassDestroysThroughTheObjectsClass) {
    // A null object is accepted and ignored.
    velkanDeleteByClass(nullptr);
    const std::size_t before = keelLiveAllocations();
    std::int32_t status = 0;
    // One object comes from a class found by name and the other from a class made directly from a
    // record, so deletion is tried for both origins.
    tObject* node = tClass::forName("test::tNode", status).newInstance(status);
    ASSERT_NE(node, nullptr);
    auto* asNode = static_cast<tNode*>(node->___CPPKRLDynamicCast(&tNode::___classID));
    tObject* sample = tClass(&tSample::record).newInstance(status);
    ASSERT_NE(sample, nullptr);
    // The child is held as an iExternalizable, so the cast must ask for that identity to get the
    // address of that part.
    asNode->child =
        static_cast<iExternalizable*>(sample->___CPPKRLDynamicCast(&iExternalizable::___classID));
    EXPECT_EQ(keelLiveAllocations(), before + 2);
    velkanDeleteByClass(node);
    // Two objects were made but just the node is deleted. The count returns to its start because
    // deleting a node also frees its child.
    EXPECT_EQ(keelLiveAllocations(), before);
}

// --- version check --------------------------------------------------------------------------

struct tVersionCase {
    // The caller's accepted range, with the newest version first as in compareVersion, followed by
    // the status before and after the call.
    std::uint32_t newest;
    std::uint32_t oldest;
    std::int32_t before;
    std::int32_t after;
};

TEST(VelkanVersion, CompareVersionMergesTheRangeRuleForTheInstalledRange) {
    // The installed range is 0x01604000 to 0x0190C000, and overlap with it at a single version is
    // enough. A newest of 0x01603FFF lies one below it, so the installation is too new; an oldest
    // of 0x0190C001 lies one above it, so it is too old. A newest below its own oldest is an
    // invalid range. The last three rows show a warning kept on success, a warning replaced by an
    // error, and an error kept.
    const tVersionCase cases[] = {
        {0x0190C000, 0x01604000, 0, 0},
        {0x01604000, 0x01604000, 0, 0},
        {0x0190C000, 0x0190C000, 0, 0},
        {0xFFFFFFFF, 0x00000000, 0, 0},
        {0x01604000, 0x01604001, 0, kKeelStatusVersionRangeInvalid},
        {0x01603FFF, 0x01000000, 0, kKeelStatusInstalledVersionTooNew},
        {0x02000000, 0x0190C001, 0, kKeelStatusInstalledVersionTooOld},
        {0x0190C000, 0x01604000, 2, 2},
        {0x01604000, 0x01604001, 2, kKeelStatusVersionRangeInvalid},
        {0x01604000, 0x01604001, -1, -1},
    };
    for (const tVersionCase& c : cases) {
        std::int32_t status = c.before;
        compareVersion(tSSVersion(c.newest), tSSVersion(c.oldest), status, "test");
        EXPECT_EQ(status, c.after) << std::hex << c.newest << " " << c.oldest;
        status = c.before;
        // The text argument is optional and must not affect the result.
        compareVersion(tSSVersion(c.newest), tSSVersion(c.oldest), status);
        EXPECT_EQ(status, c.after);
    }
}

TEST(VelkanVersion, TheInstalledRangeCanBeSet) {
    struct tRestoreDefaultRange {
        // The installed range is shared by the whole process. Restoring it in a destructor puts it
        // back however the test ends, so the table of the test above holds in any order of
        // running.
        ~tRestoreDefaultRange() {
            velkanSetInstalledVersionRange(tSSVersion(0x0190C000), tSSVersion(0x01604000));
        }
    } restore;
    // Narrows the range to one version. A caller whose newest is 0x0190C000 then falls below it,
    // while one that reaches up to 0x0200C000 still meets it.
    velkanSetInstalledVersionRange(tSSVersion(0x0200C000), tSSVersion(0x0200C000));
    std::int32_t status = 0;
    compareVersion(tSSVersion(0x0190C000), tSSVersion(0x01604000), status);
    EXPECT_EQ(status, kKeelStatusInstalledVersionTooNew);
    status = 0;
    compareVersion(tSSVersion(0x0200C000), tSSVersion(0x01604000), status);
    EXPECT_EQ(status, 0);
}

// --- tGUID ----------------------------------------------------------------------------------

constexpr _GUID kGUID{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};

TEST(VelkanGUID, DefaultIsSixteenZeroBytes) {
    const tGUID guid;
    const std::uint8_t zero[16] = {};
    EXPECT_EQ(std::memcmp(&guid.getValue(), zero, 16), 0);
    EXPECT_TRUE(guid == tGUID(_GUID{}));
}

TEST(VelkanGUID, CopyAndAssignmentTakeTheBytesButNotTheCache) {
    std::int32_t status = 0;
    tGUID source(kGUID);
    source.setTObjectClass(tClass(&tSample::record, 3), status);

    const tGUID copy(source);
    EXPECT_TRUE(copy == source);
    EXPECT_TRUE(copy.getTObjectClass(status).isEmpty());

    tGUID target;
    target.setTObjectClass(tClass(&tNode::record), status);
    target = source;
    EXPECT_TRUE(target == source);
    EXPECT_EQ(target.getTObjectClass(status), tClass(&tNode::record));
}

TEST(VelkanGUID, EqualityComparesEveryByte) {
    const tGUID guid(kGUID);
    for (std::size_t i = 0; i < 16; ++i) {
        _GUID changed = kGUID;
        reinterpret_cast<std::uint8_t*>(&changed)[i] ^= 0x80;
        EXPECT_FALSE(guid == tGUID(changed)) << "byte " << i;
        EXPECT_TRUE(guid != tGUID(changed));
    }
}

TEST(VelkanGUID, CastsAnswerItsOwnIdentityThenThoseOfIExternalizable) {
    tGUID guid(kGUID);
    const tGUID& constant = guid;
    EXPECT_EQ(guid.___CPPKRLDynamicCast(&tGUID::___classID), &guid);
    EXPECT_EQ(constant.___CPPKRLDynamicCast(&tGUID::___classID), &guid);
    EXPECT_EQ(guid.___CPPKRLDynamicCast(&iExternalizable::___classID),
              static_cast<iExternalizable*>(&guid));
    EXPECT_EQ(constant.___CPPKRLDynamicCast(&tObject::___classID), static_cast<tObject*>(&guid));
    EXPECT_EQ(guid.___CPPKRLDynamicCast(&iCloneable::___classID), nullptr);
    EXPECT_EQ(guid.___CPPKRLDynamicCast(&iCloneableExternalizable::___classID), nullptr);
    EXPECT_EQ(static_cast<tObject&>(guid).___CPPKRLDynamicCast(&tGUID::___classID), &guid);
}

} // namespace
} // namespace nVELKANTEST
