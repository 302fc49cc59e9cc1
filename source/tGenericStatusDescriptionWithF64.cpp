#include "braxen/tGenericStatusDescriptionWithF64.h"

#include "_classMachinery.h"
#include "_descriptionStreaming.h"
#include "_tGenericStatusDescription.h"

namespace nBRAXEN100 {

using nDETAIL::tGenericSetters;
using nDRAVIK100::iStatus2Description;
using nVELKAN100::iCloneable;
using nVELKAN100::iObjectReader;
using nVELKAN100::iObjectWriter;

BRAXEN_DEFINE_CLASS_IDENTITY(tGenericStatusDescriptionWithF64, iStatus2Description,
                             tGenericStatusDescription)

tGenericStatusDescriptionWithF64::tGenericStatusDescriptionWithF64() noexcept {
    // Runs once _f64Vector exists, so a failure record already set in it or in a base vector shows
    // in the status from the start.
    _checkInternalSTLStatus();
}

tGenericStatusDescriptionWithF64::tGenericStatusDescriptionWithF64(
    const tGenericStatusDescriptionWithF64& other) noexcept
    : tGenericStatusDescriptionWithF64() {
    *this = other;
}

tGenericStatusDescriptionWithF64::~tGenericStatusDescriptionWithF64() = default;

tGenericStatusDescriptionWithF64& tGenericStatusDescriptionWithF64::operator=(
    const tGenericStatusDescriptionWithF64& other) noexcept {
    if (this == &other || other._internalStatus.getCode() < 0) {
        return *this;
    }
    _f64Vector = other._f64Vector;
    BRAXEN_CHECK_CONTAINER(_internalStatus, _f64Vector);
    tGenericStatusDescription::operator=(other);
    return *this;
}

void tGenericStatusDescriptionWithF64::set(tUsageType usage, double value) noexcept {
    tGenericSetters::setValues(*this, usage, kDataTypeF64, _f64Vector, value);
}

void tGenericStatusDescriptionWithF64::set(tUsageType usage,
                                           const nSTL::vector<double>& values) noexcept {
    tGenericSetters::setValues(*this, usage, kDataTypeF64, _f64Vector, values);
}

void tGenericStatusDescriptionWithF64::setAttributeAndCorrespondingValue(std::int32_t attributeID,
                                                                         double value) noexcept {
    tGenericSetters::setAttributeAndValues(*this, attributeID, kDataTypeF64, _f64Vector, value);
}

void tGenericStatusDescriptionWithF64::setAttributeAndCorrespondingValue(
    std::int32_t attributeID, const nSTL::vector<double>& values) noexcept {
    tGenericSetters::setAttributeAndValues(*this, attributeID, kDataTypeF64, _f64Vector, values);
}

std::uint32_t
tGenericStatusDescriptionWithF64::operator==(const tGenericStatusDescriptionWithF64& other) const {
    if (!(_f64Vector == other._f64Vector)) {
        return 0;
    }
    return tGenericStatusDescription::operator==(other);
}

void tGenericStatusDescriptionWithF64::clear() {
    // The base call empties the control elements that count these doubles, so neither step may be
    // left out.
    _f64Vector.clear();
    tGenericStatusDescription::clear();
}

iCloneable* tGenericStatusDescriptionWithF64::clone(std::int32_t& status) const {
    return tClassAccess::cloneOf<tGenericStatusDescriptionWithF64>(
        status, [this](tGenericStatusDescriptionWithF64& copy) { copy = *this; });
}

void tGenericStatusDescriptionWithF64::writeExternal(iObjectWriter& writer,
                                                     std::int32_t& status) const {
    if (status < 0) {
        return;
    }
    // The doubles precede the whole base part on the stream, and readExternal relies on that
    // order.
    writeCounted(writer, _f64Vector, status, [&](double value) { writer.writeF64(value, status); });
    tGenericStatusDescription::writeExternal(writer, status);
}

void tGenericStatusDescriptionWithF64::readExternal(iObjectReader& reader, std::int32_t& status) {
    if (status < 0) {
        return;
    }
    readCounted(reader, _f64Vector, status, [&] { return reader.readF64(status); });
    BRAXEN_CHECK_CONTAINER(_internalStatus, _f64Vector);
    tGenericStatusDescription::readExternal(reader, status);
    // The base part has just replaced the internal status with the one from the stream,
    // which knows nothing of a failure to store the doubles: raise it again.
    BRAXEN_CHECK_CONTAINER(_internalStatus, _f64Vector);
}

void tGenericStatusDescriptionWithF64::_checkInternalSTLStatus() noexcept {
    BRAXEN_CHECK_CONTAINER(_internalStatus, _f64Vector);
    tGenericStatusDescription::_checkInternalSTLStatus();
}

} // namespace nBRAXEN100
