// KEEL's device tree, device attributes, library loading and the kernel companion braxenk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "keel/keelDevice.h"
#include "keel/keelDeviceTesting.h"
#include "keel/keelLib.h"
#include "keel/keelMemory.h"
#include "keel/keelTesting.h"

namespace {

// The sixteen bytes of each GUID all differ, so a field stored in the wrong place or byte order
// cannot pass a comparison.
constexpr _GUID kGUIDA{
    0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};
constexpr _GUID kGUIDB{
    0xA0B0C0D0, 0xE0F0, 0x1121, {0x31, 0x41, 0x51, 0x61, 0x71, 0x81, 0x91, 0xA1}};
// Positive statuses are warnings and negative ones errors. There are two warnings so that a test
// can tell whether the one present on entry or the new one survived.
constexpr std::int32_t kWarning = 7;
constexpr std::int32_t kOtherWarning = 9;
constexpr std::int32_t kError = -3;
// The ID word of a find response when no device matched. Requests also preset the word to it.
constexpr std::uint32_t kNoDevice = 0xFFFFFFFF;

bool sameGUID(const _GUID& a, const _GUID& b) {
    // Comparing raw bytes is sound because the structure is 4 + 2 + 2 + 8 = 16 bytes with no
    // padding between its fields.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The bytes as they lie in memory, which is also how requests and attribute records carry a GUID.
// Only the separate 32-bit words go through appendU32LE.
std::vector<std::uint8_t> guidBytes(const _GUID& guid) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&guid);
    return {bytes, bytes + sizeof guid};
}

// Shifts instead of copying memory, so the order does not depend on the machine: 0x01020304 is
// appended as 04 03 02 01.
void appendU32LE(std::vector<std::uint8_t>& block, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        block.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Builds the 4 + 16 = 20 bytes that request 4096 expects: the selector first, then the GUID.
std::vector<std::uint8_t> findRequest(std::uint32_t selector, const _GUID& guid) {
    std::vector<std::uint8_t> block;
    appendU32LE(block, selector);
    const auto bytes = guidBytes(guid);
    block.insert(block.end(), bytes.begin(), bytes.end());
    return block;
}

// Builds the 16 + 4 + 4 = 24 bytes that request 4097 expects. There is no selector here; the GUID
// comes first.
std::vector<std::uint8_t> serialsRequest(const _GUID& guid, std::uint32_t first,
                                         std::uint32_t second) {
    std::vector<std::uint8_t> block = guidBytes(guid);
    appendU32LE(block, first);
    appendU32LE(block, second);
    return block;
}

// Builds a 24-byte attribute record: leading word, size word, GUID. The size word counts the GUID
// alone, so 16 is the valid value. The GUID is appended whole whatever `size` says, which lets
// tests forge a wrong size word.
std::vector<std::uint8_t> guidRecord(std::uint32_t leadingWord, std::uint32_t size,
                                     const _GUID& guid) {
    std::vector<std::uint8_t> record;
    appendU32LE(record, leadingWord);
    appendU32LE(record, size);
    const auto bytes = guidBytes(guid);
    record.insert(record.end(), bytes.begin(), bytes.end());
    return record;
}

class KeelDeviceTest : public ::testing::Test {
protected:
    // Devices and companion settings are held outside the fixture, so each test starts by putting
    // them back, whatever ran before it.
    void SetUp() override {
        keelResetDevices();
        keelResetCompanion();
        keelSetCompanionLoadVariable(nullptr);
    }
    // The resets come before the leak check, so that what the test's devices and companion
    // settings hold is given back before the counters are compared.
    void TearDown() override {
        keelResetDevices();
        keelResetCompanion();
        keelSetCompanionLoadVariable(nullptr);
        EXPECT_EQ(leaks.leakedAllocations(), 0);
    }
    tKeelLeakCheck leaks;
};

// --- device tree -----------------------------------------------------------------------------

TEST_F(KeelDeviceTest, DeviceTreeIsOneObject) {
    ASSERT_NE(iDeviceTree::getDeviceTree(), nullptr);
    EXPECT_EQ(iDeviceTree::getDeviceTree(), iDeviceTree::getDeviceTree());
}

TEST_F(KeelDeviceTest, GetDeviceByIDFollowsTheStatusRule) {
    struct tCase {
        const char* name;
        std::int32_t statusOnEntry;
        std::uint32_t id;
        bool found;
        std::int32_t statusAfter;
    };
    // The rule the table spells out: an error on entry makes the call do nothing, even for a known
    // ID; a failure replaces 0 or a warning; success leaves the status as it was, warnings
    // included.
    const tCase cases[] = {
        {"known", 0, 5, true, 0},
        {"unknown", 0, 6, false, kKeelStatusDeviceNotFound},
        {"known with warning", kWarning, 5, true, kWarning},
        {"unknown over warning", kWarning, 6, false, kKeelStatusDeviceNotFound},
        {"known with error", kError, 5, false, kError},
        {"unknown with error", kError, 6, false, kError},
    };
    iDevice* device = keelAddDevice(5);
    ASSERT_NE(device, nullptr);
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t status = c.statusOnEntry;
        iDevice* answer = iDeviceTree::getDeviceTree()->getDeviceByID(c.id, &status);
        EXPECT_EQ(answer, c.found ? device : nullptr);
        EXPECT_EQ(status, c.statusAfter);
    }
}

