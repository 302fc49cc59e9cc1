// The classes whose members are exported one by one, used from another module as a driver
// component uses them: descriptions built inline on the stack and values made by their class
// (the class tables come from the library), derived from (the derived class's tables point
// into the library's virtual thunks), found by type information across the module boundary
// and streamed through the virtual tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <typeinfo>

#include "braxen/iVariantData.h"
#include "braxen/tConflictingAttributesStatusDescription.h"
#include "braxen/tDeviceGUIDStatusDescription.h"
#include "braxen/tVariantAttributeData.h"
#include "velkan/velkanStream.h"

namespace {

using namespace nBRAXEN100;
using nVELKAN100::tMemoryObjectReader;
using nVELKAN100::tMemoryObjectWriter;

// A component's own description: it overrides clear and reaches the protected members; the
// stream operations and the identity members are inherited and reached through the virtual
// base, that is through the library's thunks.
class tChannelConflicts : public tConflictingAttributesStatusDescription {
public:
    void clear() noexcept override {
        ++clears;
        tConflictingAttributesStatusDescription::clear();
    }
    void checkContainers() noexcept { _checkInternalSTLStatus(); }
    std::int32_t internalCode() const noexcept { return _internalStatus.getCode(); }

    int clears = 0;
};

// Round trip through the interface the status library holds a description by.
std::int32_t roundTrip(const nVELKAN100::iExternalizable& source,
                       nVELKAN100::iExternalizable& target) {
    tMemoryObjectWriter writer;
    std::int32_t status = 0;
    source.writeExternal(writer, status);
    tMemoryObjectReader reader(writer.data(), writer.size());
    target.readExternal(reader, status);
    return status;
}

TEST(ImporterTest, DerivedDescriptionStreamsAndCastsThroughTheLibrary) {
    tChannelConflicts source;
    source.set(501, std::int32_t{-7});
    source.set(502, 2.5);
    source.checkContainers();
    EXPECT_EQ(source.internalCode(), 0);

    tChannelConflicts target;
    target.set(503, std::uint32_t{9});
    ASSERT_EQ(roundTrip(source, target), 0);
    EXPECT_EQ(target.clears, 1) << "readExternal clears through the derived class's table";
    EXPECT_EQ(target == source, 1u);

    nDRAVIK100::iStatus2Description* held = &target;
    EXPECT_EQ(dynamic_cast<tConflictingAttributesStatusDescription*>(held), &target);
    EXPECT_EQ(dynamic_cast<tChannelConflicts*>(held), &target);
    EXPECT_TRUE(typeid(*held) == typeid(tChannelConflicts));

    // The library's own identity members answer for the derived object.
    void* own = held->___CPPKRLDynamicCast(&tConflictingAttributesStatusDescription::___classID);
    EXPECT_EQ(own, static_cast<tConflictingAttributesStatusDescription*>(&target));
}

TEST(ImporterTest, DeviceGUIDDescriptionOnTheStack) {
    const nVELKAN100::tGUID guid(_GUID{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}});
    tDeviceGUIDStatusDescription source(guid);
    tDeviceGUIDStatusDescription target;
    ASSERT_EQ(roundTrip(source, target), 0);
    EXPECT_EQ(target == source, 1u);

    nDRAVIK100::iStatus2Description* held = &target;
    EXPECT_TRUE(typeid(*held) == typeid(tDeviceGUIDStatusDescription));
    std::int32_t status = 0;
    EXPECT_STREQ(held->getClass(status).getName(status),
                 "nBRAXEN100::tDeviceGUIDStatusDescription");
    EXPECT_EQ(status, 0);
}

// A value is made by its class, found by its registered name, as a component gets one: the
// library's factory builds it with the library's virtual table and VTT.
TEST(ImporterTest, ValueMadeByItsClassAnswersThroughTheLibrarysTables) {
    using tI32Value = tVariantAttributeData<std::int32_t>;
    std::int32_t status = 0;
    const nVELKAN100::tClass valueClass =
        nVELKAN100::tClass::forName("nBRAXEN100::tVariantAttributeData<i32>", status);
    nVELKAN100::tObject* made[2] = {valueClass.newInstance(status), valueClass.newInstance(status)};
    ASSERT_EQ(status, 0);
    tI32Value* values[2] = {};
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(made[i], nullptr);
        values[i] = static_cast<tI32Value*>(made[i]->___CPPKRLDynamicCast(&tI32Value::___classID));
        ASSERT_NE(values[i], nullptr);
    }
    tI32Value& value = *values[0];
    tI32Value& read = *values[1];
    value.initialize(-41);
    ASSERT_EQ(roundTrip(value, read), 0);

    const iVariantData& held = read;
    EXPECT_EQ(held.getDataType(), 0);
    const auto* typed = dynamic_cast<const tI32Value*>(&held);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->getValue(), -41);
    EXPECT_EQ(dynamic_cast<const tVariantAttributeData<double>*>(&held), nullptr);

    for (nVELKAN100::tObject* object : made) {
        valueClass.deleteInstance(object, status);
    }
    EXPECT_EQ(status, 0);
}

} // namespace
