// KEEL's device tree and device nodes, with the controls that let tests build the tree and
// make attribute operations fail.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "keel/keelDevice.h"
#include "keel/keelDeviceTesting.h"
#include "keel/keelMemory.h"

#include "_keelCompanion.h"

namespace {

struct tAttributeValue {
    std::uint32_t leadingWord;
    std::uint8_t guid[kKeelGUIDRecordValueSize];
};

// The fields are open to the functions in this file, which read and change them under mutex().
// Injected statuses live in the node, so they vanish with the device.
class tKeelDevice final : public iDevice {
public:
    explicit tKeelDevice(std::uint32_t id) : _id(id) {}
    ~tKeelDevice() override = default;

    void* getAttribute(std::uint32_t attributeID, std::int32_t* status) override;
    void setAttribute(std::uint32_t attributeID, const void* record, std::int32_t* status) override;

    std::uint32_t _id;
    std::map<std::uint32_t, tAttributeValue> _attributes;
    // Tells serials that were stored as zeros from serials that were never stored.
    bool _hasSerials = false;
    std::uint32_t _serials[2] = {};
    std::int32_t _getAttributeStatus = 0;
    // Whether an injected status still comes with the record, as a warning would, or with null.
    bool _getAttributeWithRecord = false;
    std::int32_t _setAttributeStatus = 0;
};

class tKeelDeviceTree final : public iDeviceTree {
public:
    iDevice* getDeviceByID(std::uint32_t id, std::int32_t* status) override;
};

// KEEL's state is never destroyed: static destructors of the library and of tests may still
// reach it at exit, after KEEL's own would have run.
// One lock for the whole tree: nodes, attributes and the test controls.
std::mutex& mutex() {
    static auto* lock = new std::mutex;
    return *lock;
}

// The ascending order of the keys matters: findDevicesWithGuid() takes its first match as the
// lowest ID. The map owns the nodes, so a pointer handed out lasts until its device is removed or
// the tree is reset.
std::map<std::uint32_t, std::unique_ptr<tKeelDevice>>& devices() {
    static auto* map = new std::map<std::uint32_t, std::unique_ptr<tKeelDevice>>;
    return *map;
}

// The caller must hold mutex(). It is not recursive, so locking here would deadlock the callers,
// which already have it.
tKeelDevice* findDevice(std::uint32_t id) {
    auto found = devices().find(id);
    return found != devices().end() ? found->second.get() : nullptr;
}

// A null status counts as no error, so calls made without one go ahead.
bool isNegative(const std::int32_t* status) {
    return status != nullptr && *status < 0;
}

} // namespace

iDevice::~iDevice() = default;
iDeviceTree::~iDeviceTree() = default;

void* tKeelDevice::getAttribute(std::uint32_t attributeID, std::int32_t* status) {
    if (isNegative(status)) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex());
    const std::int32_t injected = _getAttributeStatus;
    keelMergeStatus(status, injected);
    auto found = _attributes.find(attributeID);
    if (found == _attributes.end() || (injected != 0 && !_getAttributeWithRecord)) {
        return nullptr;
    }
    auto* record = static_cast<std::uint8_t*>(_memNewUsingCRT(kKeelGUIDRecordSize, 0, status));
    if (record != nullptr) {
        keelStoreU32LE(record, found->second.leadingWord);
        keelStoreU32LE(record + 4, kKeelGUIDRecordValueSize);
        std::memcpy(record + kKeelGUIDRecordValueOffset, found->second.guid,
                    kKeelGUIDRecordValueSize);
    }
    return record;
}

void tKeelDevice::setAttribute(std::uint32_t attributeID, const void* record,
                               std::int32_t* status) {
    if (isNegative(status)) {
        return;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    if (bytes == nullptr || keelLoadU32LE(bytes + 4) != kKeelGUIDRecordValueSize) {
        keelMergeStatus(status, kKeelStatusInvalidAttributeRecord);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex());
    keelMergeStatus(status, _setAttributeStatus);
    if (_setAttributeStatus < 0) {
        return;
    }
    tAttributeValue value{keelLoadU32LE(bytes), {}};
    std::memcpy(value.guid, bytes + kKeelGUIDRecordValueOffset, kKeelGUIDRecordValueSize);
    try {
        _attributes[attributeID] = value;
    } catch (const std::bad_alloc&) {
        keelMergeStatus(status, kKeelStatusOutOfMemory);
    }
}

iDeviceTree* iDeviceTree::getDeviceTree() {
    // The tree object holds no nodes; they are in devices(), so one shared object is enough.
    static auto* tree = new tKeelDeviceTree;
    return tree;
}

iDevice* tKeelDeviceTree::getDeviceByID(std::uint32_t id, std::int32_t* status) {
    if (isNegative(status)) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex());
    tKeelDevice* device = findDevice(id);
    if (device == nullptr) {
        keelMergeStatus(status, kKeelStatusDeviceNotFound);
    }
    // The node stays owned by the tree, and the lock ends here: the caller must not use the
    // pointer after keelRemoveDevice() or keelResetDevices().
    return device;
}

