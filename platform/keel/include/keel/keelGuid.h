// The operating system's 16-byte GUID record and KEEL's GUID value, which hold the same
// bytes in the same order.
#pragma once

#include <cstdint>
#include <cstring>

#include "keel/keelExport.h"

#if defined(_WIN32)
#include <guiddef.h>
#else
// The operating system's GUID record: a 32-bit field, two 16-bit fields and 8 bytes.
struct _GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
#endif

static_assert(sizeof(_GUID) == 16);

// KEEL's GUID: the 16 bytes of a _GUID and nothing else.
class KEEL_API tSSGUID {
public:
    tSSGUID() : _bytes{} {}
    explicit tSSGUID(const _GUID& guid) { std::memcpy(_bytes, &guid, sizeof _bytes); }

    const std::uint8_t* bytes() const { return _bytes; }
    std::uint8_t* bytes() { return _bytes; }

    friend bool operator==(const tSSGUID& a, const tSSGUID& b) {
        return std::memcmp(a._bytes, b._bytes, sizeof a._bytes) == 0;
    }

private:
    std::uint8_t _bytes[16];
};

static_assert(sizeof(tSSGUID) == 16);
