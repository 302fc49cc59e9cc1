// Device GUIDs: the GUID forms, the GUID attributes of KEEL device nodes, and the kernel
// companion with its two requests.
#include "_keelDevGuidUtils.h"

#include "_statusRules.h"
#include "keel/keelMemory.h"

namespace nBRAXEN100 {

// Both handles are constant-initialised to null, so they are valid before a static object's
// constructor calls _loadKernelCompanion. This one can be set while _socketDispatch is null: a
// library that came back with a nonzero load status is kept here so that _unloadKernelCompanion
// can unload it.
iLib* _kernelCompanionLib = nullptr;
iSocketDispatch* _socketDispatch = nullptr;

namespace {

constexpr const char kCompanionUrl[] = "keelktp"
                                       "://"
                                       "localhost"
                                       "/braxenk";
constexpr const char kSocketDispatchInterface[] = "BRAXEN::SOCKET_DISPATCH";

constexpr std::size_t kGUIDSize = 16;
static_assert(sizeof(_GUID) == kGUIDSize && sizeof(tSSGUID) == kGUIDSize);

// GUID value record: leading word, value size, GUID bytes.
constexpr std::size_t kGUIDRecordSize = 24;
constexpr std::size_t kGUIDRecordSizeOffset = 4;
constexpr std::size_t kGUIDRecordValueOffset = 8;

// Request 4096: selector, GUID; response: device ID, companion status.
constexpr std::size_t kFindGUIDOffset = 4;
constexpr std::size_t kFindDeviceIDOffset = 0;
constexpr std::size_t kFindCompanionStatusOffset = 4;
static_assert(kFindGUIDOffset + kGUIDSize == kFindDeviceRequestSize);
// Request 4097: GUID, first serial, second serial; response: companion status.
constexpr std::size_t kFirstSerialOffset = 16;
constexpr std::size_t kSecondSerialOffset = 20;
constexpr std::size_t kSerialsCompanionStatusOffset = 0;
static_assert(kSecondSerialOffset + 4 == kSetSerialsRequestSize);

// Shifting the bytes out singly makes the layout independent of the host's byte order and of the
// field's alignment: 4097 (0x1001) is stored as 01 10 00 00.
void storeU32LE(std::uint8_t* field, std::uint32_t value) noexcept {
    for (int i = 0; i < 4; ++i) {
        field[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t loadU32LE(const std::uint8_t* field) noexcept {
    // Each byte is widened to 32 unsigned bits before its shift; a plain uint8_t would promote to
    // int, where a top byte of 0x80 or more shifted by 24 reaches the sign bit.
    return std::uint32_t{field[0]} | std::uint32_t{field[1]} << 8 | std::uint32_t{field[2]} << 16 |
           std::uint32_t{field[3]} << 24;
}

void copyGUIDBytes(const void* source, void* target) noexcept {
    pimmCopyMemory(source, target, kGUIDSize, 0, 0);
}

void convertGUID(const void* source, void* target, nDRAVIK100::tStatus2& status) noexcept {
    if (status.getCode() < 0) {
        return;
    }
    copyGUIDBytes(source, target);
}

// Sends one request whose blocks the caller has filled and raises the companion status of
// the response. Answers whether the request was sent.
bool askCompanion(std::uint32_t code, const std::uint8_t* request, std::uint32_t requestSize,
                  std::uint8_t* response, std::uint32_t responseSize,
                  std::size_t companionStatusOffset, nDRAVIK100::tStatus2& status) noexcept {
    // Replaces success or a warning but not an earlier error. The next check does the returning,
    // before the null pointer is used, so it relies on the code raised here being negative.
    if (_socketDispatch == nullptr) {
        BRAXEN_RAISE(status, kStatusComponentNotLoaded);
    }
    if (status.getCode() < 0) {
        return false;
    }
    std::uint32_t count = 0;
    _socketDispatch->dispatch(request, requestSize, response, responseSize, &count, code, 0,
                              &status.getCodeReference());
    // The dispatch has already written its own result into status, so its error outranks the
    // companion's word. Callers preset that word to 0, which raises nothing, so a response left
    // unwritten is not mistaken for a companion failure.
    BRAXEN_RAISE(status, static_cast<std::int32_t>(loadU32LE(response + companionStatusOffset)));
    // True means only that the request went out; status may be negative by now.
    return true;
}

// Reads the device's GUID under the selector into guid; answers whether it did.
bool readDeviceGUID(iDevice* device, tGuidSelector selector, _GUID& guid,
                    nDRAVIK100::tStatus2& status) noexcept {
    if (status.getCode() < 0) {
        return false;
    }
    if (device == nullptr) {
        BRAXEN_RAISE(status, kStatusNullParameter);
        return false;
    }
    auto* record =
        static_cast<std::uint8_t*>(device->getAttribute(selector, &status.getCodeReference()));
    const bool read = record != nullptr && status.getCode() >= 0;
    if (read) {
        copyGUIDBytes(record + kGUIDRecordValueOffset, &guid);
    }
    // A record that came with an error is the caller's too.
    _memDelete(record);
    if (!read) {
        BRAXEN_RAISE(status, kStatusDeviceDataMissing);
    }
    return read;
}

void writeDeviceGUID(iDevice* device, tGuidSelector selector, const void* guid,
                     std::uint32_t leadingWord, nDRAVIK100::tStatus2& status) noexcept {
    if (status.getCode() < 0) {
        return;
    }
    if (device == nullptr) {
        BRAXEN_RAISE(status, kStatusNullParameter);
        return;
    }
    auto* record =
        static_cast<std::uint8_t*>(_memNewUsingCRT(kGUIDRecordSize, 0, &status.getCodeReference()));
    if (status.getCode() < 0) {
        _memDelete(record);
        return;
    }
    storeU32LE(record, leadingWord);
    storeU32LE(record + kGUIDRecordSizeOffset, kGUIDSize);
    copyGUIDBytes(guid, record + kGUIDRecordValueOffset);
    device->setAttribute(selector, record, &status.getCodeReference());
    _memDelete(record);
}

} // namespace

void convertGUIDToSSGUID(const _GUID& source, tSSGUID& target,
                         nDRAVIK100::tStatus2& status) noexcept {
    convertGUID(&source, target.bytes(), status);
}

void convertSSGUIDToGUID(const tSSGUID& source, _GUID& target,
                         nDRAVIK100::tStatus2& status) noexcept {
    convertGUID(source.bytes(), &target, status);
}

void getKeelDeviceFromGuid(const tSSGUID& guid, tGuidSelector selector, iDevice*& device,
                           nDRAVIK100::tStatus2& status) noexcept {
    _GUID value{};
    // With a negative status this copies nothing and value stays zero; the lookup then sends no
    // request but still clears device.
    convertSSGUIDToGUID(guid, value, status);
    _getKeelDeviceFromGuid(value, selector, device, status);
}

void getKeelDeviceFromGuid(const nVELKAN100::tGUID& guid, tGuidSelector selector, iDevice*& device,
                           nDRAVIK100::tStatus2& status) noexcept {
    _GUID value{};
    copyGUIDBytes(&guid.getValue(), &value);
    _getKeelDeviceFromGuid(value, selector, device, status);
}

void _getKeelDeviceFromGuid(const _GUID& guid, tGuidSelector selector, iDevice*& device,
                            nDRAVIK100::tStatus2& status) noexcept {
    device = nullptr;
    std::uint8_t request[kFindDeviceRequestSize];
    storeU32LE(request, selector);
    copyGUIDBytes(&guid, request + kFindGUIDOffset);
    std::uint8_t response[kFindDeviceResponseSize];
    storeU32LE(response + kFindDeviceIDOffset, kNoDeviceID);
    storeU32LE(response + kFindCompanionStatusOffset, 0);
    if (!askCompanion(kRequestFindDeviceByGuid, request, kFindDeviceRequestSize, response,
                      kFindDeviceResponseSize, kFindCompanionStatusOffset, status)) {
        return;
    }
    const std::uint32_t id = loadU32LE(response + kFindDeviceIDOffset);
    if (id != kNoDeviceID) {
        device = iDeviceTree::getDeviceTree()->getDeviceByID(id, &status.getCodeReference());
    }
}

void getGuidFromKeelDevice(iDevice* device, tGuidSelector selector, tSSGUID& guid,
                           nDRAVIK100::tStatus2& status) noexcept {
    _GUID value;
    if (readDeviceGUID(device, selector, value, status)) {
        copyGUIDBytes(&value, guid.bytes());
    }
}

void getGuidFromKeelDevice(iDevice* device, tGuidSelector selector, nVELKAN100::tGUID& guid,
                           nDRAVIK100::tStatus2& status) noexcept {
    _GUID value;
    if (readDeviceGUID(device, selector, value, status)) {
        guid.setValue(value);
    }
}

void setGuidForDevice(iDevice* device, tGuidSelector selector, const tSSGUID& guid,
                      std::uint32_t leadingWord, nDRAVIK100::tStatus2& status) noexcept {
    writeDeviceGUID(device, selector, guid.bytes(), leadingWord, status);
}

void setGuidForDevice(iDevice* device, tGuidSelector selector, const nVELKAN100::tGUID& guid,
                      std::uint32_t leadingWord, nDRAVIK100::tStatus2& status) noexcept {
    writeDeviceGUID(device, selector, &guid.getValue(), leadingWord, status);
}

void setSerialsForDeviceWithGUID(const _GUID& guid, std::uint32_t firstSerial,
                                 std::uint32_t secondSerial,
                                 nDRAVIK100::tStatus2& status) noexcept {
    std::uint8_t request[kSetSerialsRequestSize];
    copyGUIDBytes(&guid, request);
    storeU32LE(request + kFirstSerialOffset, firstSerial);
    storeU32LE(request + kSecondSerialOffset, secondSerial);
    std::uint8_t response[kSetSerialsResponseSize];
    storeU32LE(response + kSerialsCompanionStatusOffset, 0);
    askCompanion(kRequestSetSerialsForGuid, request, kSetSerialsRequestSize, response,
                 kSetSerialsResponseSize, kSerialsCompanionStatusOffset, status);
}

// Keeps its status local, so a failure shows only later, when askCompanion finds _socketDispatch
// null and raises kStatusComponentNotLoaded.
void _loadKernelCompanion() noexcept {
    std::int32_t status = 0;
    const iLib::tParamLoad parameters{1, kCompanionUrl, 0};
    _kernelCompanionLib = libLoad(parameters, &status);
    // A warning from the load counts as failure: the interface is not asked for.
    if (_kernelCompanionLib != nullptr && status == 0) {
        _socketDispatch = static_cast<iSocketDispatch*>(
            _kernelCompanionLib->getInterface(kSocketDispatchInterface, 0, 0, &status));
    }
}

void _unloadKernelCompanion() noexcept {
    // Each step has its own local status, so a failed release does not keep the library
    // loaded; both are dropped.
    if (_socketDispatch != nullptr) {
        std::int32_t releaseStatus = 0;
        // Must come before libUnload, because the release is a call through the library handle.
        // That handle is not null here, since _socketDispatch is obtained only through it.
        _kernelCompanionLib->releaseInterface(&_socketDispatch, &releaseStatus);
    }
    if (_kernelCompanionLib != nullptr) {
        std::int32_t unloadStatus = 0;
        libUnload(_kernelCompanionLib, &unloadStatus);
        _kernelCompanionLib = nullptr;
    }
    // Whatever the release reported, the interface is gone with its library.
    _socketDispatch = nullptr;
}

} // namespace nBRAXEN100