// What the companion asks of the tree.
namespace nDETAIL {

std::uint32_t findDevicesWithGUID(const std::uint8_t* guid, const std::uint32_t* attributeID,
                                  std::uint32_t* id) {
    std::lock_guard<std::mutex> lock(mutex());
    std::uint32_t matches = 0;
    for (const auto& [deviceID, device] : devices()) {
        bool carries = false;
        for (const auto& [attribute, value] : device->_attributes) {
            if ((attributeID == nullptr || attribute == *attributeID) &&
                std::memcmp(value.guid, guid, kKeelGUIDRecordValueSize) == 0) {
                carries = true;
                break;
            }
        }
        if (carries && matches++ == 0) {
            *id = deviceID;
        }
    }
    return matches;
}

void storeSerials(std::uint32_t id, std::uint32_t first, std::uint32_t second) {
    std::lock_guard<std::mutex> lock(mutex());
    // The device may have gone since the caller looked up its ID; the serials are then dropped.
    if (tKeelDevice* device = findDevice(id)) {
        device->_hasSerials = true;
        device->_serials[0] = first;
        device->_serials[1] = second;
    }
}

} // namespace nDETAIL

// --- test controls ---------------------------------------------------------------------------

iDevice* keelAddDevice(std::uint32_t id) {
    std::lock_guard<std::mutex> lock(mutex());
    try {
        // Puts an empty pointer under the ID first; the lock keeps others from seeing it before
        // the node is there. For an ID already present nothing changes and the caller gets null.
        auto [entry, added] = devices().try_emplace(id);
        if (!added) {
            return nullptr;
        }
        entry->second = std::make_unique<tKeelDevice>(id);
        return entry->second.get();
    } catch (const std::bad_alloc&) {
        // Takes out the empty entry if creating the node failed, since findDevicesWithGuid()
        // follows each pointer without a null check.
        devices().erase(id);
        return nullptr;
    }
}

// Destroys the node with its attributes and serials; false means there was no such device.
bool keelRemoveDevice(std::uint32_t id) {
    std::lock_guard<std::mutex> lock(mutex());
    return devices().erase(id) != 0;
}

void keelResetDevices() {
    std::lock_guard<std::mutex> lock(mutex());
    devices().clear();
}

bool keelSetDeviceGUID(std::uint32_t id, std::uint32_t attributeID, const _GUID& guid,
                       std::uint32_t leadingWord) {
    std::lock_guard<std::mutex> lock(mutex());
    tKeelDevice* device = findDevice(id);
    if (device == nullptr) {
        return false;
    }
    tAttributeValue value{leadingWord, {}};
    std::memcpy(value.guid, &guid, kKeelGUIDRecordValueSize);
    try {
        device->_attributes[attributeID] = value;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool keelGetDeviceGUID(std::uint32_t id, std::uint32_t attributeID, _GUID* guid,
                       std::uint32_t* leadingWord) {
    std::lock_guard<std::mutex> lock(mutex());
    tKeelDevice* device = findDevice(id);
    if (device == nullptr) {
        return false;
    }
    auto found = device->_attributes.find(attributeID);
    if (found == device->_attributes.end()) {
        return false;
    }
    if (guid != nullptr) {
        std::memcpy(guid, found->second.guid, kKeelGUIDRecordValueSize);
    }
    if (leadingWord != nullptr) {
        *leadingWord = found->second.leadingWord;
    }
    return true;
}

bool keelGetDeviceSerials(std::uint32_t id, std::uint32_t* first, std::uint32_t* second) {
    std::lock_guard<std::mutex> lock(mutex());
    tKeelDevice* device = findDevice(id);
    // An unknown device and one that never got serials both give false.
    if (device == nullptr || !device->_hasSerials) {
        return false;
    }
    if (first != nullptr) {
        *first = device->_serials[0];
    }
    if (second != nullptr) {
        *second = device->_serials[1];
    }
    return true;
}

// Lasts for every later getAttribute() on this device until it is set to 0. An unknown ID is
// ignored, so add the device first.
void keelInjectGetAttributeStatus(std::uint32_t id, std::int32_t status, bool withRecord) {
    std::lock_guard<std::mutex> lock(mutex());
    if (tKeelDevice* device = findDevice(id)) {
        device->_getAttributeStatus = status;
        device->_getAttributeWithRecord = withRecord;
    }
}

// A negative status makes setAttribute() leave the stored value alone; keelSetDeviceGuid() is not
// affected.
void keelInjectSetAttributeStatus(std::uint32_t id, std::int32_t status) {
    std::lock_guard<std::mutex> lock(mutex());
    if (tKeelDevice* device = findDevice(id)) {
        device->_setAttributeStatus = status;
    }
}
