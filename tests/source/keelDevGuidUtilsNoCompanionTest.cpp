// Device GUID utilities in a process where loading the kernel companion failed: the two
// companion requests raise kStatusComponentNotLoaded and send nothing, the device attribute
// functions keep working.
//
// The load is made to fail through the variable BRAXEN_TEST_COMPANION_LOAD=fail, which also
// serves a process whose static initialisation loads the companion when it is set from the
// start; the fixture loads again itself, so the tests hold either way.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "_keelDevGuidUtils.h"
#include "_statusRules.h"
#include "keel/keelDeviceTesting.h"
#include "keel/keelLib.h"
#include "keel/keelTesting.h"

namespace nBRAXEN100 {
namespace nKEELDEVGUIDUTILSNOCOMPANIONTEST {

using nDRAVIK100::tStatus2;

constexpr _GUID kGUID{0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};

class NoCompanionTest : public ::testing::Test {
protected:
    void SetUp() override {
        keelResetDevices();
        keelResetCompanion();
        _unloadKernelCompanion();
        keelSetCompanionLoadVariable("fail");
        _loadKernelCompanion();
        ASSERT_EQ(_kernelCompanionLib, nullptr);
        ASSERT_EQ(_socketDispatch, nullptr);
        liveAllocations = keelLiveAllocations();
        device = keelAddDevice(1);
        keelSetDeviceGUID(1, kGuidSelectorPrimary, kGUID);
    }
    void TearDown() override {
        EXPECT_TRUE(keelCompanionRequests().empty()) << "nothing reaches the companion";
        EXPECT_EQ(keelLiveAllocations(), liveAllocations) << "leak";
        keelResetDevices();
        keelSetCompanionLoadVariable(nullptr);
    }

    iDevice* device = nullptr;
    std::size_t liveAllocations = 0;
};

TEST_F(NoCompanionTest, RequestsRaiseComponentNotLoaded) {
    struct tCase {
        const char* name;
        std::int32_t statusOnEntry;
        std::int32_t statusAfter;
    };
    const tCase cases[] = {
        {"success", 0, kStatusComponentNotLoaded},
        {"warning", 7, kStatusComponentNotLoaded},
        {"error", -3, -3},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        tStatus2 bySSGUID;
        tStatus2 byTGUID;
        tStatus2 serials;
        for (tStatus2* status : {&bySSGUID, &byTGUID, &serials}) {
            status->getCodeReference() = c.statusOnEntry;
        }
        iDevice* found = device;
        getKeelDeviceFromGuid(tSSGUID{kGUID}, kGuidSelectorPrimary, found, bySSGUID);
        EXPECT_EQ(found, nullptr);
        found = device;
        getKeelDeviceFromGuid(nVELKAN100::tGUID{kGUID}, kGuidSelectorPrimary, found, byTGUID);
        EXPECT_EQ(found, nullptr);
        setSerialsForDeviceWithGUID(kGUID, 1, 2, serials);
        EXPECT_FALSE(keelGetDeviceSerials(1, nullptr, nullptr));

        for (const tStatus2* status : {&bySSGUID, &byTGUID, &serials}) {
            EXPECT_EQ(status->getCode(), c.statusAfter);
            if (c.statusOnEntry < 0) {
                EXPECT_FALSE(status->hasImplementationObject());
            } else {
                EXPECT_STREQ(status->getComponent(), "braxenu");
                EXPECT_NE(std::string(status->getFile()).find("keelDevGuidUtils.cpp"),
                          std::string::npos);
            }
        }
    }
}

TEST_F(NoCompanionTest, DeviceAttributesKeepWorking) {
    constexpr _GUID kOther{0xA0B0C0D0, 0xE0F0, 0x1121, {1, 2, 3, 4, 5, 6, 7, 8}};
    tStatus2 status;
    tSSGUID read;
    getGuidFromKeelDevice(device, kGuidSelectorPrimary, read, status);
    EXPECT_EQ(read, tSSGUID{kGUID});
    setGuidForDevice(device, kGuidSelectorSecondary, nVELKAN100::tGUID{kOther}, 5, status);
    nVELKAN100::tGUID back;
    getGuidFromKeelDevice(device, kGuidSelectorSecondary, back, status);
    EXPECT_EQ(std::memcmp(&back.getValue(), &kOther, sizeof kOther), 0);
    EXPECT_EQ(status.getCode(), 0);
}

} // namespace nKEELDEVGUIDUTILSNOCOMPANIONTEST
} // namespace nBRAXEN100
