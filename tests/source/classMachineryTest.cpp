// The class machinery on iVariantData and on test classes built with the same macros: casts
// by identity, the class cache, factory and deleter, and the two shared helpers.
#include <gtest/gtest.h>

#include "_classMachinery.h"
#include "braxen/iVariantData.h"
#include "braxen/stl/string.h"
#include "dravik/dravikStatus.h"
#include "keel/keelTesting.h"

namespace nBRAXEN100 {
namespace nMACHINERYTEST {

using nDRAVIK100::iStatus2Description;
using nVELKAN100::iCloneable;
using nVELKAN100::iCloneableExternalizable;
using nVELKAN100::iExternalizable;
using nVELKAN100::iObjectReader;
using nVELKAN100::iObjectWriter;

// A description class and a subclass of it, shaped like the library's descriptions.
class tTestDescription : public iStatus2Description {
    // The tests use the ___classID, staticGetClass and class record of tTestDescription itself,
    // though none is spelled out in its body. The declaration here needs its counterparts at
    // namespace scope: the DEFINE line with the bases and the ___myClassImplementation record.
    BRAXEN_DECLARE_CLASS_IDENTITY(tTestDescription)
    iCloneable* clone(std::int32_t& status) const override {
        // A negative status on entry makes nothing and is left as it was; zero and positive values
        // go on. The class has no data members, so a fresh instance is already a full copy.
        if (status < 0) {
            return nullptr;
        }
        tTestDescription* copy = newInstanceOf<tTestDescription>(staticGetClass(status), status);
        return copy;
    }
    void writeExternal(iObjectWriter&, std::int32_t&) const override {}
    void readExternal(iObjectReader&, std::int32_t&) override {}
    // Shared by all tests in the process, so a test sets it to 0 just before the step whose
    // destructions it counts.
    static int destroyed;
    // Runs for a tTestDerived as well, since destroying a derived object also runs its base
    // destructor.
    ~tTestDescription() override { ++destroyed; }
};
int tTestDescription::destroyed = 0;

class tTestDerived : public tTestDescription {
    BRAXEN_DECLARE_CLASS_IDENTITY(tTestDerived)
};

// A value class shaped like the library's variant values.
class tTestValue : public virtual iVariantData {
    // iVariantData is a virtual base, so its part may lie at another address than the value. The
    // tests therefore convert with static_cast before comparing addresses as void*.
    BRAXEN_DECLARE_CLASS_IDENTITY(tTestValue)
    std::int32_t getDataType() const override { return 0; }
    iCloneable* clone(std::int32_t&) const override { return nullptr; }
    void writeExternal(iObjectWriter&, std::int32_t&) const override {}
    void readExternal(iObjectReader&, std::int32_t&) override {}
};
// Same shape and bases as tTestValue, but with an identity of its own, so a cast that looked only
// at the shape or the shared bases would wrongly accept it.
class tOtherValue : public virtual iVariantData {
    BRAXEN_DECLARE_CLASS_IDENTITY(tOtherValue)
    std::int32_t getDataType() const override { return 1; }
    iCloneable* clone(std::int32_t&) const override { return nullptr; }
    void writeExternal(iObjectWriter&, std::int32_t&) const override {}
    void readExternal(iObjectReader&, std::int32_t&) override {}
};

// The class comes first, then its bases, with the direct base last. Interfaces further up, such as
// iCloneable, are not listed; a request for them has to be passed on to a base.
BRAXEN_DEFINE_CLASS_IDENTITY(tTestDescription, iStatus2Description)
BRAXEN_DEFINE_CLASS_IDENTITY(tTestDerived, iStatus2Description, tTestDescription)
BRAXEN_DEFINE_CLASS_IDENTITY(tTestValue, nVELKAN100::iCloneableExternalizable, iVariantData)
BRAXEN_DEFINE_CLASS_IDENTITY(tOtherValue, nVELKAN100::iCloneableExternalizable, iVariantData)

tClassImplementation tTestDescription::___myClassImplementation{
    "test::tTestDescription", classFactory<tTestDescription>, classDeleter,
    &tTestDescription::___classID};
// The string is the key for tClass::forName and need not match the C++ namespace: this class is
// found as "test::tTestDerived". Callers compare getRecord() with the address of this object, so
// it must be one static object per class.
tClassImplementation tTestDerived::___myClassImplementation{
    "test::tTestDerived", classFactory<tTestDerived>, classDeleter, &tTestDerived::___classID};
tClassImplementation tTestValue::___myClassImplementation{
    "test::tTestValue", classFactory<tTestValue>, classDeleter, &tTestValue::___classID};
tClassImplementation tOtherValue::___myClassImplementation{
    "test::tOtherValue", classFactory<tOtherValue>, classDeleter, &tOtherValue::___classID};

// Exposes the protected static casts.
struct tDescriptionCast : tTestDescription {
    using tTestDescription::___CPPKRLCast;
};
// The using-declaration makes every overload of the name public, const and non-const alike.
struct tValueCast : tTestValue {
    using tTestValue::___CPPKRLCast;
};

TEST(ClassMachineryTest, IdentityIsTheAddressOfTheMemberHoldingIt) {
    EXPECT_EQ(iVariantData::___classID, static_cast<void*>(&iVariantData::___classID));
    EXPECT_EQ(tTestDescription::___classID, static_cast<void*>(&tTestDescription::___classID));
    // Fails if tTestDerived has no identity member of its own, because the name would then resolve
    // to the one inherited from tTestDescription.
    EXPECT_NE(&tTestDescription::___classID, &tTestDerived::___classID);
}

TEST(ClassMachineryTest, NullObjectWithOwnIdentityAnswersNull) {
    EXPECT_EQ(tDescriptionCast::___CPPKRLCast(static_cast<tTestDescription*>(nullptr),
                                              &tTestDescription::___classID),
              nullptr);
    // Another identity passes null on to the base, which answers null as well.
    EXPECT_EQ(tDescriptionCast::___CPPKRLCast(static_cast<const tTestDescription*>(nullptr),
                                              &iStatus2Description::___classID),
              nullptr);
    // tObject is reached here through the virtual base, and null must stay null on that way up
    // too.
    EXPECT_EQ(tValueCast::___CPPKRLCast(static_cast<tTestValue*>(nullptr), &tObject::___classID),
              nullptr);
}

TEST(ClassMachineryTest, DerivedClassAnswersForItsBaseAndPassesTheRestOn) {
    tTestDerived derived;
    tObject& object = derived;
    // The calls go through tObject, so virtual dispatch has to start the search at the most
    // derived class. Each expected pointer is first converted to the requested type, as the answer
    // must be the address of exactly that part.
    EXPECT_EQ(object.___CPPKRLDynamicCast(&tTestDerived::___classID), static_cast<void*>(&derived));
    EXPECT_EQ(object.___CPPKRLDynamicCast(&tTestDescription::___classID),
              static_cast<void*>(static_cast<tTestDescription*>(&derived)));
    EXPECT_EQ(object.___CPPKRLDynamicCast(&iStatus2Description::___classID),
              static_cast<void*>(static_cast<iStatus2Description*>(&derived)));
    EXPECT_EQ(object.___CPPKRLDynamicCast(&iCloneable::___classID),
              static_cast<void*>(static_cast<iCloneable*>(&derived)));
    EXPECT_EQ(object.___CPPKRLDynamicCast(&iExternalizable::___classID),
              static_cast<void*>(static_cast<iExternalizable*>(&derived)));
    EXPECT_EQ(object.___CPPKRLDynamicCast(&tObject::___classID), static_cast<void*>(&object));
    // An identity that no base recognises ends in null rather than in some default part.
    EXPECT_EQ(object.___CPPKRLDynamicCast(&iVariantData::___classID), nullptr);
    const tObject& constant = derived;
    EXPECT_EQ(constant.___CPPKRLDynamicCast(&tTestDescription::___classID),
              static_cast<const void*>(static_cast<tTestDescription*>(&derived)));
}

TEST(ClassMachineryTest, ValueAnswersItsVariantPartAndRefusesOtherValueClasses) {
    tTestValue value;
    tObject& object = value;
    EXPECT_EQ(object.___CPPKRLDynamicCast(&iVariantData::___classID),
              static_cast<void*>(static_cast<iVariantData*>(&value)));
    // Both classes derive from iVariantData, yet sharing a base is not enough: the identity asked
    // for must be that of the class or one of its bases.
    EXPECT_EQ(object.___CPPKRLDynamicCast(&tOtherValue::___classID), nullptr);
    EXPECT_EQ(object.___CPPKRLDynamicCast(&iCloneableExternalizable::___classID),
              static_cast<void*>(static_cast<iCloneableExternalizable*>(&value)));
    EXPECT_EQ(object.___CPPKRLDynamicCast(&iStatus2Description::___classID), nullptr);
    // The variant part itself answers the same way.
    iVariantData& variant = value;
    // C++ forbids a static_cast down from a virtual base, so the cast by identity is what leads
    // from the variant part back to the whole value.
    EXPECT_EQ(variant.___CPPKRLDynamicCast(&tTestValue::___classID), static_cast<void*>(&value));
    EXPECT_EQ(&variant.___ORBGetTObject(), &object);
}

// Needs the class cache of tTestDescription still empty, so it must run before the tests below
// that call staticGetClass on that class with a status of 0.
TEST(ClassMachineryTest, GetClassFillsAnEmptyCacheOnlyWithANonNegativeStatus) {
    tTestDescription description;
    std::int32_t status = -5;
    EXPECT_TRUE(description.getClass(status).isEmpty());
    EXPECT_EQ(status, -5);
    std::int32_t ignored = 0;
    // Empty even with a status of 0, unlike getClass, which fills the cache in that case.
    EXPECT_TRUE(description.getTObjectClass(ignored).isEmpty());

    status = 0;
    const tClass filled = description.getClass(status);
    EXPECT_EQ(filled.getRecord(), &tTestDescription::___myClassImplementation);
    EXPECT_EQ(filled.getRegistryWord(), 0u);
    // A filled cache is answered whatever the status.
    status = -1;
    EXPECT_EQ(description.getClass(status), filled);
    // The static and the virtual lookup share one cache: the fill by getClass above is answered
    // here despite the status of -1.
    EXPECT_EQ(tTestDescription::staticGetClass(status), filled);
}

TEST(ClassMachineryTest, AbstractClassRefusesCreationAndDeletion) {
    struct tCase {
        std::int32_t before;
        std::int32_t after;
    };
    // Zero and a positive status such as 3 are replaced by the refusal, while an earlier error
    // such as -7 stands.
    for (const tCase c :
         {tCase{0, kStatusAbstractClass}, tCase{3, kStatusAbstractClass}, tCase{-7, -7}}) {
        std::int32_t status = c.before;
        const tClass byName = tClass::forName("nBRAXEN100::iVariantData", status);
        EXPECT_EQ(byName.newInstance(status), nullptr);
        EXPECT_EQ(status, c.after) << c.before;
        status = c.before;
        tTestValue value;
        // The value lives on the stack, so the refusal must come before anything is deleted. The
        // class asked decides, not the object's own class, which does have a deleter.
        iVariantData::staticGetClass(status).deleteInstance(&value, status);
        EXPECT_EQ(status, c.after) << c.before;
    }
}

TEST(ClassMachineryTest, DeleterWithAnErrorStatusLeavesTheObjectAlive) {
    std::int32_t status = 0;
    tObject* object = tTestDescription::staticGetClass(status).newInstance(status);
    ASSERT_NE(object, nullptr);
    tTestDescription::destroyed = 0;
    status = -1;
    // With a negative status the deleter does nothing, so the caller still owns the object; the
    // status must be reset before destroyByClass can free it.
    classDeleter(object, status);
    EXPECT_EQ(tTestDescription::destroyed, 0);
    status = 0;
    destroyByClass(object, status);
    EXPECT_EQ(tTestDescription::destroyed, 1);
    EXPECT_EQ(status, 0);
}

TEST(ClassMachineryTest, NewInstanceOfAKnownClass) {
    tKeelLeakCheck leaks;
    std::int32_t status = 0;
    tTestDescription* made =
        newInstanceOf<tTestDescription>(tTestDescription::staticGetClass(status), status);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(status, 0);
    destroyByClass(made, status);

    // An instance of another class is destroyed and reported as the wrong class.
    tTestDescription::destroyed = 0;
    // A positive status does not prevent creation. A tTestDescription is made, fails the cast to
    // its subclass tTestDerived, and is destroyed, which gives the count of 1; the 4 is replaced
    // by the wrong-class status.
    status = 4;
    EXPECT_EQ(newInstanceOf<tTestDerived>(tTestDescription::staticGetClass(status), status),
              nullptr);
    EXPECT_EQ(status, kStatusWrongClass);
    EXPECT_EQ(tTestDescription::destroyed, 1);

    // No memory: the allocator's status stands and nothing is made.
    status = 0;
    // Set right before the call, so that the allocation for the instance is the one that fails.
    keelFailAllocationAt(1);
    EXPECT_EQ(newInstanceOf<tTestDescription>(tTestDescription::staticGetClass(status), status),
              nullptr);
    EXPECT_EQ(status, kStatusOutOfMemory);

    // A negative status on entry makes nothing.
    status = -3;
    EXPECT_EQ(newInstanceOf<tTestDescription>(tTestDescription::staticGetClass(status), status),
              nullptr);
    EXPECT_EQ(status, -3);
    // Covers all four attempts: the instance made and destroyed, the one of the wrong class, and
    // the two that made nothing.
    EXPECT_EQ(leaks.leakedAllocations(), 0);
}

TEST(ClassMachineryTest, ValueInstancesComeFromTheKeelAllocator) {
    tKeelLeakCheck leaks;
    std::int32_t status = 0;
    tObject* value = tTestValue::staticGetClass(status).newInstance(status);
    ASSERT_NE(value, nullptr);
    // Exactly one allocation: the object itself comes from the counted allocator, and looking up
    // its class leaves nothing else allocated.
    EXPECT_EQ(leaks.leakedAllocations(), 1);
    destroyWithLocalStatus(value, status);
    EXPECT_EQ(leaks.leakedAllocations(), 0);
    EXPECT_EQ(status, 0);
}

TEST(ClassMachineryTest, RegistryKnowsTheClassesByName) {
    std::int32_t status = 0;
    const tClass byName = tClass::forName("test::tTestDerived", status);
    EXPECT_EQ(status, 0);
    // Nothing in this test uses tTestDerived beforehand, so its record must already be registered
    // by then. Comparing addresses shows that the registry answers the record itself, not a copy.
    EXPECT_EQ(byName.getRecord(), &tTestDerived::___myClassImplementation);
    EXPECT_STREQ(byName.getName(status), "test::tTestDerived");
}

} // namespace nMACHINERYTEST
} // namespace nBRAXEN100
