// tDeviceGUIDStatusDescription: the status description that names the one device a status
// concerns, by the device's GUID. It holds the GUID and a validity word (1 from both value
// constructors, otherwise whatever a stream carried), owns no memory beyond itself, and so
// none of its operations can fail for lack of memory; only streams and the broker can fail.
//
// Stream form: the validity word (u32), then the GUID in tGUID's own stream form, inline.
#pragma once

#include <cstdint>

#include "braxen/braxenExport.h"
#include "braxen/classIdentity.h"
#include "braxen/statusCodes.h"
#include "dravik/dravikStatus.h"
#include "velkan/velkanStream.h"

namespace nBRAXEN100 {

// The device a status concerns, by its GUID.
class BRAXEN_CLASS_API tDeviceGUIDStatusDescription : public nDRAVIK100::iStatus2Description {
    BRAXEN_DECLARE_CLASS_IDENTITY(tDeviceGUIDStatusDescription)

    // The nil GUID, validity word 1.
    BRAXEN_MEMBER_API tDeviceGUIDStatusDescription() noexcept;
    // The given GUID, validity word 1.
    BRAXEN_MEMBER_API explicit tDeviceGUIDStatusDescription(const nVELKAN100::tGUID& guid) noexcept;
    // Starts from the nil GUID, then copies the other's GUID and validity word.
    BRAXEN_MEMBER_API
    tDeviceGUIDStatusDescription(const tDeviceGUIDStatusDescription& other) noexcept;
    // The same copy as the copy constructor; self-assignment changes nothing.
    BRAXEN_MEMBER_API tDeviceGUIDStatusDescription&
    operator=(const tDeviceGUIDStatusDescription& other) noexcept;
    BRAXEN_MEMBER_API ~tDeviceGUIDStatusDescription() override;

    // Replaces the GUID; the validity word stays.
    BRAXEN_MEMBER_API void setGUID(const nVELKAN100::tGUID& guid) noexcept;
    const nVELKAN100::tGUID& getGUID() const noexcept { return _guid; }
    // The validity word.
    const std::uint32_t& isValid() const noexcept { return _isValid; }

    // 1 when the validity words and the 16 GUID bytes are equal, 0 otherwise.
    BRAXEN_MEMBER_API std::uint32_t
    operator==(const tDeviceGUIDStatusDescription& other) const noexcept;

    // A new, equal description made through this class's registration, or null (status
    // kStatusWrongClass or the broker's).
    BRAXEN_MEMBER_API nVELKAN100::iCloneable* clone(std::int32_t& status) const override;
    BRAXEN_MEMBER_API void writeExternal(nVELKAN100::iObjectWriter& writer,
                                         std::int32_t& status) const override;
    BRAXEN_MEMBER_API void readExternal(nVELKAN100::iObjectReader& reader,
                                        std::int32_t& status) override;

private:
    // The tObject part, then the GUID, then the validity word.
    BRAXEN_HIDDEN void _copy(const tDeviceGUIDStatusDescription& source) noexcept;

    nVELKAN100::tGUID _guid;
    std::uint32_t _isValid;
};

} // namespace nBRAXEN100
