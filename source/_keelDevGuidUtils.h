// The internal part of the device GUID utilities: the common lookup, the companion's
// module-wide handles, and its load and release at module load and unload.
#pragma once

#include "braxen/keelDevGuidUtils.h"
#include "keel/keelLib.h"

namespace nBRAXEN100 {

// The lookup of both getKeelDeviceFromGuid forms. It clears device whatever the status.
void _getKeelDeviceFromGuid(const _GUID& guid, tGuidSelector selector, iDevice*& device,
                            nDRAVIK100::tStatus2& status) noexcept;

// The companion's library handle and its request interface, or null. Written only by the
// two functions below, while the module is loaded and unloaded.
extern iLib* _kernelCompanionLib;
extern iSocketDispatch* _socketDispatch;

// Loads the companion and obtains its request interface; reports nothing, a failure leaves
// _socketDispatch null.
void _loadKernelCompanion() noexcept;
// Releases the request interface and unloads the companion; both pointers end null.
void _unloadKernelCompanion() noexcept;

// One static object of this type loads the companion during the module's static
// initialisation and releases it during static destruction.
struct _tKernelCompanion {
    _tKernelCompanion() noexcept { _loadKernelCompanion(); }
    ~_tKernelCompanion() { _unloadKernelCompanion(); }
    _tKernelCompanion(const _tKernelCompanion&) = delete;
    _tKernelCompanion& operator=(const _tKernelCompanion&) = delete;
};

} // namespace nBRAXEN100
