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
    std::uint32_t Data1;   // the first group of the text form, 8 hex digits
    std::uint16_t Data2;   // the second, 4 hex digits
    std::uint16_t Data3;   // the third, 4 hex digits
    std::uint8_t Data4[8]; // the last two groups, 4 and 12 hex digits
};
#endif

static_assert(sizeof(_GUID) == 16);

// KEEL's GUID: the 16 bytes of a _GUID and nothing else.
class KEEL_API tSSGUID {
public:
    // All 16 bytes zero.
    tSSGUID() : _bytes{} {}
    // The bytes of `guid`, in memory order.
    explicit tSSGUID(const _GUID& guid) { std::memcpy(_bytes, &guid, sizeof _bytes); }

    // The 16 bytes.
    const std::uint8_t* bytes() const { return _bytes; }
    std::uint8_t* bytes() { return _bytes; }

    // Equal in all 16 bytes.
    friend bool operator==(const tSSGUID& a, const tSSGUID& b) {
        return std::memcmp(a._bytes, b._bytes, sizeof a._bytes) == 0;
    }

private:
    std::uint8_t _bytes[16];
};

static_assert(sizeof(tSSGUID) == 16);