TEST_F(KeelDeviceTest, DeviceIDsAreUniqueAndRemovable) {
    ASSERT_NE(keelAddDevice(1), nullptr);
    // A second device with a taken ID is refused with null rather than replacing the first.
    // Removing works once and then answers false.
    EXPECT_EQ(keelAddDevice(1), nullptr);
    EXPECT_TRUE(keelRemoveDevice(1));
    EXPECT_FALSE(keelRemoveDevice(1));
    std::int32_t status = 0;
    EXPECT_EQ(iDeviceTree::getDeviceTree()->getDeviceByID(1, &status), nullptr);
    EXPECT_EQ(status, kKeelStatusDeviceNotFound);
}

// --- attributes ------------------------------------------------------------------------------

TEST_F(KeelDeviceTest, GetAttributeAnswersANewRecordOfTheValue) {
    iDevice* device = keelAddDevice(3);
    ASSERT_TRUE(keelSetDeviceGUID(3, 11, kGUIDA, 0xCAFEF00D));
    // Taken after the device and its value exist, so the difference of one below is the answered
    // record alone.
    const std::size_t live = keelLiveAllocations();
    std::int32_t status = 0;
    auto* record = static_cast<std::uint8_t*>(device->getAttribute(11, &status));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(keelLiveAllocations(), live + 1);
    // The expected 24 bytes are the leading word given to keelSetDeviceGUID, the size word 16 and
    // the GUID.
    EXPECT_EQ(std::vector<std::uint8_t>(record, record + kKeelGUIDRecordSize),
              guidRecord(0xCAFEF00D, 16, kGUIDA));
    // The record is a copy that the caller owns and must release with _memDelete.
    _memDelete(record);
    EXPECT_EQ(keelLiveAllocations(), live);
}

TEST_F(KeelDeviceTest, GetAttributeWithoutValueOrStatusAnswersNull) {
    struct tCase {
        const char* name;
        std::uint32_t attributeID;
        std::int32_t statusOnEntry;
        std::int32_t statusAfter;
    };
    // A missing value is not an error: the answer is null while the status keeps its 0 or warning.
    // Callers therefore have to test the pointer, not only the status.
    const tCase cases[] = {
        {"other identifier", 12, 0, 0},
        {"other identifier with warning", 12, kWarning, kWarning},
        {"value with error on entry", 11, kError, kError},
    };
    iDevice* device = keelAddDevice(3);
    ASSERT_TRUE(keelSetDeviceGUID(3, 11, kGUIDA));
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts calls, not live blocks, so a record allocated and released again on the way to a
        // null answer would be noticed too.
        const std::uint64_t calls = keelAllocationCalls();
        std::int32_t status = c.statusOnEntry;
        EXPECT_EQ(device->getAttribute(c.attributeID, &status), nullptr);
        EXPECT_EQ(status, c.statusAfter);
        EXPECT_EQ(keelAllocationCalls(), calls);
    }
}

TEST_F(KeelDeviceTest, GetAttributeOutOfMemory) {
    iDevice* device = keelAddDevice(3);
    ASSERT_TRUE(keelSetDeviceGUID(3, 11, kGUIDA));
    keelFailAllocationAt(1);
    // Starts with a warning to show that running out of memory replaces it, as errors do.
    std::int32_t status = kWarning;
    EXPECT_EQ(device->getAttribute(11, &status), nullptr);
    EXPECT_EQ(status, kKeelStatusOutOfMemory);
}

