#include "braxen/tGenericStatusDescription.h"

#include "_classMachinery.h"
#include "_descriptionStreaming.h"
#include "_tGenericStatusDescription.h"
#include "_utilities.h"

namespace nBRAXEN100 {

using nDETAIL::tGenericSetters;
using nDRAVIK100::iStatus2Description;
using nVELKAN100::iCloneable;
using nVELKAN100::iObjectReader;
using nVELKAN100::iObjectWriter;
using nVELKAN100::tGUID;

BRAXEN_DEFINE_CLASS_IDENTITY(tGenericStatusDescription, iStatus2Description)

tGenericStatusDescription::tGenericStatusDescription(
    const tGenericStatusDescription& other) noexcept
    : tGenericStatusDescription() {
    *this = other;
}

tGenericStatusDescription::~tGenericStatusDescription() = default;

tGenericStatusDescription&
tGenericStatusDescription::operator=(const tGenericStatusDescription& other) noexcept {
    if (this == &other) {
        return *this;
    }
    // A source in error passes on its status but not its values; the vectors here keep what they
    // held, which operator== ignores for a failed object.
    if (other._internalStatus.getCode() >= 0) {
        _i32Vector = other._i32Vector;
        _u32Vector = other._u32Vector;
        _u64Vector = other._u64Vector;
        _guidVector = other._guidVector;
        _wideStringVector = other._wideStringVector;
        _usageAndDataTypeVector = other._usageAndDataTypeVector;
        // A vector copy that runs out of memory leaves its mark in that vector's failure record.
        // This turns such a mark into an error in _internalStatus.
        _checkInternalSTLStatus();
    }
    assignStatus(_internalStatus, other._internalStatus);
    tObject::operator=(other);
    return *this;
}

// --- protected helpers -----------------------------------------------------------------------

void tGenericStatusDescription::_addAttributeNameBeforeCorrespondingValue(
    std::int32_t attributeID) noexcept {
    _addUsageAndDataTypeControlElement(kUsageTypeAttributeName, kDataTypeAttributeName, 1);
    tGenericSetters::appendValues(*this, _i32Vector, attributeID);
}

void tGenericStatusDescription::_checkInternalSTLStatus() noexcept {
    BRAXEN_CHECK_CONTAINER(_internalStatus, _usageAndDataTypeVector);
    BRAXEN_CHECK_CONTAINER(_internalStatus, _i32Vector);
    BRAXEN_CHECK_CONTAINER(_internalStatus, _u32Vector);
    BRAXEN_CHECK_CONTAINER(_internalStatus, _u64Vector);
    BRAXEN_CHECK_CONTAINER(_internalStatus, _guidVector);
    BRAXEN_CHECK_CONTAINER(_internalStatus, _wideStringVector);
}

// Replaces each tab or newline by one space, so the length stays the same: "a\tb\n" becomes "a b
// ". Other control characters are kept, so "\r\n" becomes "\r ".
void tGenericStatusDescription::_toStoredForm(nSTL::wstring& text) {
    for (char16_t& unit : text) {
        if (unit == u'\t' || unit == u'\n') {
            unit = u' ';
        }
    }
}

void tGenericStatusDescription::_toStoredForm(nSTL::vector<nSTL::wstring>& texts) {
    for (nSTL::wstring& text : texts) {
        _toStoredForm(text);
    }
}

// --- setters ---------------------------------------------------------------------------------

void tGenericStatusDescription::set(tUsageType usage) noexcept {
    tGenericSetters::whenAccepted(
        *this, usage, [&] { _addUsageAndDataTypeControlElement(usage, kDataTypeNone, 0); });
}

void tGenericStatusDescription::set(tUsageType usage, std::int32_t value) noexcept {
    tGenericSetters::setValues(*this, usage, kDataTypeI32, _i32Vector, value);
}

void tGenericStatusDescription::set(tUsageType usage,
                                    const nSTL::vector<std::int32_t>& values) noexcept {
    tGenericSetters::setValues(*this, usage, kDataTypeI32, _i32Vector, values);
}

void tGenericStatusDescription::set(tUsageType usage, std::uint32_t value) noexcept {
    tGenericSetters::setValues(*this, usage, kDataTypeU32, _u32Vector, value);
}

void tGenericStatusDescription::set(tUsageType usage,
                                    const nSTL::vector<std::uint32_t>& values) noexcept {
    tGenericSetters::setValues(*this, usage, kDataTypeU32, _u32Vector, values);
}

void tGenericStatusDescription::set(tUsageType usage, std::uint64_t value) noexcept {
    tGenericSetters::setValues(*this, usage, kDataTypeU64, _u64Vector, value);
}

void tGenericStatusDescription::set(tUsageType usage,
                                    const nSTL::vector<std::uint64_t>& values) noexcept {
    tGenericSetters::setValues(*this, usage, kDataTypeU64, _u64Vector, values);
}

void tGenericStatusDescription::set(tUsageType usage, const tGUID& value) noexcept {
    tGenericSetters::setValues(*this, usage, kDataTypeGUID, _guidVector, value);
}

void tGenericStatusDescription::set(tUsageType usage, const nSTL::vector<tGUID>& values) noexcept {
    tGenericSetters::setValues(*this, usage, kDataTypeGUID, _guidVector, values);
}

void tGenericStatusDescription::set(tUsageType usage, const nSTL::wstring& value) noexcept {
    tGenericSetters::whenAccepted(*this, value, [&] {
        tGenericSetters::appendWorkingCopy(*this, value, [&] {
            _addUsageAndDataTypeControlElement(usage, kDataTypeWideString,
                                               tGenericSetters::countOf(value));
        });
    });
}

void tGenericStatusDescription::set(tUsageType usage,
                                    const nSTL::vector<nSTL::wstring>& values) noexcept {
    tGenericSetters::whenAccepted(*this, values, [&] {
        tGenericSetters::appendWorkingCopy(*this, values, [&] {
            _addUsageAndDataTypeControlElement(usage, kDataTypeWideString,
                                               tGenericSetters::countOf(values));
        });
    });
}

void tGenericStatusDescription::set(tUsageType usage, const nSTL::string& value) noexcept {
    tGenericSetters::whenAccepted(*this, value, [&] {
        nSTL::wstring wide;
        convertNarrowToWideString(value, wide, _internalStatus);
        tGenericSetters::appendWorkingCopy(*this, std::move(wide), [&] {
            _addUsageAndDataTypeControlElement(usage, kDataTypeWideString,
                                               tGenericSetters::countOf(value));
        });
    });
}

void tGenericStatusDescription::set(tUsageType usage,
                                    const nSTL::vector<nSTL::string>& values) noexcept {
    tGenericSetters::whenAccepted(*this, values, [&] {
        nSTL::vector<nSTL::wstring> wide;
        convertNarrowToWideStringVector(values, wide, _internalStatus);
        tGenericSetters::appendWorkingCopy(*this, std::move(wide), [&] {
            _addUsageAndDataTypeControlElement(usage, kDataTypeWideString,
                                               tGenericSetters::countOf(values));
        });
    });
}

void tGenericStatusDescription::setWithAttributeID(tUsageType usage,
                                                   std::int32_t attributeID) noexcept {
    tGenericSetters::setValues(*this, usage, kDataTypeAttributeID, _i32Vector, attributeID);
}

void tGenericStatusDescription::setWithAttributeID(
    tUsageType usage, const nSTL::vector<std::int32_t>& attributeIDs) noexcept {
    tGenericSetters::setValues(*this, usage, kDataTypeAttributeID, _i32Vector, attributeIDs);
}

void tGenericStatusDescription::setWithEnumAttrValue(tUsageType usage, std::int32_t attributeID,
                                                     std::int32_t value) noexcept {
    tGenericSetters::whenAccepted(*this, value, [&] {
        _addUsageAndDataTypeControlElement(usage, kDataTypeEnumAttrValue, 1);
        tGenericSetters::appendValues(*this, _i32Vector, attributeID, value);
    });
}

void tGenericStatusDescription::setWithEnumAttrValue(
    tUsageType usage, std::int32_t attributeID, const nSTL::vector<std::int32_t>& values) noexcept {
    tGenericSetters::whenAccepted(*this, values, [&] {
        _addUsageAndDataTypeControlElement(usage, kDataTypeEnumAttrValue,
                                           tGenericSetters::countOf(values));
        tGenericSetters::appendValues(*this, _i32Vector, attributeID, values);
    });
}

void tGenericStatusDescription::setAttributeAndCorrespondingValue(std::int32_t attributeID,
                                                                  std::int32_t value) noexcept {
    tGenericSetters::whenAccepted(*this, value, [&] {
        _addAttributeNameBeforeCorrespondingValue(attributeID);
        setWithEnumAttrValue(kUsageTypeCorrespondingValue, attributeID, value);
    });
}

void tGenericStatusDescription::setAttributeAndCorrespondingValue(
    std::int32_t attributeID, const nSTL::vector<std::int32_t>& values) noexcept {
    tGenericSetters::whenAccepted(*this, values, [&] {
        _addAttributeNameBeforeCorrespondingValue(attributeID);
        setWithEnumAttrValue(kUsageTypeCorrespondingValue, attributeID, values);
    });
}

void tGenericStatusDescription::setAttributeAndCorrespondingValue(std::int32_t attributeID,
                                                                  std::uint32_t value) noexcept {
    tGenericSetters::setAttributeAndValues(*this, attributeID, kDataTypeU32, _u32Vector, value);
}

void tGenericStatusDescription::setAttributeAndCorrespondingValue(
    std::int32_t attributeID, const nSTL::vector<std::uint32_t>& values) noexcept {
    tGenericSetters::setAttributeAndValues(*this, attributeID, kDataTypeU32, _u32Vector, values);
}

void tGenericStatusDescription::setAttributeAndCorrespondingValue(std::int32_t attributeID,
                                                                  std::uint64_t value) noexcept {
    tGenericSetters::setAttributeAndValues(*this, attributeID, kDataTypeU64, _u64Vector, value);
}

void tGenericStatusDescription::setAttributeAndCorrespondingValue(
    std::int32_t attributeID, const nSTL::vector<std::uint64_t>& values) noexcept {
    tGenericSetters::setAttributeAndValues(*this, attributeID, kDataTypeU64, _u64Vector, values);
}

void tGenericStatusDescription::setAttributeAndCorrespondingValue(
    std::int32_t attributeID, const nSTL::wstring& value) noexcept {
    tGenericSetters::whenAccepted(*this, value, [&] {
        _addAttributeNameBeforeCorrespondingValue(attributeID);
        _addUsageAndDataTypeControlElement(kUsageTypeCorrespondingValue, kDataTypeWideString,
                                           tGenericSetters::countOf(value));
        tGenericSetters::appendWorkingCopy(*this, value, [] {});
    });
}

void tGenericStatusDescription::setAttributeAndCorrespondingValue(
    std::int32_t attributeID, const nSTL::vector<nSTL::wstring>& values) noexcept {
    tGenericSetters::whenAccepted(*this, values, [&] {
        _addAttributeNameBeforeCorrespondingValue(attributeID);
        _addUsageAndDataTypeControlElement(kUsageTypeCorrespondingValue, kDataTypeWideString,
                                           tGenericSetters::countOf(values));
        tGenericSetters::appendWorkingCopy(*this, values, [] {});
    });
}

// --- clone, streams, clear, equality ---------------------------------------------------------

iCloneable* tGenericStatusDescription::clone(std::int32_t& status) const {
    return tClassAccess::cloneOf<tGenericStatusDescription>(
        status, [this](tGenericStatusDescription& copy) { copy = *this; });
}

void tGenericStatusDescription::writeExternal(iObjectWriter& writer, std::int32_t& status) const {
    if (status < 0) {
        return;
    }
    // The order of the sections is the stream format: readExternal takes them in exactly this
    // sequence, so a section added or moved here needs the same change there.
    writeCounted(writer, _i32Vector, status,
                 [&](std::int32_t value) { writer.writeI32(value, status); });
    writeCounted(writer, _u32Vector, status,
                 [&](std::uint32_t value) { writer.writeU32(value, status); });
    writeCounted(writer, _u64Vector, status,
                 [&](std::uint64_t value) { writer.writeU64(value, status); });
    writeCounted(writer, _guidVector, status,
                 [&](const tGUID& value) { value.writeExternal(writer, status); });
    writeCounted(writer, _wideStringVector, status,
                 [&](const nSTL::wstring& value) { writer.writeWideString(value, status); });
    writeCounted(writer, _usageAndDataTypeVector, status, [&](const _tUsageAndDataType& element) {
        writer.writeI32(element.usageType, status);
        writer.writeI32(element.dataType, status);
        writer.writeU32(element.count, status);
    });
    // This is the description's own status, sent as data; the status parameter reports how the
    // writing itself went.
    _internalStatus.writeExternal(writer, status);
}

void tGenericStatusDescription::readExternal(iObjectReader& reader, std::int32_t& status) {
    if (status < 0) {
        return;
    }
    readCounted(reader, _i32Vector, status, [&] { return reader.readI32(status); });
    readCounted(reader, _u32Vector, status, [&] { return reader.readU32(status); });
    readCounted(reader, _u64Vector, status, [&] { return reader.readU64(status); });
    readCounted(reader, _guidVector, status, [&] {
        tGUID value;
        value.readExternal(reader, status);
        return value;
    });
    readCounted(reader, _wideStringVector, status, [&] { return reader.readWideString(status); });
    readCounted(reader, _usageAndDataTypeVector, status, [&] {
        // Separate statements keep the three reads in the order in which writeExternal wrote them:
        // usage, data type, count.
        const auto usage = static_cast<tUsageType>(reader.readI32(status));
        const std::int32_t dataType = reader.readI32(status);
        const std::uint32_t count = reader.readU32(status);
        return _tUsageAndDataType{usage, dataType, count};
    });
    _internalStatus.readExternal(reader, status);
    // Has to come after the status is read, because the status from the stream would otherwise
    // replace an out of memory error raised for the vectors filled above.
    _checkInternalSTLStatus();
}

void tGenericStatusDescription::clear() {
    _i32Vector.clear();
    _u32Vector.clear();
    _u64Vector.clear();
    _guidVector.clear();
    _wideStringVector.clear();
    _usageAndDataTypeVector.clear();
    // Without this, a description that had failed would go on ignoring its setters after being
    // emptied.
    _internalStatus.clear();
}

std::uint32_t tGenericStatusDescription::operator==(const tGenericStatusDescription& other) const {
    // Only the sign of the code matters. Two failed descriptions are equal whatever their codes
    // and contents, and a failed one never equals one that has not failed. A positive code is no
    // failure, so the contents decide.
    const bool failed = _internalStatus.getCode() < 0;
    if (failed != (other._internalStatus.getCode() < 0)) {
        return 0;
    }
    if (failed) {
        return 1;
    }
    // The values alone are not enough: setting {1, 2} in one call and setting 1 and then 2 leave
    // the same _i32Vector, but one element with count 2 against two with count 1.
    return _usageAndDataTypeVector == other._usageAndDataTypeVector &&
                   _i32Vector == other._i32Vector && _u32Vector == other._u32Vector &&
                   _u64Vector == other._u64Vector && _guidVector == other._guidVector &&
                   _wideStringVector == other._wideStringVector
               ? 1
               : 0;
}

} // namespace nBRAXEN100
