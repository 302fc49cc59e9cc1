#include "braxen/tDeviceGUIDStatusDescription.h"

#include <cstring>

#include "_classMachinery.h"

namespace nBRAXEN100 {

using nVELKAN100::iCloneable;
using nVELKAN100::iObjectReader;
using nVELKAN100::iObjectWriter;
using nVELKAN100::tGUID;

BRAXEN_DEFINE_CLASS_IDENTITY(tDeviceGUIDStatusDescription, nDRAVIK100::iStatus2Description)

tDeviceGUIDStatusDescription::tDeviceGUIDStatusDescription() noexcept : _guid(), _isValid(1) {}

tDeviceGUIDStatusDescription::tDeviceGUIDStatusDescription(const tGUID& guid) noexcept
    : _guid(guid), _isValid(1) {}

tDeviceGUIDStatusDescription::tDeviceGUIDStatusDescription(
    const tDeviceGUIDStatusDescription& other) noexcept
    : tObject(), iStatus2Description(), _guid(), _isValid(1) {
    _copy(other);
}

tDeviceGUIDStatusDescription&
tDeviceGUIDStatusDescription::operator=(const tDeviceGUIDStatusDescription& other) noexcept {
    _copy(other);
    return *this;
}

tDeviceGUIDStatusDescription::~tDeviceGUIDStatusDescription() = default;

// Copies the tObject part too, which the copy constructor depends on because it default-constructs
// its bases first.
void tDeviceGUIDStatusDescription::_copy(const tDeviceGUIDStatusDescription& source) noexcept {
    if (&source == this) {
        return;
    }
    tObject::operator=(source);
    _guid = source._guid;
    _isValid = source._isValid;
}

// Leaves _isValid as it was.
void tDeviceGUIDStatusDescription::setGUID(const tGUID& guid) noexcept {
    if (&guid != &_guid) {
        _guid = guid;
    }
}

std::uint32_t
tDeviceGUIDStatusDescription::operator==(const tDeviceGUIDStatusDescription& other) const noexcept {
    // _GUID is 4 + 2 + 2 + 8 = 16 bytes with no padding, so comparing raw bytes gives the same
    // answer as comparing field by field.
    const bool sameBytes =
        std::memcmp(&_guid.getValue(), &other._guid.getValue(), sizeof(_GUID)) == 0;
    return _isValid == other._isValid && sameBytes ? 1u : 0u;
}

iCloneable* tDeviceGUIDStatusDescription::clone(std::int32_t& status) const {
    return tClassAccess::cloneOf<tDeviceGUIDStatusDescription>(
        status, [this](tDeviceGUIDStatusDescription& copy) { copy._copy(*this); });
}

void tDeviceGUIDStatusDescription::writeExternal(iObjectWriter& writer,
                                                 std::int32_t& status) const {
    if (status < 0) {
        return;
    }
    // The flag goes out before the GUID, and readExternal must take them in the same order.
    writer.writeU32(_isValid, status);
    _guid.writeExternal(writer, status);
}

void tDeviceGUIDStatusDescription::readExternal(iObjectReader& reader, std::int32_t& status) {
    if (status < 0) {
        return;
    }
    _isValid = reader.readU32(status);
    _guid.readExternal(reader, status);
}

} // namespace nBRAXEN100