TEST_F(KeelDeviceTest, GetAttributeInjectedStatus) {
    struct tCase {
        const char* name;
        std::int32_t statusOnEntry;
        std::int32_t injected;
        bool withRecord;
        bool record;
        std::int32_t statusAfter;
    };
    // An injected status and a record are independent: an error may come together with a record. A
    // caller that returns early on an error without releasing the record would leak it.
    const tCase cases[] = {
        {"error, no record", 0, kError, false, false, kError},
        {"error with record", 0, kError, true, true, kError},
        {"warning with record", 0, kWarning, true, true, kWarning},
        {"warning, no record", 0, kWarning, false, false, kWarning},
        {"warning does not replace warning", kOtherWarning, kWarning, true, true, kOtherWarning},
        {"error replaces warning", kOtherWarning, kError, true, true, kError},
    };
    iDevice* device = keelAddDevice(3);
    ASSERT_TRUE(keelSetDeviceGUID(3, 11, kGUIDA));
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        keelInjectGetAttributeStatus(3, c.injected, c.withRecord);
        std::int32_t status = c.statusOnEntry;
        void* record = device->getAttribute(11, &status);
        EXPECT_EQ(record != nullptr, c.record);
        EXPECT_EQ(status, c.statusAfter);
        // Also runs for the cases that answered null, so no test of the pointer is needed before
        // it.
        _memDelete(record);
    }
    // Injecting 0 ends the injection, after which the stored value is answered again with a clean
    // status.
    keelInjectGetAttributeStatus(3, 0, false);
    std::int32_t status = 0;
    void* record = device->getAttribute(11, &status);
    EXPECT_NE(record, nullptr);
    EXPECT_EQ(status, 0);
    _memDelete(record);
}

TEST_F(KeelDeviceTest, SetAttributeStoresLeadingWordAndGUID) {
    iDevice* device = keelAddDevice(4);
    std::int32_t status = 0;
    // The record is a temporary that ends with this statement, so the device has to copy it during
    // the call. The second call with the same attribute ID replaces both the leading word and the
    // GUID.
    device->setAttribute(2, guidRecord(0x11223344, 16, kGUIDA).data(), &status);
    device->setAttribute(2, guidRecord(0x55667788, 16, kGUIDB).data(), &status);
    EXPECT_EQ(status, 0);
    _GUID stored{};
    std::uint32_t leadingWord = 0;
    ASSERT_TRUE(keelGetDeviceGUID(4, 2, &stored, &leadingWord));
    EXPECT_TRUE(sameGUID(stored, kGUIDB));
    EXPECT_EQ(leadingWord, 0x55667788u);

    auto* record = static_cast<std::uint8_t*>(device->getAttribute(2, &status));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(record, record + kKeelGUIDRecordSize),
              guidRecord(0x55667788, 16, kGUIDB));
    _memDelete(record);
}

TEST_F(KeelDeviceTest, SetAttributeRejectsOrFailsWithoutStoring) {
    struct tCase {
        const char* name;
        bool nullRecord;
        std::uint32_t sizeWord;
        std::int32_t statusOnEntry;
        std::int32_t injected;
        bool stored;
        std::int32_t statusAfter;
    };
    // The size word must be exactly 16: 15 is refused, and so is 24, the size of the whole record.
    // An error, whether found on entry or injected, prevents storing; a warning from either source
    // does not.
    const tCase cases[] = {
        {"null record", true, 16, 0, 0, false, kKeelStatusInvalidAttributeRecord},
        {"size word 15", false, 15, 0, 0, false, kKeelStatusInvalidAttributeRecord},
        {"size word 24", false, 24, kWarning, 0, false, kKeelStatusInvalidAttributeRecord},
        {"error on entry", false, 16, kError, 0, false, kError},
        {"injected error", false, 16, 0, kError, false, kError},
        {"injected warning stores", false, 16, 0, kWarning, true, kWarning},
        {"warning on entry stores", false, 16, kOtherWarning, 0, true, kOtherWarning},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a device without a value. Without the reset, keelAddDevice(4) would
        // answer null from the second case on, since the ID is taken.
        keelResetDevices();
        iDevice* device = keelAddDevice(4);
        keelInjectSetAttributeStatus(4, c.injected);
        const auto record = guidRecord(1, c.sizeWord, kGUIDA);
        std::int32_t status = c.statusOnEntry;
        device->setAttribute(2, c.nullRecord ? nullptr : record.data(), &status);
        EXPECT_EQ(status, c.statusAfter);
        // With a null output the call only tells whether a value is stored.
        EXPECT_EQ(keelGetDeviceGUID(4, 2, nullptr), c.stored);
    }
}

// --- library loading -------------------------------------------------------------------------

constexpr const char* kCompanionUrl = "keelktp://localhost/braxenk";

