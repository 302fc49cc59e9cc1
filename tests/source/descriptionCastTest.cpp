// descriptionCast: the object itself for its own class and the classes it derives from, null
// for another class and for null, through const and non-const pointers, from a status's
// description and from an object the broker read.
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

#include "braxen/descriptionCast.h"
#include "braxen/tConflictingAttributesStatusDescription.h"
#include "braxen/tDeviceGUIDStatusDescription.h"
#include "braxen/tGenericStatusDescription.h"
#include "braxen/tGenericStatusDescriptionWithF64.h"
#include "keel/keelTesting.h"
#include "velkan/velkanStream.h"

namespace {

using namespace nBRAXEN100;
using nDRAVIK100::iStatus2Description;

static_assert(std::is_same_v<decltype(descriptionCast<tGenericStatusDescription>(
                                 static_cast<iStatus2Description*>(nullptr))),
                             tGenericStatusDescription*>);
static_assert(std::is_same_v<decltype(descriptionCast<tGenericStatusDescription>(
                                 static_cast<const iStatus2Description*>(nullptr))),
                             const tGenericStatusDescription*>);

// Which of the four classes an object answers to, as a bit each: generic, with F64,
// conflicting, device GUID.
template <class Pointer> unsigned classesOf(Pointer object) {
    return (descriptionCast<tGenericStatusDescription>(object) != nullptr ? 1u : 0u) |
           (descriptionCast<tGenericStatusDescriptionWithF64>(object) != nullptr ? 2u : 0u) |
           (descriptionCast<tConflictingAttributesStatusDescription>(object) != nullptr ? 4u : 0u) |
           (descriptionCast<tDeviceGUIDStatusDescription>(object) != nullptr ? 8u : 0u);
}

TEST(DescriptionCast, AnswersTheObjectForItsClassAndNullForAnother) {
    tGenericStatusDescription generic;
    tGenericStatusDescriptionWithF64 withF64;
    tConflictingAttributesStatusDescription conflicting;
    tDeviceGUIDStatusDescription device;
    struct tCase {
        const char* name;
        iStatus2Description* object;
        unsigned classes;
    };
    for (const tCase c : {
             tCase{"generic", &generic, 1u},
             // The F64 description is a generic description too.
             tCase{"with F64", &withF64, 1u | 2u},
             tCase{"conflicting", &conflicting, 4u},
             tCase{"device GUID", &device, 8u},
             tCase{"null", nullptr, 0u},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(classesOf(c.object), c.classes);
        EXPECT_EQ(classesOf(static_cast<const iStatus2Description*>(c.object)), c.classes);
    }
    // The object itself, at the address of its class's part.
    iStatus2Description* asBase = &withF64;
    EXPECT_EQ(descriptionCast<tGenericStatusDescriptionWithF64>(asBase), &withF64);
    EXPECT_EQ(descriptionCast<tGenericStatusDescription>(asBase),
              static_cast<tGenericStatusDescription*>(&withF64));
    const iStatus2Description* constBase = &device;
    EXPECT_EQ(descriptionCast<tDeviceGUIDStatusDescription>(constBase), &device);
}

// The objects of the test are gone at its end: the one the broker read too.
class tDescriptionCastTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(leaks.leakedAllocations(), 0); }

    tKeelLeakCheck leaks;
};

TEST_F(tDescriptionCastTest, FromAStatusAndFromAnObjectTheBrokerRead) {
    tGenericStatusDescription sent;
    sent.set(static_cast<tUsageType>(1002), std::uint32_t{1000});
    {
        nDRAVIK100::tStatus2 status;
        status._allocateImplementationObject(-71010, "mydriver", "driver.cpp", 1, &sent);
        const auto* kept = descriptionCast<tGenericStatusDescription>(status.getDescription());
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(*kept == sent, 1u);
        EXPECT_EQ(descriptionCast<tDeviceGUIDStatusDescription>(status.getDescription()), nullptr);
        EXPECT_EQ(
            descriptionCast<tGenericStatusDescription>(nDRAVIK100::tStatus2().getDescription()),
            nullptr);
    }

    std::int32_t status = 0;
    nVELKAN100::tMemoryObjectWriter writer;
    writer.writeObject(&sent, status);
    nVELKAN100::tMemoryObjectReader reader(writer.data(), writer.size());
    nVELKAN100::iExternalizable* object = reader.readObject(status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(object, nullptr);
    auto* read = descriptionCast<tGenericStatusDescription>(object);
    EXPECT_NE(read, nullptr);
    if (read != nullptr) {
        EXPECT_EQ(*read == sent, 1u);
    }
    EXPECT_EQ(descriptionCast<tGenericStatusDescriptionWithF64>(object), nullptr);
    nVELKAN100::velkanDeleteByClass(&object->___ORBGetTObject());
}

} // namespace
