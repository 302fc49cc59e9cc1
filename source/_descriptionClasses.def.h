// The library's status description classes, one row each, in the fixed order in which their
// registration records are built (classRegistration.cpp). Everything that lists the
// description classes reads this table: the registration records, the inspector's class list,
// the test support's stream classes, and on the build side (cmake/BraxenDescriptionClasses.cmake)
// the readExternal fuzz targets and the export checks.
//
// A row is BRAXEN_DESCRIPTION_CLASS(class, short name): the class of namespace nBRAXEN100,
// declared in braxen/<class>.h and registered as "nBRAXEN100::<class>", and the short name the
// tools know it by (the inspector's tClassId::k<short name>). The build side reads the rows
// line by line: one row a line, nothing else on it.
//
// BRAXEN_KERNEL_COMPANION() marks where among the records the kernel-side companion is loaded;
// only the registration defines it.
//
// Include it with BRAXEN_DESCRIPTION_CLASS defined; it undefines both macros at its end.

#ifndef BRAXEN_KERNEL_COMPANION
#define BRAXEN_KERNEL_COMPANION()
#endif

// clang-format off
BRAXEN_DESCRIPTION_CLASS(tConflictingAttributesStatusDescription, Conflicting)
BRAXEN_DESCRIPTION_CLASS(tGenericStatusDescriptionWithF64, GenericWithF64)
BRAXEN_KERNEL_COMPANION()
BRAXEN_DESCRIPTION_CLASS(tDeviceGUIDStatusDescription, DeviceGUID)
BRAXEN_DESCRIPTION_CLASS(tGenericStatusDescription, Generic)
// clang-format on

#undef BRAXEN_DESCRIPTION_CLASS
#undef BRAXEN_KERNEL_COMPANION