TEST_F(KeelDeviceTest, LibLoadKnowsOnlyTheCompanionUrl) {
    struct tCase {
        const char* url;
        std::uint32_t version;
        std::uint32_t flags;
        std::int32_t statusOnEntry;
        bool loaded;
        std::int32_t statusAfter;
    };
    // The URL is compared exactly, so a trailing slash, other case or another host name is a
    // different library. The known URL with a version other than 1 or flags other than 0 is an
    // invalid parameter, while an unknown URL is a library not found.
    const tCase cases[] = {
        {kCompanionUrl, 1, 0, 0, true, 0},
        {kCompanionUrl, 1, 0, kWarning, true, kWarning},
        {kCompanionUrl, 1, 0, kError, false, kError},
        {kCompanionUrl, 2, 0, 0, false, kKeelStatusInvalidParameter},
        {kCompanionUrl, 1, 1, 0, false, kKeelStatusInvalidParameter},
        {"keelktp://localhost/braxenk/", 1, 0, 0, false, kKeelStatusLibraryNotFound},
        {"keelktp://localhost/braxenkx", 1, 0, 0, false, kKeelStatusLibraryNotFound},
        {"KEELKTP://localhost/braxenk", 1, 0, 0, false, kKeelStatusLibraryNotFound},
        {"keelktp://127.0.0.1/braxenk", 1, 0, 0, false, kKeelStatusLibraryNotFound},
        {"keelktp://otherhost/braxenk", 1, 0, 0, false, kKeelStatusLibraryNotFound},
        {"keelktp:/localhost/braxenk", 1, 0, 0, false, kKeelStatusLibraryNotFound},
        {"keelktp://localhost/other", 1, 0, kWarning, false, kKeelStatusLibraryNotFound},
        {"", 1, 0, 0, false, kKeelStatusLibraryNotFound},
        {nullptr, 1, 0, 0, false, kKeelStatusLibraryNotFound},
    };
    const std::uint32_t handles = keelCompanionLiveHandles();
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.url != nullptr ? c.url : "(null)");
        std::int32_t status = c.statusOnEntry;
        // The request's fields are in the order version, URL, flags, which is not the order of
        // tCase.
        iLib* library = libLoad({c.version, c.url, c.flags}, &status);
        EXPECT_EQ(library != nullptr, c.loaded);
        EXPECT_EQ(status, c.statusAfter);
        // Counts handles as well as checking the pointer, so a refused load that still left a
        // handle open would fail.
        EXPECT_EQ(keelCompanionLiveHandles(), handles + (c.loaded ? 1 : 0));
        if (library != nullptr) {
            // A status of its own, because the loading status may still carry the warning from
            // entry.
            std::int32_t unloadStatus = 0;
            libUnload(library, &unloadStatus);
            EXPECT_EQ(unloadStatus, 0);
        }
        EXPECT_EQ(keelCompanionLiveHandles(), handles);
    }
}

TEST_F(KeelDeviceTest, HandlesAreIndependentAndEndOnce) {
    std::int32_t status = 0;
    // Loading the same URL twice gives two handles, each of which has to be unloaded. Ending the
    // first must not end the second.
    iLib* first = libLoad({1, kCompanionUrl, 0}, &status);
    iLib* second = libLoad({1, kCompanionUrl, 0}, &status);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    libUnload(first, &status);
    EXPECT_EQ(status, 0);
    // The handle has already ended, so the second unload must recognise a stale pointer and report
    // it instead of using it.
    libUnload(first, &status);
    EXPECT_EQ(status, kKeelStatusInvalidHandle);

    // An error on entry is kept, yet the handle is released all the same. The repeated unload at
    // the end proves it: with a fresh status it finds the handle gone. Clean-up code can thus
    // unload while it carries an error.
    std::int32_t errorStatus = kError;
    libUnload(second, &errorStatus);
    EXPECT_EQ(errorStatus, kError);
    std::int32_t nullStatus = 0;
    libUnload(nullptr, &nullStatus);
    EXPECT_EQ(nullStatus, kKeelStatusInvalidHandle);
    std::int32_t again = 0;
    libUnload(second, &again);
    EXPECT_EQ(again, kKeelStatusInvalidHandle) << "an error status does not keep a handle alive";
}

