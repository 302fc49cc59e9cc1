# What `cmake --install` puts into the prefix, in the GNUInstallDirs places (only when
# BRAXEN_INSTALL is on, as it is when braxen is the top-level project):
#
#   bin/        the DLLs (Windows)
#   lib/        libbraxenu.so.<version> and the stand-ins' libraries, with their SONAME links;
#               import libraries
#   include/braxen/            the library's public headers and the generated versionRecord.h
#   include/braxen/stl/        the containers shared with the platform libraries
#   include/<name>/            the stand-ins' public headers (keel, velkan, dravik)
#   include/braxen-testing/<name>/   the stand-ins' test controls (component "testing")
#   lib/cmake/braxen/          braxenConfig.cmake, its version file and the exported targets
#   lib/pkgconfig/braxen.pc, braxen-format.pc, braxen-c.pc
#   share/doc/braxen/LICENSE
#
# A consumer writes find_package(braxen <major>.<minor> REQUIRED COMPONENTS format) and links
# braxen::braxenu and braxen::format, or uses `pkg-config --cflags --libs braxen-format`.
# find_package(braxen COMPONENTS testing) also gives braxen::testing, whose include folder
# holds the test controls.
#
# The install components: "runtime" holds the shared libraries with their SONAME links and the
# license, all a program needs to run; "development" the headers, the development links, the
# import libraries and the package files; "testing" the test controls; "tools" braxen-inspect;
# "c" the C interface with its header and package file. A consumer that builds braxen as a
# subproject with BRAXEN_INSTALL on installs "runtime" beside its own program.
include(CMakePackageConfigHelpers)

set(BRAXEN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/braxen)

install(TARGETS keel velkan dravik braxen_stl braxenu braxen_format
  EXPORT braxenTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)

# Each library's include/ folder holds its public headers only (private ones live beside the
# sources), so the folders are installed whole, the stand-ins' test controls (*Testing.h) apart
# in the testing folder.
foreach(_library keel velkan dravik braxen_stl braxenu braxen_format)
  get_target_property(_libraryDir ${_library} SOURCE_DIR)
  install(DIRECTORY ${_libraryDir}/include/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development
    FILES_MATCHING PATTERN "*.h" PATTERN "*Testing.h" EXCLUDE)
endforeach()
foreach(_standIn keel velkan dravik)
  get_target_property(_libraryDir ${_standIn} SOURCE_DIR)
  install(DIRECTORY ${_libraryDir}/include/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/braxen-testing COMPONENT testing
    FILES_MATCHING PATTERN "*Testing.h")
endforeach()
install(FILES ${BRAXEN_GENERATED_INCLUDEDIR}/braxen/versionRecord.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/braxen COMPONENT development)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)

install(EXPORT braxenTargets
  NAMESPACE braxen::
  DESTINATION ${BRAXEN_INSTALL_CMAKEDIR}
  COMPONENT development)

# The test controls as a target of their own, exported apart, so that a prefix without the
# testing component still gives a complete braxenTargets.cmake.
install(TARGETS braxen_testing EXPORT braxenTestingTargets)
install(EXPORT braxenTestingTargets
  NAMESPACE braxen::
  DESTINATION ${BRAXEN_INSTALL_CMAKEDIR}
  COMPONENT testing)

configure_package_config_file(${PROJECT_SOURCE_DIR}/codegen/braxenConfig.cmake.in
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
# One pkg-config file from its template in codegen/, installed with `component`.
function(braxen_install_pc name component)
  configure_file(${PROJECT_SOURCE_DIR}/codegen/${name}.pc.in ${PROJECT_BINARY_DIR}/package/${name}.pc
    @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/${name}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT ${component})
endfunction()
braxen_install_pc(braxen development)
braxen_install_pc(braxen-format development)

# The C interface in an export set of its own, braxenCTargets.cmake, which the package includes
# when it is there (find_package(braxen COMPONENTS c)), and the Python package over it, which
# finds the library in <prefix>/lib from where it lies, <prefix>/lib/python3/site-packages/braxen.
install(TARGETS braxenc
  EXPORT braxenCTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT c
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT c NAMELINK_COMPONENT c
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT c)
install(FILES ${PROJECT_SOURCE_DIR}/source/c/include/braxen/c/braxen.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/braxen/c COMPONENT c)
# A C consumer without CMake takes the flags from pkg-config: its library alone, which finds
# the libraries it needs by itself.
braxen_install_pc(braxen-c c)
install(EXPORT braxenCTargets
  NAMESPACE braxen::
  DESTINATION ${BRAXEN_INSTALL_CMAKEDIR}
  COMPONENT c)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/python/braxen
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/python3/site-packages COMPONENT c
  PATTERN "__pycache__" EXCLUDE)

if(TARGET braxen-inspect)
  if(NOT WIN32)
    # Installed, it finds the libraries in the prefix's library folder, wherever the prefix is;
    # in the build tree they stand beside it. One RUNPATH for both, so the install need not
    # rewrite it and the build tree's is not padded for that: an empty entry would make the
    # loader search the current directory.
    set_target_properties(braxen-inspect PROPERTIES
      INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}:$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
  endif()
  install(TARGETS braxen-inspect RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endif()
