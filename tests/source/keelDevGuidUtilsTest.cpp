// Device GUID utilities against KEEL's device tree and the kernel companion braxenk: the
// conversions, the device attribute functions, the two companion requests as they arrive
// at the companion, and loading and releasing the companion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "_keelDevGuidUtils.h"
#include "_statusRules.h"
#include "keel/keelDeviceTesting.h"
#include "keel/keelLib.h"
#include "keel/keelTesting.h"

namespace nBRAXEN100 {
namespace nKEELDEVGUIDUTILSTEST {

using nDRAVIK100::tStatus2;

// Sixteen different bytes, and kGUIDB shares none of them, so a comparison catches a field in the
// wrong byte order, a shifted copy and one GUID taken for the other.
constexpr _GUID kGUIDA{
    0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};
constexpr _GUID kGUIDB{
    0xA0B0C0D0, 0xE0F0, 0x1121, {0x31, 0x41, 0x51, 0x61, 0x71, 0x81, 0x91, 0xA1}};
// Prefilled into outputs. No byte of it occurs in kGUIDA or kGUIDB, so finding it again afterwards
// proves that a call wrote nothing.
constexpr _GUID kGUIDUntouched{
    0xEEEEEEEE, 0xEEEE, 0xEEEE, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};
// Positive codes are warnings and negative ones errors. There are two of each, so that when two
// codes meet a test can tell which one was kept.
constexpr std::int32_t kWarning = 7;
constexpr std::int32_t kOtherWarning = 9;
constexpr std::int32_t kError = -3;
constexpr std::int32_t kOtherError = -11;
// Four different bytes, so the byte order of the selector shows in a recorded request: 0x01020304
// must arrive as 04 03 02 01.
constexpr auto kSelector = static_cast<tGuidSelector>(0x01020304);

bool sameGUID(const _GUID& a, const _GUID& b) {
    // Comparing memory is valid because the fields, 4 + 2 + 2 + 8 bytes, fill the 16 bytes without
    // padding.
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool sameGUID(const tSSGUID& a, const _GUID& b) {
    return std::memcmp(a.bytes(), &b, 16) == 0;
}

std::vector<std::uint8_t> bytesOf(const _GUID& guid) {
    // The bytes in memory order, not in the order of the printed form: on a little-endian machine
    // kGUIDA begins 04 03 02 01, 06 05, 08 07, and only Data4 reads as written.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&guid);
    return {bytes, bytes + sizeof guid};
}

void appendU32LE(std::vector<std::uint8_t>& block, std::uint32_t value) {
    // Shifting puts the lowest byte first whatever the host's byte order: 0x11223344 is appended
    // as 44 33 22 11.
    for (int i = 0; i < 4; ++i) {
        block.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// A status holding `code`: raised by the library (with a location) or set in place as a
// platform operation would (without).
void setCode(tStatus2& status, std::int32_t code) {
    // Writing through the reference changes the code alone and creates no implementation object,
    // which is what lets expectUnraised tell such a status from a raised one.
    status.getCodeReference() = code;
}

// The status carries the code with the location of a raise in keelDevGuidUtils.cpp.
void expectRaisedHere(const tStatus2& status, std::int32_t code) {
    EXPECT_EQ(status.getCode(), code);
    EXPECT_STREQ(status.getComponent(), "braxenu");
    // Searched for rather than compared, since the recorded file name may carry a path that
    // depends on the build.
    EXPECT_NE(std::string(status.getFile()).find("keelDevGuidUtils.cpp"), std::string::npos)
        << status.getFile();
    EXPECT_GT(status.getLine(), 0u);
    EXPECT_EQ(status.getDescription(), nullptr);
}

// The status carries the code without any location: nothing of the library raised it.
void expectUnraised(const tStatus2& status, std::int32_t code) {
    EXPECT_EQ(status.getCode(), code);
    // The implementation object is what holds component, file and line, so its absence shows that
    // the code was set in place.
    EXPECT_FALSE(status.hasImplementationObject());
}

// Every test starts with a freshly loaded companion, whether or not the module's static
// initialisation loaded one already, an empty device tree and no record of requests.
class KeelDevGuidUtilsTest : public ::testing::Test {
protected:
    // The order matters. The load variable is cleared before loading, or a value left in it could
    // make the load fail; the unload comes first so that exactly one load by this fixture is in
    // effect; the request record is emptied and the allocation baseline taken last, so that both
    // count only what the test itself does.
    void SetUp() override {
        keelResetDevices();
        keelResetCompanion();
        keelSetCompanionLoadVariable(nullptr);
        _unloadKernelCompanion();
        _loadKernelCompanion();
        ASSERT_NE(_socketDispatch, nullptr);
        keelClearCompanionRequests();
        liveAllocations = keelLiveAllocations();
    }
    void TearDown() override {
        // An armed allocation failure that a test did not use up must not strike in the next one.
        keelResetAllocationFailures();
        // Compared before the device tree is reset, so that the reset cannot hide a record that a
        // test left allocated. The companion stays loaded here; the next SetUp unloads it.
        EXPECT_EQ(keelLiveAllocations(), liveAllocations) << "leak";
        keelResetDevices();
        keelResetCompanion();
    }

    // Adds a device with this ID that carries the GUID under the selector. leadingWord is the
    // extra 32-bit word stored in the same record.
    static iDevice* deviceWithGUID(std::uint32_t id, tGuidSelector selector, const _GUID& guid,
                                   std::uint32_t leadingWord = 0) {
        iDevice* device = keelAddDevice(id);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
        // cannot be used in a function that returns one.
        EXPECT_NE(device, nullptr);
        EXPECT_TRUE(keelSetDeviceGUID(id, selector, guid, leadingWord));
        return device;
    }
    // Counts from the moment SetUp cleared the record, so a test can compare it with the number of
    // its own calls.
    static std::size_t requestsSent() { return keelCompanionRequests().size(); }

    std::size_t liveAllocations = 0;
};

// --- conversions -----------------------------------------------------------------------------

TEST_F(KeelDevGuidUtilsTest, ConversionsCopyTheBytesUnlessTheStatusHoldsAnError) {
    // A warning on entry does not stop a conversion, an error does: with -3 both outputs keep the
    // 0xEE bytes they were given.
    struct tCase {
        const char* name;
        std::int32_t statusOnEntry;
        bool copied;
    };
    const tCase cases[] = {
        {"success", 0, true},
        {"warning", kWarning, true},
        {"error", kError, false},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        tStatus2 status;
        setCode(status, c.statusOnEntry);
        tSSGUID ssguid{kGUIDUntouched};
        convertGUIDToSSGUID(kGUIDA, ssguid, status);
        EXPECT_TRUE(sameGUID(ssguid, c.copied ? kGUIDA : kGUIDUntouched));
        _GUID guid = kGUIDUntouched;
        // Uses the same status as the first conversion, so this also relies on that one having
        // left the code as it was.
        convertSSGUIDToGUID(tSSGUID{kGUIDB}, guid, status);
        EXPECT_TRUE(sameGUID(guid, c.copied ? kGUIDB : kGUIDUntouched));
        // The conversions report nothing themselves: the code is the one from entry, still without
        // a location.
        expectUnraised(status, c.statusOnEntry);
    }
}

// --- finding a device ------------------------------------------------------------------------

TEST_F(KeelDevGuidUtilsTest, LookupSendsExactlyTheFindRequest) {
    // The ID has four different bytes too, so an ID garbled on its way back from the companion
    // would not lead to this device.
    iDevice* device = deviceWithGUID(0x0A0B0C0D, kSelector, kGUIDA);
    tStatus2 status;
    iDevice* found = nullptr;
    getKeelDeviceFromGuid(tSSGUID{kGUIDA}, kSelector, found, status);
    EXPECT_EQ(found, device);
    expectUnraised(status, 0);

    const std::vector<tKeelCompanionRequest> calls = keelCompanionRequests();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, 4096u);
    // 20 bytes are the 4 of the selector followed by the 16 of the GUID, the layout built below
    // for the comparison.
    EXPECT_EQ(calls[0].requestSize, 20u);
    EXPECT_EQ(calls[0].responseSize, 8u);
    EXPECT_EQ(calls[0].reserved, 0u);
    EXPECT_TRUE(calls[0].countGiven);
    EXPECT_EQ(calls[0].statusOnEntry, 0);
    // The selector 0x01020304 with its lowest byte first; the GUID follows exactly as it lies in
    // memory.
    std::vector<std::uint8_t> request{0x04, 0x03, 0x02, 0x01};
    const auto guid = bytesOf(kGUIDA);
    request.insert(request.end(), guid.begin(), guid.end());
    EXPECT_EQ(calls[0].request, request);
    // The response buffer is filled before the dispatch, four bytes of 0xFF and then four zeros,
    // so a companion that writes nothing leaves defined values and not stack contents.
    EXPECT_EQ(calls[0].responseOnEntry,
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(KeelDevGuidUtilsTest, LookupByBothGUIDForms) {
    // Both devices carry the same GUID under different selectors, so only the selector can decide
    // which one is found.
    iDevice* primary = deviceWithGUID(1, kGuidSelectorPrimary, kGUIDA);
    iDevice* secondary = deviceWithGUID(2, kGuidSelectorSecondary, kGUIDA);
    struct tCase {
        const char* name;
        tGuidSelector selector;
        _GUID guid;
        iDevice* expected;
    };
    const tCase cases[] = {
        {"primary", kGuidSelectorPrimary, kGUIDA, primary},
        {"secondary", kGuidSelectorSecondary, kGUIDA, secondary},
        {"unknown GUID", kGuidSelectorPrimary, kGUIDB, nullptr},
        {"selector nobody uses", kSelector, kGUIDA, nullptr},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        tStatus2 bySSGUID;
        // Starts as a real device, so that in the two cases without a match the null must have
        // been written by the lookup.
        iDevice* found = primary;
        getKeelDeviceFromGuid(tSSGUID{c.guid}, c.selector, found, bySSGUID);
        EXPECT_EQ(found, c.expected);
        // Finding no device is not an error: the status stays 0 and only the null pointer tells.
        expectUnraised(bySSGUID, 0);

        tStatus2 byTGUID;
        found = primary;
        getKeelDeviceFromGuid(nVELKAN100::tGUID{c.guid}, c.selector, found, byTGUID);
        EXPECT_EQ(found, c.expected);
        expectUnraised(byTGUID, 0);
    }
    // Two lookups for each of the four cases, so eight requests: the ones without a match reach
    // the companion as well.
    EXPECT_EQ(requestsSent(), 2 * std::size(cases));
}

TEST_F(KeelDevGuidUtilsTest, LookupWithAnErrorOnEntrySendsNothingAndClearsTheDevice) {
    iDevice* device = deviceWithGUID(1, kGuidSelectorPrimary, kGUIDA);
    tStatus2 status;
    // Raised here, not set with setCode, so that the status has a location whose survival can be
    // checked.
    BRAXEN_RAISE(status, kError);
    const std::uint32_t line = status.getLine();
    iDevice* found = device;
    getKeelDeviceFromGuid(tSSGUID{kGUIDA}, kGuidSelectorPrimary, found, status);
    EXPECT_EQ(found, nullptr);
    // Set again, since the first lookup has already cleared it and the second must be seen to
    // clear it too.
    found = device;
    getKeelDeviceFromGuid(nVELKAN100::tGUID{kGUIDA}, kGuidSelectorPrimary, found, status);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(status.getCode(), kError);
    EXPECT_EQ(status.getLine(), line) << "the first error keeps its location";
    EXPECT_EQ(requestsSent(), 0u);
}

// The companion status of either request reaches the caller's status by the raise rule; a
// status that dispatch itself sets is the platform's and comes without a location.
TEST_F(KeelDevGuidUtilsTest, CompanionStatusFollowsTheRaiseRule) {
    iDevice* device = deviceWithGUID(1, kGuidSelectorPrimary, kGUIDA);
    // companionStatus is what the companion reports in its answer, dispatchStatus what the
    // dispatch call itself puts into the status. For example, entry 9 with companion -3 ends as a
    // raised -3, while entry 9 with companion 7 keeps the 9 unraised. A dispatch error of -11 is
    // kept against either companion status. The device is delivered with a warning but not with an
    // error.
    struct tCase {
        const char* name;
        std::int32_t statusOnEntry;
        std::int32_t companionStatus;
        std::int32_t dispatchStatus;
        std::int32_t statusAfter;
        bool raisedHere;
        bool deviceFound;
    };
    const tCase cases[] = {
        {"no status", 0, 0, 0, 0, false, true},
        {"warning over success", 0, kWarning, 0, kWarning, true, true},
        {"warning not over warning", kOtherWarning, kWarning, 0, kOtherWarning, false, true},
        {"warning not over error", 0, kWarning, kOtherError, kOtherError, false, false},
        {"error over success", 0, kError, 0, kError, true, false},
        {"error over warning", kOtherWarning, kError, 0, kError, true, false},
        {"error not over error", 0, kError, kOtherError, kOtherError, false, false},
        {"entry warning kept by success", kOtherWarning, 0, 0, kOtherWarning, false, true},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Injected once per case and expected to act on both requests below, the lookup and the
        // serials.
        keelInjectCompanionStatus(c.companionStatus);
        keelInjectDispatchStatus(c.dispatchStatus);

        tStatus2 lookup;
        setCode(lookup, c.statusOnEntry);
        iDevice* found = nullptr;
        getKeelDeviceFromGuid(tSSGUID{kGUIDA}, kGuidSelectorPrimary, found, lookup);
        EXPECT_EQ(found, c.deviceFound ? device : nullptr);

        tStatus2 serials;
        setCode(serials, c.statusOnEntry);
        setSerialsForDeviceWithGUID(kGUIDA, 1, 2, serials);

        // Both requests must end with the same code and the same kind of origin, so one row of the
        // table describes both.
        for (const tStatus2* status : {&lookup, &serials}) {
            if (c.raisedHere) {
                expectRaisedHere(*status, c.statusAfter);
            } else {
                expectUnraised(*status, c.statusAfter);
            }
        }
    }
    // No case enters with an error, so both requests of all eight cases are sent, including those
    // whose dispatch fails.
    EXPECT_EQ(requestsSent(), 2 * std::size(cases));
}

TEST_F(KeelDevGuidUtilsTest, LookupOfASharedGUIDGivesTheCompanionWarning) {
    // IDs 4 and 9 share the GUID: the lookup delivers the lower one and still reports that the
    // GUID is not unique, so a caller gets a device together with a nonzero status.
    iDevice* lowest = deviceWithGUID(4, kGuidSelectorPrimary, kGUIDB);
    deviceWithGUID(9, kGuidSelectorPrimary, kGUIDB);
    tStatus2 status;
    iDevice* found = nullptr;
    getKeelDeviceFromGuid(nVELKAN100::tGUID{kGUIDB}, kGuidSelectorPrimary, found, status);
    EXPECT_EQ(found, lowest);
    expectRaisedHere(status, kBraxenkStatusGUIDNotUnique);
}

// --- a device's GUID -------------------------------------------------------------------------

TEST_F(KeelDevGuidUtilsTest, GetGUIDReadsTheRecordIntoBothForms) {
    // The leading word 0x99999999 occurs nowhere in kGUIDA, so it would show if the read took the
    // GUID from the wrong offset of the record.
    iDevice* device = deviceWithGUID(3, kSelector, kGUIDA, 0x99999999);
    tStatus2 status;
    tSSGUID ssguid{kGUIDUntouched};
    getGuidFromKeelDevice(device, kSelector, ssguid, status);
    EXPECT_TRUE(sameGUID(ssguid, kGUIDA));
    nVELKAN100::tGUID guid{kGUIDUntouched};
    getGuidFromKeelDevice(device, kSelector, guid, status);
    EXPECT_TRUE(sameGUID(guid.getValue(), kGUIDA));
    expectUnraised(status, 0);
    EXPECT_EQ(requestsSent(), 0u) << "reading a GUID goes to the device node only";
}

TEST_F(KeelDevGuidUtilsTest, GetGUIDFailuresLeaveTheOutputAndReleaseTheRecord) {
    // injected and withRecord set what the device answers: a status, and whether a record comes
    // with it. A warning of 7 without a record ends as a raised kStatusDeviceDataMissing, but an
    // error of -3 without one stays the device's own, unraised. With a record, -3 leaves the
    // output alone and 7 still lets the GUID be read.
    struct tCase {
        const char* name;
        bool nullDevice;
        bool attribute;
        std::int32_t injected;
        bool withRecord;
        std::int32_t statusOnEntry;
        std::int32_t statusAfter;
        bool raisedHere;
        bool read;
    };
    const tCase cases[] = {
        {"null device", true, true, 0, false, 0, kStatusNullParameter, true, false},
        {"null device over warning", true, true, 0, false, kWarning, kStatusNullParameter, true,
         false},
        {"null device with error", true, true, 0, false, kError, kError, false, false},
        {"no record", false, false, 0, false, 0, kStatusDeviceDataMissing, true, false},
        {"no record over warning", false, false, 0, false, kWarning, kStatusDeviceDataMissing, true,
         false},
        {"no record with a warning", false, true, kWarning, false, 0, kStatusDeviceDataMissing,
         true, false},
        {"error without record", false, true, kError, false, 0, kError, false, false},
        {"error with record", false, true, kError, true, 0, kError, false, false},
        {"warning with record", false, true, kWarning, true, 0, kWarning, false, true},
        {"error on entry", false, true, 0, false, kError, kError, false, false},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh device for each case, so that neither the GUID nor the injected answer of the
        // previous case remains.
        keelResetDevices();
        iDevice* device = keelAddDevice(3);
        if (c.attribute) {
            keelSetDeviceGUID(3, kGuidSelectorPrimary, kGUIDA);
        }
        keelInjectGetAttributeStatus(3, c.injected, c.withRecord);
        const std::uint64_t calls = keelAllocationCalls();
        {
            // The status lives in an inner block because a raised one owns an implementation
            // object, which must be gone before live allocations are compared.
            tStatus2 status;
            setCode(status, c.statusOnEntry);
            nVELKAN100::tGUID guid{kGUIDUntouched};
            getGuidFromKeelDevice(c.nullDevice ? nullptr : device, kGuidSelectorPrimary, guid,
                                  status);
            EXPECT_TRUE(sameGUID(guid.getValue(), c.read ? kGUIDA : kGUIDUntouched));
            if (c.raisedHere) {
                expectRaisedHere(status, c.statusAfter);
            } else {
                expectUnraised(status, c.statusAfter);
            }
            if (c.statusOnEntry < 0) {
                // Fetching the attribute allocates its record, so an unchanged count shows that an
                // error on entry returns before the device is asked.
                EXPECT_EQ(keelAllocationCalls(), calls) << "the device was asked";
            }
        }
        // Matters most for the error with a record: the GUID is not used there, yet the record has
        // to be released all the same.
        EXPECT_EQ(keelLiveAllocations(), liveAllocations) << "the record is released";
    }
}

TEST_F(KeelDevGuidUtilsTest, GetGUIDWithoutMemoryForTheRecord) {
    iDevice* device = deviceWithGUID(3, kGuidSelectorPrimary, kGUIDA);
    tStatus2 status;
    tSSGUID guid{kGUIDUntouched};
    // Armed directly before the call, so that the first allocation to follow is the one for the
    // attribute's record.
    keelFailAllocationAt(1);
    getGuidFromKeelDevice(device, kGuidSelectorPrimary, guid, status);
    EXPECT_TRUE(sameGUID(guid, kGUIDUntouched));
    // The out-of-memory code is set without a location, and it is not replaced by
    // kStatusDeviceDataMissing although no record arrived.
    expectUnraised(status, kStatusOutOfMemory);
}

TEST_F(KeelDevGuidUtilsTest, SetGUIDWritesTheRecordFromBothForms) {
    iDevice* device = keelAddDevice(5);
    tStatus2 status;
    // Two selectors with different GUIDs and leading words on one device: the second write must
    // leave the first record as it was.
    setGuidForDevice(device, kSelector, tSSGUID{kGUIDA}, 0x12345678, status);
    setGuidForDevice(device, kGuidSelectorSecondary, nVELKAN100::tGUID{kGUIDB}, 0xFEDCBA98, status);
    expectUnraised(status, 0);
    _GUID stored{};
    std::uint32_t leadingWord = 0;
    ASSERT_TRUE(keelGetDeviceGUID(5, kSelector, &stored, &leadingWord));
    EXPECT_TRUE(sameGUID(stored, kGUIDA));
    EXPECT_EQ(leadingWord, 0x12345678u);
    ASSERT_TRUE(keelGetDeviceGUID(5, kGuidSelectorSecondary, &stored, &leadingWord));
    EXPECT_TRUE(sameGUID(stored, kGUIDB));
    EXPECT_EQ(leadingWord, 0xFEDCBA98u);

    // Reads back through the library as well, so that writing and reading are shown to agree on
    // the record's layout.
    tSSGUID back;
    getGuidFromKeelDevice(device, kSelector, back, status);
    EXPECT_TRUE(sameGUID(back, kGUIDA));
    EXPECT_EQ(requestsSent(), 0u);
}

TEST_F(KeelDevGuidUtilsTest, SetGUIDFailures) {
    struct tCase {
        const char* name;
        bool nullDevice;
        std::int32_t injected;
        std::int32_t statusOnEntry;
        std::int32_t statusAfter;
        bool raisedHere;
        bool stored;
    };
    // An error from the device is passed on without a location and nothing is stored; a warning
    // from the device, or one on entry, does not prevent the storing.
    const tCase cases[] = {
        {"null device", true, 0, 0, kStatusNullParameter, true, false},
        {"null device over warning", true, 0, kWarning, kStatusNullParameter, true, false},
        {"error on entry", false, 0, kError, kError, false, false},
        {"device refuses", false, kError, 0, kError, false, false},
        {"device warns", false, kWarning, 0, kWarning, false, true},
        {"warning on entry", false, 0, kOtherWarning, kOtherWarning, false, true},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        keelResetDevices();
        iDevice* device = keelAddDevice(5);
        keelInjectSetAttributeStatus(5, c.injected);
        const std::uint64_t calls = keelAllocationCalls();
        {
            tStatus2 status;
            setCode(status, c.statusOnEntry);
            setGuidForDevice(c.nullDevice ? nullptr : device, kGuidSelectorPrimary, tSSGUID{kGUIDA},
                             1, status);
            if (c.raisedHere) {
                expectRaisedHere(status, c.statusAfter);
            } else {
                expectUnraised(status, c.statusAfter);
                // The one allocation is the record built for the device. With an error on entry
                // the expected difference is 0, so the function returns before building it. Raised
                // cases are left out of this count.
                EXPECT_EQ(keelAllocationCalls(), calls + (c.statusOnEntry < 0 ? 0 : 1))
                    << "one record, none on an error";
            }
        }
        // Asks only whether a GUID is stored under the selector; the null pointer means that its
        // value is not wanted.
        EXPECT_EQ(keelGetDeviceGUID(5, kGuidSelectorPrimary, nullptr), c.stored);
        EXPECT_EQ(keelLiveAllocations(), liveAllocations) << "the record is released";
    }
}

TEST_F(KeelDevGuidUtilsTest, SetGUIDWithoutMemoryForTheRecord) {
    iDevice* device = keelAddDevice(5);
    struct tCase {
        const char* name;
        std::int32_t statusOnEntry;
    };
    const tCase cases[] = {{"success", 0}, {"warning", kWarning}};
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        tStatus2 status;
        setCode(status, c.statusOnEntry);
        // Made before the failure is armed, so that only the call under test can run into it.
        const nVELKAN100::tGUID guid{kGUIDA};
        const std::uint64_t failures = keelInjectedFailures();
        keelFailAllocationAt(1);
        setGuidForDevice(device, kGuidSelectorPrimary, guid, 1, status);
        // Proves that the armed failure really struck inside the call; without this a function
        // that allocated nothing would not be noticed here.
        EXPECT_EQ(keelInjectedFailures(), failures + 1);
        // The failure replaces a warning from entry: 7 becomes kStatusOutOfMemory.
        expectUnraised(status, kStatusOutOfMemory);
        EXPECT_FALSE(keelGetDeviceGUID(5, kGuidSelectorPrimary, nullptr));
        EXPECT_EQ(keelLiveAllocations(), liveAllocations);
    }
}

// --- serial numbers --------------------------------------------------------------------------

TEST_F(KeelDevGuidUtilsTest, SetSerialsSendsExactlyTheSerialsRequest) {
    // The device carries the GUID under kSelector, but the serials request has no selector: the
    // GUID alone has to lead to the device.
    deviceWithGUID(7, kSelector, kGUIDB);
    tStatus2 status;
    setSerialsForDeviceWithGUID(kGUIDB, 0x11223344, 0xA1B2C3D4, status);
    expectUnraised(status, 0);
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    ASSERT_TRUE(keelGetDeviceSerials(7, &first, &second));
    EXPECT_EQ(first, 0x11223344u);
    EXPECT_EQ(second, 0xA1B2C3D4u);

    const std::vector<tKeelCompanionRequest> calls = keelCompanionRequests();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, 4097u);
    // 24 bytes are the 16 of the GUID and 4 for each of the two serial numbers, in the order in
    // which they are passed.
    EXPECT_EQ(calls[0].requestSize, 24u);
    EXPECT_EQ(calls[0].responseSize, 4u);
    EXPECT_EQ(calls[0].reserved, 0u);
    EXPECT_TRUE(calls[0].countGiven);
    std::vector<std::uint8_t> request = bytesOf(kGUIDB);
    appendU32LE(request, 0x11223344);
    appendU32LE(request, 0xA1B2C3D4);
    EXPECT_EQ(calls[0].request, request);
    // Unlike the lookup's response, this one is four bytes long and starts as zero.
    EXPECT_EQ(calls[0].responseOnEntry, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST_F(KeelDevGuidUtilsTest, SetSerialsForAGUIDNoDeviceCarries) {
    deviceWithGUID(7, kSelector, kGUIDB);
    tStatus2 status;
    // The request does go out; it is the companion that finds no device, and its status is raised
    // on the library's side. Device 7, which carries another GUID, must get no serials.
    setSerialsForDeviceWithGUID(kGUIDA, 1, 2, status);
    expectRaisedHere(status, kBraxenkStatusNoDeviceWithGUID);
    EXPECT_FALSE(keelGetDeviceSerials(7, nullptr, nullptr));
}

TEST_F(KeelDevGuidUtilsTest, SetSerialsWithAnErrorOnEntrySendsNothing) {
    deviceWithGUID(7, kSelector, kGUIDB);
    tStatus2 status;
    setCode(status, kError);
    setSerialsForDeviceWithGUID(kGUIDB, 1, 2, status);
    expectUnraised(status, kError);
    // Checked in addition to the missing serials, because a request that was sent and refused
    // would leave none either.
    EXPECT_EQ(requestsSent(), 0u);
    EXPECT_FALSE(keelGetDeviceSerials(7, nullptr, nullptr));
}

// --- loading and releasing the companion -----------------------------------------------------

TEST_F(KeelDevGuidUtilsTest, UnloadReleasesInterfaceAndHandle) {
    // The test compares with the counts from before, not with fixed numbers, since it needs only
    // that at least one handle and one interface are held.
    const std::uint32_t handles = keelCompanionLiveHandles();
    const std::uint32_t interfaces = keelCompanionHeldInterfaces();
    ASSERT_GE(handles, 1u);
    ASSERT_GE(interfaces, 1u);
    _unloadKernelCompanion();
    EXPECT_EQ(_socketDispatch, nullptr);
    EXPECT_EQ(_kernelCompanionLib, nullptr);
    EXPECT_EQ(keelCompanionLiveHandles(), handles - 1);
    EXPECT_EQ(keelCompanionHeldInterfaces(), interfaces - 1);

    // Both pointers are null by now, so a repeated unload must not release anything twice.
    _unloadKernelCompanion();
    EXPECT_EQ(keelCompanionLiveHandles(), handles - 1) << "a second unload does nothing";

    tStatus2 status;
    setSerialsForDeviceWithGUID(kGUIDA, 1, 2, status);
    // After an unload a request raises kStatusComponentNotLoaded and does not call through the
    // null _socketDispatch.
    expectRaisedHere(status, kStatusComponentNotLoaded);
    EXPECT_EQ(requestsSent(), 0u);
}

TEST_F(KeelDevGuidUtilsTest, LoadOutcomes) {
    struct tCase {
        const char* name;
        std::int32_t loadStatus;
        bool library;
        bool dispatch;
    };
    // With a warning the load yields a library handle but no dispatch interface, so the two
    // pointers differ. That handle must still be released at the end.
    const tCase cases[] = {
        {"success", 0, true, true},
        {"warning counts as failure", kKeelStatusLibraryLoadWarning, true, false},
        {"failure", kKeelStatusLibraryLoadFailed, false, false},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the companion loaded by SetUp or left by the previous case, and the counts are
        // taken only after that, so each case measures its own load alone.
        _unloadKernelCompanion();
        const std::uint32_t handles = keelCompanionLiveHandles();
        const std::uint32_t interfaces = keelCompanionHeldInterfaces();
        keelSetCompanionLoadStatus(c.loadStatus);
        {
            // Constructing the object loads the companion and leaving the block unloads it, so the
            // checks inside see the outcome of the load and those after the block see everything
            // given back.
            _tKernelCompanion companion;
            EXPECT_EQ(_kernelCompanionLib != nullptr, c.library);
            EXPECT_EQ(_socketDispatch != nullptr, c.dispatch);
            EXPECT_EQ(keelCompanionLiveHandles(), handles + (c.library ? 1 : 0));
            EXPECT_EQ(keelCompanionHeldInterfaces(), interfaces + (c.dispatch ? 1 : 0));
        }
        EXPECT_EQ(_kernelCompanionLib, nullptr);
        EXPECT_EQ(_socketDispatch, nullptr);
        EXPECT_EQ(keelCompanionLiveHandles(), handles);
        EXPECT_EQ(keelCompanionHeldInterfaces(), interfaces);
    }
    // The injected status outlasts the block, so it is set back to success before loading again.
    // This also shows that a failed load does not prevent a later one.
    keelSetCompanionLoadStatus(0);
    _loadKernelCompanion();
    EXPECT_NE(_socketDispatch, nullptr);
}

} // namespace nKEELDEVGUIDUTILSTEST
} // namespace nBRAXEN100