TEST_F(KeelDeviceTest, CompanionInterfaceIsObtainedAndReleased) {
    std::int32_t status = 0;
    iLib* library = libLoad({1, kCompanionUrl, 0}, &status);
    ASSERT_NE(library, nullptr);
    const std::uint32_t held = keelCompanionHeldInterfaces();

    auto* dispatch = static_cast<iSocketDispatch*>(
        library->getInterface("BRAXEN::SOCKET_DISPATCH", 0, 0, &status));
    ASSERT_NE(dispatch, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(keelCompanionHeldInterfaces(), held + 1);

    // Takes the address of the pointer and sets it to null, so the caller is not left with a
    // pointer to a released interface.
    library->releaseInterface(&dispatch, &status);
    EXPECT_EQ(dispatch, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(keelCompanionHeldInterfaces(), held);

    // The pointer is null by now, and releasing null is an invalid handle, not a silent success.
    library->releaseInterface(&dispatch, &status);
    EXPECT_EQ(status, kKeelStatusInvalidHandle);
    // The status still holds the error from the second release. Unloading ends the handle even so.
    libUnload(library, &status);
}

TEST_F(KeelDeviceTest, GetInterfaceRefusesOtherNamesAndReservedWords) {
    struct tCase {
        const char* name;
        std::uint32_t reserved1;
        std::uint32_t reserved2;
        std::int32_t statusOnEntry;
        std::int32_t statusAfter;
    };
    // Both reserved words must be 0, and the name must match in full and in case: a lower-case
    // form or a longer name with the same beginning is not found. A null name is treated as
    // unknown.
    const tCase cases[] = {
        {"BRAXEN::SOCKET_DISPATCH", 1, 0, 0, kKeelStatusInvalidParameter},
        {"BRAXEN::SOCKET_DISPATCH", 0, 1, 0, kKeelStatusInvalidParameter},
        {"BRAXEN::SOCKET_DISPATCH", 0, 0, kError, kError},
        {"braxen::socket_dispatch", 0, 0, 0, kKeelStatusInterfaceNotFound},
        {"BRAXEN::SOCKET_DISPATCHER", 0, 0, kWarning, kKeelStatusInterfaceNotFound},
        {nullptr, 0, 0, 0, kKeelStatusInterfaceNotFound},
    };
    std::int32_t loadStatus = 0;
    iLib* library = libLoad({1, kCompanionUrl, 0}, &loadStatus);
    ASSERT_NE(library, nullptr);
    const std::uint32_t held = keelCompanionHeldInterfaces();
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        std::int32_t status = c.statusOnEntry;
        EXPECT_EQ(library->getInterface(c.name, c.reserved1, c.reserved2, &status), nullptr);
        EXPECT_EQ(status, c.statusAfter);
    }
    // A refused request must not leave a reference behind, which would have no pointer to release
    // it by.
    EXPECT_EQ(keelCompanionHeldInterfaces(), held);
    libUnload(library, &loadStatus);
}

TEST_F(KeelDeviceTest, CompanionLoadCanBeMadeToFail) {
    struct tCase {
        const char* name;
        const char* variable;
        // 0 means no override, in which case the variable decides.
        std::int32_t override;
        bool loaded;
        std::int32_t statusAfter;
    };
    // An error prevents the load, while a warning is reported together with a usable library. A
    // nonzero override beats the variable: "fail" with 77 still loads. Variable texts other than
    // "fail" and "warn" have no effect.
    const tCase cases[] = {
        {"variable fail", "fail", 0, false, kKeelStatusLibraryLoadFailed},
        {"variable warn", "warn", 0, true, kKeelStatusLibraryLoadWarning},
        {"variable other value", "no", 0, true, 0},
        {"override error", nullptr, -77, false, -77},
        {"override warning", nullptr, 77, true, 77},
        {"override wins over variable", "fail", 77, true, 77},
        {"neither", nullptr, 0, true, 0},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings are written in each turn, so nothing is carried over from the case before.
        keelSetCompanionLoadVariable(c.variable);
        keelSetCompanionLoadStatus(c.override);
        std::int32_t status = 0;
        iLib* library = libLoad({1, kCompanionUrl, 0}, &status);
        EXPECT_EQ(library != nullptr, c.loaded);
        EXPECT_EQ(status, c.statusAfter);
        std::int32_t unloadStatus = 0;
        if (library != nullptr) {
            libUnload(library, &unloadStatus);
        }
        EXPECT_EQ(unloadStatus, 0);
    }
}

// --- companion requests ----------------------------------------------------------------------

class BraxenkTest : public KeelDeviceTest {
protected:
    void SetUp() override {
        // The base class resets the companion, so it has to run before the library is loaded and
        // its interface taken. If an assertion below fails, GoogleTest skips the test body but
        // still calls TearDown.
        KeelDeviceTest::SetUp();
        std::int32_t status = 0;
        library = libLoad({1, kCompanionUrl, 0}, &status);
        ASSERT_NE(library, nullptr);
        dispatch = static_cast<iSocketDispatch*>(
            library->getInterface("BRAXEN::SOCKET_DISPATCH", 0, 0, &status));
        ASSERT_NE(dispatch, nullptr);
    }
    void TearDown() override {
        std::int32_t status = 0;
        // The library is null if loading failed in SetUp. Otherwise the interface is released
        // before the library it came from, and the base class checks for leaks last, when both are
        // gone.
        if (library != nullptr) {
            library->releaseInterface(&dispatch, &status);
            libUnload(library, &status);
        }
        EXPECT_EQ(status, 0);
        KeelDeviceTest::TearDown();
    }

    // Sends a request with response presets and answers the response block.
    std::vector<std::uint8_t> send(std::uint32_t code, const std::vector<std::uint8_t>& request,
                                   std::vector<std::uint8_t> response, std::int32_t& status,
                                   std::uint32_t* count = nullptr) {
        // `response` was passed by value, so the presets of the caller stay unchanged and the
        // block after the call is returned. A null `count` is passed on as it is, since the count
        // is optional.
        dispatch->dispatch(request.data(), static_cast<std::uint32_t>(request.size()),
                           response.data(), static_cast<std::uint32_t>(response.size()), count,
                           code, 0, &status);
        return response;
    }
    std::vector<std::uint8_t> find(std::uint32_t selector, const _GUID& guid,
                                   std::int32_t& status) {
        // Presets the eight bytes to "no device" and status 0.
        std::vector<std::uint8_t> presets;
        appendU32LE(presets, kNoDevice);
        appendU32LE(presets, 0);
        return send(4096, findRequest(selector, guid), presets, status);
    }
    std::vector<std::uint8_t> setSerials(const _GUID& guid, std::uint32_t first,
                                         std::uint32_t second, std::int32_t& status) {
        // The response to this request is a single status word, so four bytes are preset.
        return send(4097, serialsRequest(guid, first, second), {0, 0, 0, 0}, status);
    }
    // Eight bytes: the device ID, then the companion's own status as a 32-bit word, negative
    // values in two's complement. That status is separate from the one the dispatch call itself
    // reports.
    static std::vector<std::uint8_t> findResponse(std::uint32_t id, std::int32_t companionStatus) {
        std::vector<std::uint8_t> block;
        appendU32LE(block, id);
        appendU32LE(block, static_cast<std::uint32_t>(companionStatus));
        return block;
    }
    static std::vector<std::uint8_t> statusResponse(std::int32_t companionStatus) {
        std::vector<std::uint8_t> block;
        appendU32LE(block, static_cast<std::uint32_t>(companionStatus));
        return block;
    }

    iLib* library = nullptr;
    iSocketDispatch* dispatch = nullptr;
};

TEST_F(BraxenkTest, FindDeviceByGUIDUnderTheSelector) {
    constexpr std::uint32_t kSelector = 0x01020304; // sent as 04 03 02 01
    keelAddDevice(20);
    keelAddDevice(21);
    keelAddDevice(0x0A0B0C0D);
    // Devices 20 and 21 hold the same GUID under different attribute IDs, so the find request must
    // match the selector as well as the GUID: selector 1 gives 20 and kSelector gives 21.
    ASSERT_TRUE(keelSetDeviceGUID(20, 1, kGUIDA));
    ASSERT_TRUE(keelSetDeviceGUID(21, kSelector, kGUIDA));
    ASSERT_TRUE(keelSetDeviceGUID(0x0A0B0C0D, kSelector, kGUIDB));
    struct tCase {
        const char* name;
        std::uint32_t selector;
        _GUID guid;
        std::vector<std::uint8_t> response;
    };
    // Finding no device is a normal answer with companion status 0; only the ID word tells. The ID
    // 0x0A0B0C0D has four different bytes, so a wrong byte order in the response would show.
    const tCase cases[] = {
        {"selector 1", 1, kGUIDA, findResponse(20, 0)},
        {"other selector", kSelector, kGUIDA, findResponse(21, 0)},
        {"ID sent little-endian", kSelector, kGUIDB, {0x0D, 0x0C, 0x0B, 0x0A, 0, 0, 0, 0}},
        {"GUID under another selector only", 1, kGUIDB, findResponse(kNoDevice, 0)},
        {"selector nobody uses", 2, kGUIDA, findResponse(kNoDevice, 0)},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t status = 0;
        // Starts at 99 so that the 8 checked below, the size of the response, must have been
        // written by the call.
        std::uint32_t count = 99;
        std::vector<std::uint8_t> presets = findResponse(kNoDevice, 0);
        EXPECT_EQ(send(4096, findRequest(c.selector, c.guid), presets, status, &count), c.response);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(count, 8u);
    }
}

TEST_F(BraxenkTest, FindDeviceAnswersTheLowestIDOfSeveralWithAWarning) {
    // The order of adding puts 30 in the middle, so neither "first added" nor "last added" would
    // pass for the lowest ID.
    for (std::uint32_t id : {31u, 30u, 32u}) {
        keelAddDevice(id);
        ASSERT_TRUE(keelSetDeviceGUID(id, 5, kGUIDA));
    }
    std::int32_t status = 0;
    // The warning about the shared GUID travels in the response block; the dispatch status stays
    // 0. A caller that looks only at the dispatch status would miss it.
    EXPECT_EQ(find(5, kGUIDA, status), findResponse(30, kBraxenkStatusGUIDNotUnique));
    EXPECT_EQ(status, 0);
}

TEST_F(BraxenkTest, SetSerialsStoresThemForTheDeviceWithTheGUID) {
    keelAddDevice(40);
    keelAddDevice(41);
    ASSERT_TRUE(keelSetDeviceGUID(40, 1, kGUIDB));
    // The GUID sits under attribute 9 here. The request names no selector, so the search has to
    // cover GUIDs under any attribute ID.
    ASSERT_TRUE(keelSetDeviceGUID(41, 9, kGUIDA));
    std::int32_t status = 0;
    std::uint32_t count = 0;
    EXPECT_EQ(
        send(4097, serialsRequest(kGUIDA, 0x11223344, 0x55667788), {0, 0, 0, 0}, status, &count),
        statusResponse(0));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 4u);
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    ASSERT_TRUE(keelGetDeviceSerials(41, &first, &second));
    EXPECT_EQ(first, 0x11223344u);
    EXPECT_EQ(second, 0x55667788u);
    // Device 40 has another GUID and must still have no serials.
    EXPECT_FALSE(keelGetDeviceSerials(40, &first, &second));
}

