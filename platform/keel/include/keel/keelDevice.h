// KEEL's device tree: the process's device nodes, each named by a 32-bit ID and carrying
// GUID attributes under 32-bit attribute identifiers.
//
// Every operation here takes a plain status last and merges its own outcome into it (the
// first error wins, an error replaces a warning, a warning replaces only success). An
// operation entered with a negative status does nothing and answers null.
#pragma once

#include <cstdint>

#include "keel/keelExport.h"
#include "keel/keelStatus.h"

// KEEL's device status codes (all errors).
inline constexpr std::int32_t kKeelStatusDeviceNotFound = -50120;
inline constexpr std::int32_t kKeelStatusInvalidAttributeRecord = -50121;

// The GUID value record that the attribute operations exchange: 24 bytes, little-endian.
//   offset 0, 4 bytes: leading word (kept with the value and handed back on reading)
//   offset 4, 4 bytes: value size in bytes, always 16
//   offset 8, 16 bytes: the GUID's bytes
inline constexpr std::uint32_t kKeelGUIDRecordSize = 24;
inline constexpr std::uint32_t kKeelGUIDRecordValueOffset = 8;
inline constexpr std::uint32_t kKeelGUIDRecordValueSize = 16;

// Little-endian 32-bit fields of the records and request blocks, whatever the host's order.
inline std::uint32_t keelLoadU32LE(const void* field) noexcept {
    const auto* bytes = static_cast<const std::uint8_t*>(field);
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}
inline void keelStoreU32LE(void* field, std::uint32_t value) noexcept {
    auto* bytes = static_cast<std::uint8_t*>(field);
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A device node of the tree. Nodes belong to the tree; callers never destroy them.
class KEEL_API iDevice {
public:
    // Answers a newly allocated GUID value record (from _memNewUsingCRT, released by the
    // caller with _memDelete) holding the attribute's value, or null when the device carries
    // no value under that identifier (no error) or the record cannot be allocated
    // (kKeelStatusOutOfMemory).
    virtual void* getAttribute(std::uint32_t attributeID, std::int32_t* status) = 0;

    // Stores the value of a GUID value record under the identifier, replacing an earlier one.
    // The record stays the caller's. A null record or one whose size word is not 16 sets
    // kKeelStatusInvalidAttributeRecord and stores nothing.
    virtual void setAttribute(std::uint32_t attributeID, const void* record,
                              std::int32_t* status) = 0;

protected:
    virtual ~iDevice();
};

// The process's device tree.
class KEEL_API iDeviceTree {
public:
    // The one tree of the process; never null.
    static iDeviceTree* getDeviceTree();

    // The node with that ID, or null and kKeelStatusDeviceNotFound.
    virtual iDevice* getDeviceByID(std::uint32_t id, std::int32_t* status) = 0;

protected:
    virtual ~iDeviceTree();
};
