# What `cmake --install` puts into the prefix, in the GNUInstallDirs places:
#
#   bin/        the DLLs (Windows)
#   lib/        libbraxenu.so.1.11.0 with its SONAME link, the stand-ins; import libraries
#   include/braxen/            the library's public headers
#   include/braxen/stl/        the containers shared with the platform libraries
#   include/<name>/            the stand-ins' public headers (keel, velkan, dravik)
#   include/braxen-testing/<name>/   the stand-ins' test controls (component "testing")
#   lib/cmake/braxen/          braxenConfig.cmake, its version file and the exported targets
#   lib/pkgconfig/braxen.pc
#
# A consumer writes find_package(braxen 1.11 REQUIRED) and links braxen::braxenu, or uses
# `pkg-config --cflags --libs braxen`. find_package(braxen COMPONENTS testing) also gives
# braxen::testing, whose include folder holds the test controls.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(BRAXEN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/braxen)
set(BRAXEN_INSTALL_TESTING_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/braxen-testing)

# The library's headers that a consumer includes: the exported classes and functions and
# every header they include. module.h, _utilities.h and the generated codegen/version.h are
# the library's own and stay out.
set(BRAXEN_PUBLIC_HEADERS
  braxenExport.h
  statusRules.h
  classMachinery.h
  iVariantData.h
  tVariantAttributeData.h
  tGenericStatusDescription.h
  tGenericStatusDescriptionWithF64.h
  tConflictingAttributesStatusDescription.h
  tDeviceGUIDStatusDescription.h
  versions.h
  integerFormatting.h
  stringUtilities.h
  tokenizer.h
  keelDevGuidUtils.h
)
list(TRANSFORM BRAXEN_PUBLIC_HEADERS PREPEND ${PROJECT_SOURCE_DIR}/source/include/braxen/)

# The consumer's language level comes with the targets.
target_compile_features(braxen_stl INTERFACE cxx_std_20)
target_compile_features(braxenu INTERFACE cxx_std_20)

set_target_properties(braxen_stl PROPERTIES EXPORT_NAME stl)
if(NOT WIN32)
  # The installed libraries find each other beside themselves, wherever the prefix is.
  set_target_properties(keel velkan dravik braxenu PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

install(TARGETS keel velkan dravik braxen_stl braxenu
  EXPORT braxenTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)

install(FILES ${BRAXEN_PUBLIC_HEADERS}
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/braxen COMPONENT development)

# Each stand-in's headers: the interface into include/<name>/, the test controls (*Testing.h)
# into the testing folder.
foreach(_standIn keel velkan dravik stl)
  set(_headerDir ${PROJECT_SOURCE_DIR}/platform/${_standIn}/include/${_standIn})
  set(_headerDest ${CMAKE_INSTALL_INCLUDEDIR}/${_standIn})
  if(_standIn STREQUAL "stl")
    set(_headerDir ${PROJECT_SOURCE_DIR}/platform/stl/include/braxen/stl)
    set(_headerDest ${CMAKE_INSTALL_INCLUDEDIR}/braxen/stl)
  endif()
  file(GLOB _headers CONFIGURE_DEPENDS ${_headerDir}/*.h)
  file(GLOB _testingHeaders CONFIGURE_DEPENDS ${_headerDir}/*Testing.h)
  if(_testingHeaders)
    list(REMOVE_ITEM _headers ${_testingHeaders})
    install(FILES ${_testingHeaders}
      DESTINATION ${BRAXEN_INSTALL_TESTING_INCLUDEDIR}/${_standIn} COMPONENT testing)
  endif()
  install(FILES ${_headers} DESTINATION ${_headerDest} COMPONENT development)
endforeach()

install(EXPORT braxenTargets
  NAMESPACE braxen::
  DESTINATION ${BRAXEN_INSTALL_CMAKEDIR}
  COMPONENT development)

# The test controls as a target of their own, exported apart, so that a prefix without the
# testing component still gives a complete braxenTargets.cmake.
add_library(braxen_testing INTERFACE)
set_target_properties(braxen_testing PROPERTIES EXPORT_NAME testing)
target_include_directories(braxen_testing INTERFACE
  $<INSTALL_INTERFACE:${BRAXEN_INSTALL_TESTING_INCLUDEDIR}>)
target_link_libraries(braxen_testing INTERFACE keel velkan dravik)
install(TARGETS braxen_testing EXPORT braxenTestingTargets)
install(EXPORT braxenTestingTargets
  NAMESPACE braxen::
  DESTINATION ${BRAXEN_INSTALL_CMAKEDIR}
  COMPONENT testing)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/braxenConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/braxenConfig.cmake
  INSTALL_DESTINATION ${BRAXEN_INSTALL_CMAKEDIR})
# Minor versions stay compatible within a major version, as the SONAME says.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/braxenConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/package/braxenConfig.cmake
  ${PROJECT_BINARY_DIR}/package/braxenConfigVersion.cmake
  DESTINATION ${BRAXEN_INSTALL_CMAKEDIR}
  COMPONENT development)

# braxen.pc finds the prefix from its own place, so it stays right under `cmake --install
# --prefix` and in a moved prefix.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(BRAXEN_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(BRAXEN_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(BRAXEN_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH _pcToPrefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" _pcToPrefix "${_pcToPrefix}")
  set(BRAXEN_PC_PREFIX "\${pcfiledir}/${_pcToPrefix}")
  set(BRAXEN_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(BRAXEN_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/braxen.pc.in ${PROJECT_BINARY_DIR}/package/braxen.pc
  @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/braxen.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)