TEST_F(BraxenkTest, SetSerialsForUnknownOrSharedGUID) {
    keelAddDevice(51);
    keelAddDevice(50);
    ASSERT_TRUE(keelSetDeviceGUID(51, 1, kGUIDA));
    ASSERT_TRUE(keelSetDeviceGUID(50, 2, kGUIDA));
    std::int32_t status = 0;
    // Here an unknown GUID is an error in the response, unlike in the find request, which answers
    // it with status 0. The dispatch status is 0 in both.
    EXPECT_EQ(setSerials(kGUIDB, 1, 2, status), statusResponse(kBraxenkStatusNoDeviceWithGUID));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(keelGetDeviceSerials(50, nullptr, nullptr));
    EXPECT_FALSE(keelGetDeviceSerials(51, nullptr, nullptr));

    // With the GUID on both 50 and 51, the serials go to the lowest ID, 50, although 51 was added
    // first. The warning reports the sharing, and 51 stays without serials.
    EXPECT_EQ(setSerials(kGUIDA, 3, 4, status), statusResponse(kBraxenkStatusGUIDNotUnique));
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    EXPECT_TRUE(keelGetDeviceSerials(50, &first, &second));
    EXPECT_EQ(first, 3u);
    EXPECT_EQ(second, 4u);
    EXPECT_FALSE(keelGetDeviceSerials(51, nullptr, nullptr));
}

