// The library's classes the inspector knows the stream layout of, told apart by the names
// they are registered under (taken from the library's own registration records). The
// description classes are those of the library's table (_descriptionClasses.def.h), each as
// k<its short name>.
#pragma once

#include <cstdint>
#include <string_view>

namespace nBRAXENINSPECT {

enum class tClassId : std::uint8_t {
    kUnknown,
    kVariantI32,
    kVariantU32,
    kVariantU64,
    kVariantF64,
    kVariantWideString,
#define BRAXEN_DESCRIPTION_CLASS(tClassName, shortName) k##shortName,
#include "_descriptionClasses.def.h"
};

tClassId classIdOf(std::string_view registeredName) noexcept;

constexpr bool isVariant(tClassId id) noexcept {
    return id >= tClassId::kVariantI32 && id <= tClassId::kVariantWideString;
}
constexpr bool isDescription(tClassId id) noexcept {
    return id > tClassId::kVariantWideString;
}
constexpr bool isGeneric(tClassId id) noexcept {
    return id == tClassId::kGeneric || id == tClassId::kGenericWithF64;
}
// The tag a variant value of this class gets from initialize (0 i32 ... 4 wide string).
constexpr std::int32_t variantTag(tClassId id) noexcept {
    return static_cast<std::int32_t>(id) - static_cast<std::int32_t>(tClassId::kVariantI32);
}

} // namespace nBRAXENINSPECT
