// tGenericStatusDescriptionWithF64: the generic status description with a vector of doubles.
// Doubles are described by control elements of data type kDataTypeF64 (2) like every other
// kind of value; everything else is tGenericStatusDescription's.
//
// Unlike the base class, copying from a failed description changes nothing, so a copy never
// takes over a source's error; equality compares the doubles first, whatever the statuses.
// The stream holds the doubles (a u32 count and the values) before the base's stream.
#pragma once

#include <cstdint>

#include "braxen/braxenExport.h"
#include "braxen/stl/vector.h"
#include "braxen/tGenericStatusDescription.h"

namespace nBRAXEN100 {

// The generic description with a seventh vector, of doubles (data type 2).
class BRAXEN_API tGenericStatusDescriptionWithF64 : public tGenericStatusDescription {
public:
    // Empties the doubles (keeping their storage and failure record), then the base's clear.
    void clear() override;

    BRAXEN_DECLARE_CLASS_IDENTITY(tGenericStatusDescriptionWithF64)

    // A valid, empty description.
    tGenericStatusDescriptionWithF64() noexcept;
    // A valid, empty description assigned from `other` by operator=.
    tGenericStatusDescriptionWithF64(const tGenericStatusDescriptionWithF64& other) noexcept;
    ~tGenericStatusDescriptionWithF64() override;

    // Nothing changes when `other` is this description or is failed. Otherwise copies the
    // doubles (a failed copy raises kStatusOutOfMemory), then assigns the base part.
    tGenericStatusDescriptionWithF64&
    operator=(const tGenericStatusDescriptionWithF64& other) noexcept;

    // The base's setters, beside the ones for doubles.
    using tGenericStatusDescription::set;
    using tGenericStatusDescription::setAttributeAndCorrespondingValue;
    // {usage, 2, count} and the values in the doubles' vector.
    void set(tUsageType usage, double value) noexcept;
    void set(tUsageType usage, const nSTL::vector<double>& values) noexcept;
    // {43, 8, 1} with the attribute ID, then {83, 2, count} with the values.
    void setAttributeAndCorrespondingValue(std::int32_t attributeID, double value) noexcept;
    void setAttributeAndCorrespondingValue(std::int32_t attributeID,
                                           const nSTL::vector<double>& values) noexcept;

    // The doubles the control elements of data type 2 take their values from.
    const nSTL::vector<double>& getF64Vector() const { return _f64Vector; }

    // 0 when the doubles differ in number or at any position (a NaN equals nothing, 0.0
    // equals -0.0); otherwise the base's equality.
    std::uint32_t operator==(const tGenericStatusDescriptionWithF64& other) const;

    // A new tGenericStatusDescriptionWithF64 assigned from this one, or null.
    nVELKAN100::iCloneable* clone(std::int32_t& status) const override;
    // The doubles' count and values, then the base's stream.
    void writeExternal(nVELKAN100::iObjectWriter& writer, std::int32_t& status) const override;
    void readExternal(nVELKAN100::iObjectReader& reader, std::int32_t& status) override;

protected:
    // The doubles' failure record, then the base's six vectors.
    void _checkInternalSTLStatus() noexcept;

    // The doubles, after the base's vectors in the stream form.
    nSTL::vector<double> _f64Vector;
};

} // namespace nBRAXEN100