TEST_F(BraxenkTest, UnreadableRequestsLeaveTheResponseAlone) {
    struct tCase {
        const char* name;
        std::uint32_t code;
        std::uint32_t requestSize;
        std::uint32_t responseSize;
        bool nullRequest;
        bool nullResponse;
        std::uint32_t reserved;
        std::int32_t statusOnEntry;
        std::int32_t statusAfter;
    };
    // Sizes must match exactly, 20 and 8 for 4096, 24 and 4 for 4097; larger blocks are refused as
    // well as smaller ones. An error on entry wins even over an unknown code, while a warning is
    // replaced.
    const tCase cases[] = {
        {"unknown code", 4098, 20, 8, false, false, 0, 0, kBraxenkStatusUnknownRequest},
        {"code 0", 0, 20, 8, false, false, 0, kWarning, kBraxenkStatusUnknownRequest},
        {"find, request 19", 4096, 19, 8, false, false, 0, 0, kBraxenkStatusBadRequestSize},
        {"find, request 24", 4096, 24, 8, false, false, 0, 0, kBraxenkStatusBadRequestSize},
        {"find, response 4", 4096, 20, 4, false, false, 0, 0, kBraxenkStatusBadResponseSize},
        {"find, response 9", 4096, 20, 9, false, false, 0, 0, kBraxenkStatusBadResponseSize},
        {"serials, request 20", 4097, 20, 4, false, false, 0, 0, kBraxenkStatusBadRequestSize},
        {"serials, response 8", 4097, 24, 8, false, false, 0, 0, kBraxenkStatusBadResponseSize},
        {"find, null request", 4096, 20, 8, true, false, 0, 0, kBraxenkStatusBadParameter},
        {"serials, null response", 4097, 24, 4, false, true, 0, 0, kBraxenkStatusBadParameter},
        {"reserved not 0", 4096, 20, 8, false, false, 1, 0, kBraxenkStatusBadParameter},
        {"error on entry", 4096, 20, 8, false, false, 0, kError, kError},
        {"error on entry, unknown code", 1, 20, 8, false, false, 0, kError, kError},
    };
    // Device 1 matches the find request built below, so a call that skipped one of the checks
    // would find it and overwrite the response.
    keelAddDevice(1);
    ASSERT_TRUE(keelSetDeviceGUID(1, 0, kGUIDA));
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Larger than the largest size in the table, 24, so a call that did read the stated size
        // would stay inside the buffer. The response block, 16 bytes against at most 9, has the
        // same margin.
        std::vector<std::uint8_t> request(32, 0);
        const auto find = findRequest(0, kGUIDA);
        std::copy(find.begin(), find.end(), request.begin());
        const std::vector<std::uint8_t> presets(16, 0xA5);
        std::vector<std::uint8_t> response = presets;
        std::uint32_t count = 99;
        std::int32_t status = c.statusOnEntry;
        dispatch->dispatch(c.nullRequest ? nullptr : request.data(), c.requestSize,
                           c.nullResponse ? nullptr : response.data(), c.responseSize, &count,
                           c.code, c.reserved, &status);
        EXPECT_EQ(status, c.statusAfter);
        EXPECT_EQ(response, presets);
        // The count is set to 0 on each refusal, even when an error was present on entry, so a
        // caller does not read a stale count.
        EXPECT_EQ(count, 0u);
    }
    // Refused calls are recorded too, those with null blocks or an error on entry among them.
    EXPECT_EQ(keelCompanionRequests().size(), std::size(cases)) << "every call is recorded";
}

