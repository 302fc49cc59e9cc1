// descriptionCast: a description, or any object of the object broker (an object readObject
// answered, a status's description), as a description class of its own, by class identity.
//
// Classes meet across module boundaries, where dynamic_cast and a plain cast go wrong; the
// broker's casts by class identity do not. descriptionCast answers null for null and for an
// object of another class, and the object itself, as T, for an object of T or of a class
// derived from T (a tGenericStatusDescriptionWithF64 is a tGenericStatusDescription too).
//
//     if (const auto* generic = descriptionCast<tGenericStatusDescription>(
//             status.getDescription())) { ... }
//
// Defined here, inline: it adds nothing to what the library exports.
#pragma once

#include <concepts>
#include <type_traits>

#include "braxen/braxenExport.h"
#include "dravik/dravikStatus.h"
#include "velkan/velkanObject.h"

namespace nBRAXEN100 {

// A description class with a class identity of its own, and an object of the broker.
template <class T>
concept cDescriptionClass = std::derived_from<T, nDRAVIK100::iStatus2Description> && requires {
    static_cast<nVELKAN100::tClassIdentity>(&T::___classID);
};
template <class From>
concept cBrokerObject = std::derived_from<std::remove_const_t<From>, nVELKAN100::tObject>;

// The object as a T, or null. (A const object takes the overload below, the more specialized.)
template <cDescriptionClass T, cBrokerObject From> T* descriptionCast(From* object) noexcept {
    return object != nullptr ? static_cast<T*>(object->___CPPKRLDynamicCast(&T::___classID))
                             : nullptr;
}

// The const object as a const T, or null.
template <cDescriptionClass T, cBrokerObject From>
const T* descriptionCast(const From* object) noexcept {
    return object != nullptr ? static_cast<const T*>(object->___CPPKRLDynamicCast(&T::___classID))
                             : nullptr;
}

} // namespace nBRAXEN100
