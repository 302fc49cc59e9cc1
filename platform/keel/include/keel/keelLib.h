// KEEL's library loading: libLoad finds a library by its URL and answers a handle (iLib)
// through which its named interfaces are obtained and released; libUnload ends the handle.
// iSocketDispatch is the request interface of a kernel-side component.
//
// KEEL knows one library: the kernel companion "braxenk" at "keelktp://localhost/braxenk",
// whose interface "BRAXEN::SOCKET_DISPATCH" is an iSocketDispatch serving the requests
// below.
//
// Every operation takes a plain status last and merges its outcome into it (the first error
// wins, an error replaces a warning, a warning replaces only success). An operation entered
// with a negative status does nothing and answers null.
#pragma once

#include <cstdint>

#include "keel/keelExport.h"

// KEEL's library-loading status codes (all errors).
inline constexpr std::int32_t kKeelStatusLibraryNotFound = -50270;   // no library at that URL
inline constexpr std::int32_t kKeelStatusLibraryLoadFailed = -50271; // the library would not load
inline constexpr std::int32_t kKeelStatusInterfaceNotFound = -50272; // no interface of that name
inline constexpr std::int32_t kKeelStatusInvalidHandle = -50273;     // not a live handle/interface
inline constexpr std::int32_t kKeelStatusInvalidParameter = -50274;  // version word not 1, flags
                                                                     // or reserved word not 0

class KEEL_API iLib {
public:
    // Load parameters: a version word (1), the library's URL, and flags (0, none defined).
    struct tParamLoad {
        std::uint32_t version; // 1
        const char* url;       // the library's URL
        std::uint32_t flags;   // 0
    };

    // The library's interface of that name, or null and kKeelStatusInterfaceNotFound. The
    // two reserved words must be 0 (else kKeelStatusInvalidParameter). Each interface
    // obtained is released once.
    virtual void* getInterface(const char* name, std::uint32_t reserved1, std::uint32_t reserved2,
                               std::int32_t* status) = 0;

    // Releases the interface held by *interfaceVariable and sets the variable to null. A
    // variable that holds no interface obtained from this library sets
    // kKeelStatusInvalidHandle and stays as it was.
    virtual void releaseInterface(void** interfaceVariable, std::int32_t* status) = 0;

    // The same for a variable of the interface's own pointer type.
    template <class tInterface>
    void releaseInterface(tInterface** interfaceVariable, std::int32_t* status) {
        void* held = *interfaceVariable;
        releaseInterface(&held, status);
        *interfaceVariable = static_cast<tInterface*>(held);
    }

protected:
    virtual ~iLib();
};

// Loads the library at parameters.url and answers a new handle, or null with
// kKeelStatusLibraryNotFound (a null or unknown URL), kKeelStatusLibraryLoadFailed,
// kKeelStatusInvalidParameter or kKeelStatusOutOfMemory.
KEEL_API iLib* libLoad(const iLib::tParamLoad& parameters, std::int32_t* status);

// Ends a handle from libLoad; a null or ended handle sets kKeelStatusInvalidHandle. Unlike
// the other operations it ends the handle whatever the status holds.
KEEL_API void libUnload(iLib* library, std::int32_t* status);

// A kernel-side component's request interface: one call per request, with a request block,
// a response block, and the request code. The component reads the request block, fills the
// response block, and sets *count (when not null) to the number of response bytes written.
// `reserved` must be 0.
class KEEL_API iSocketDispatch {
public:
    // Answers one request, as above; the outcome is merged into *status.
    virtual void dispatch(const void* request, std::uint32_t requestSize, void* response,
                          std::uint32_t responseSize, std::uint32_t* count, std::uint32_t code,
                          std::uint32_t reserved, std::int32_t* status) = 0;

protected:
    virtual ~iSocketDispatch();
};

// --- the kernel companion braxenk ----------------------------------------------------------
//
// Requests (all fields little-endian):
//   4096, find device by GUID: request 20 bytes {selector u32 @0, GUID 16 bytes @4};
//     response 8 bytes {device ID u32 @0, companion status i32 @4}. Answers the ID of the
//     device that carries the GUID under the selector (its attribute of that identifier),
//     or 0xFFFFFFFF and status 0 when none does.
//   4097, set serials for GUID: request 24 bytes {GUID 16 bytes @0, first serial u32 @16,
//     second serial u32 @20}; response 4 bytes {companion status i32 @0}. Stores both
//     serials for the device that carries the GUID under any attribute identifier.
//
// A request that the companion cannot read (unknown code, wrong block sizes, a null block,
// reserved not 0) leaves the response block untouched, sets *count to 0 and merges the
// companion's code into dispatch's status. A request it can read is answered in the response
// block's companion status and leaves dispatch's status alone.

// Companion codes in dispatch's status.
inline constexpr std::int32_t kBraxenkStatusUnknownRequest = -52001;
inline constexpr std::int32_t kBraxenkStatusBadRequestSize = -52002;
inline constexpr std::int32_t kBraxenkStatusBadResponseSize = -52003;
inline constexpr std::int32_t kBraxenkStatusBadParameter = -52004; // null block, reserved not 0
// Companion codes in the response block.
inline constexpr std::int32_t kBraxenkStatusNoDeviceWithGUID = -52010; // 4097: no device has it
inline constexpr std::int32_t kBraxenkStatusGUIDNotUnique = 52011;     // warning: several devices
                                                                       // have it; the lowest ID
                                                                       // is answered / served
