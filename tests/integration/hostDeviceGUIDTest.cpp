// The device GUID functions used across the shared library's interface, with the companion
// that the library loaded when it was loaded.
#include <gtest/gtest.h>

#include <cstring>

#include "braxen/keelDevGuidUtils.h"
#include "braxen/statusCodes.h"
#include "keel/keelDevice.h"
#include "keel/keelDeviceTesting.h"

namespace {

using namespace nBRAXEN100;

constexpr _GUID kGUID{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST(HostDeviceGUIDTest, WriteFindReadAndSetSerialsThroughTheLibrary) {
    keelResetDevices();
    iDevice* added = keelAddDevice(17);
    ASSERT_NE(added, nullptr);

    nDRAVIK100::tStatus2 status;
    const tSSGUID guid(kGUID);
    setGuidForDevice(added, kGuidSelectorPrimary, guid, 0x55, status);
    ASSERT_EQ(status.getCode(), 0);

    iDevice* found = nullptr;
    getKeelDeviceFromGuid(guid, kGuidSelectorPrimary, found, status);
    ASSERT_EQ(status.getCode(), 0);
    EXPECT_EQ(found, added);

    tSSGUID read;
    getGuidFromKeelDevice(found, kGuidSelectorPrimary, read, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(read, guid);

    setSerialsForDeviceWithGUID(kGUID, 1001, 2002, status);
    EXPECT_EQ(status.getCode(), 0);
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    ASSERT_TRUE(keelGetDeviceSerials(17, &first, &second));
    EXPECT_EQ(first, 1001u);
    EXPECT_EQ(second, 2002u);
    keelResetDevices();
}

TEST(HostDeviceGUIDTest, UnknownGUIDIsNoError) {
    keelResetDevices();
    nDRAVIK100::tStatus2 status;
    iDevice* found = reinterpret_cast<iDevice*>(&status);
    getKeelDeviceFromGuid(tSSGUID(kGUID), kGuidSelectorPrimary, found, status);
    EXPECT_EQ(status.getCode(), 0);
    EXPECT_EQ(found, nullptr);
}

} // namespace