TEST_F(BraxenkTest, RecordsEachCallAsFoundOnEntry) {
    std::vector<std::uint8_t> request = findRequest(0x01020304, kGUIDA);
    std::vector<std::uint8_t> response = {1, 2, 3, 4, 5, 6, 7, 8};
    std::int32_t status = kWarning;
    // No device exists, so this call overwrites the bytes 1 to 8 with the "no device" answer. The
    // record must nevertheless show them as they were before the call, together with the null
    // count and the warning.
    dispatch->dispatch(request.data(), 20, response.data(), 8, nullptr, 4096, 0, &status);
    std::uint32_t count = 0;
    std::int32_t errorStatus = kError;
    // Reuses the same response buffer, with several things wrong at once: a 20-byte request for
    // 4097, a reserved word of 3 and an error on entry. It must be recorded all the same.
    dispatch->dispatch(request.data(), 20, response.data(), 8, &count, 4097, 3, &errorStatus);

    const std::vector<tKeelCompanionRequest> calls = keelCompanionRequests();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].code, 4096u);
    EXPECT_EQ(calls[0].requestSize, 20u);
    EXPECT_EQ(calls[0].responseSize, 8u);
    EXPECT_EQ(calls[0].reserved, 0u);
    EXPECT_FALSE(calls[0].countGiven);
    EXPECT_EQ(calls[0].statusOnEntry, kWarning);
    EXPECT_EQ(calls[0].request, request);
    EXPECT_EQ(calls[0].responseOnEntry, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(calls[1].code, 4097u);
    EXPECT_EQ(calls[1].reserved, 3u);
    EXPECT_TRUE(calls[1].countGiven);
    EXPECT_EQ(calls[1].statusOnEntry, kError);
    // The second call's response on entry is what the first one left: ID 0xFFFFFFFF and status 0.
    EXPECT_EQ(calls[1].responseOnEntry, findResponse(kNoDevice, 0)) << "the first call's answer";

    keelClearCompanionRequests();
    EXPECT_TRUE(keelCompanionRequests().empty());
}

TEST_F(BraxenkTest, InjectedStatuses) {
    keelAddDevice(60);
    ASSERT_TRUE(keelSetDeviceGUID(60, 1, kGUIDA));
    struct tCase {
        const char* name;
        std::int32_t companion;
        std::int32_t dispatchStatus;
        std::int32_t statusOnEntry;
        std::vector<std::uint8_t> findAnswer;
        std::int32_t statusAfter;
    };
    // The two injected statuses take different ways: the companion's goes into the response block,
    // the dispatch one into the status argument. Neither suppresses the device ID, so 60 is
    // answered even with an error. In the status argument an error replaces a warning, but a
    // warning does not replace another.
    const tCase cases[] = {
        {"companion warning", kWarning, 0, 0, findResponse(60, kWarning), 0},
        {"companion error", kError, 0, 0, findResponse(60, kError), 0},
        {"dispatch error", 0, kError, 0, findResponse(60, 0), kError},
        {"dispatch error over warning", kWarning, kError, kOtherWarning, findResponse(60, kWarning),
         kError},
        {"dispatch warning under warning", 0, kWarning, kOtherWarning, findResponse(60, 0),
         kOtherWarning},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both are set in each turn, with 0 where the case wants none, so an injection of the case
        // before does not linger.
        keelInjectCompanionStatus(c.companion);
        keelInjectDispatchStatus(c.dispatchStatus);
        std::int32_t status = c.statusOnEntry;
        EXPECT_EQ(find(1, kGUIDA, status), c.findAnswer);
        EXPECT_EQ(status, c.statusAfter);
    }
    // Drops the injections but must leave the loaded library and its interface usable, as the
    // request below and TearDown still work with them.
    keelResetCompanion();
    std::int32_t status = 0;
    EXPECT_EQ(setSerials(kGUIDA, 1, 2, status), statusResponse(0));
    EXPECT_EQ(status, 0);
}

} // namespace
