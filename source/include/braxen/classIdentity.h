// The identity members every registered class of the library declares: its class identity
// ___classID, its registration record, its class value and the casts by identity through which
// the object broker converts between the class and its bases. The library defines them.
#pragma once

#include <cstdint>

#include "braxen/braxenExport.h"
#include "velkan/velkanObject.h"

// Declares the class identity members of a registered class, in its class body.
#define BRAXEN_DECLARE_CLASS_IDENTITY(tClassName)                                                  \
public:                                                                                            \
    BRAXEN_MEMBER_API static void* ___classID;                                                     \
    BRAXEN_MEMBER_API static nVELKAN100::tClassImplementation ___myClassImplementation;            \
    BRAXEN_MEMBER_API static const nVELKAN100::tClass staticGetClass(std::int32_t& status);        \
    BRAXEN_MEMBER_API const nVELKAN100::tClass getClass(std::int32_t& status) const override;      \
    BRAXEN_MEMBER_API void* ___CPPKRLDynamicCast(nVELKAN100::tClassIdentity id) override;          \
    BRAXEN_MEMBER_API const void* ___CPPKRLDynamicCast(nVELKAN100::tClassIdentity id)              \
        const override;                                                                            \
    BRAXEN_MEMBER_API nVELKAN100::tObject& ___ORBGetTObject() override;                            \
                                                                                                   \
protected:                                                                                         \
    BRAXEN_MEMBER_API static void* ___CPPKRLCast(tClassName* object,                               \
                                                 nVELKAN100::tClassIdentity id);                   \
    BRAXEN_MEMBER_API static const void* ___CPPKRLCast(const tClassName* object,                   \
                                                       nVELKAN100::tClassIdentity id);             \
                                                                                                   \
public:
