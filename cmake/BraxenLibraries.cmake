# braxen_add_library(<name> SHARED|INTERFACE [C_INTERFACE] [EXPORT_NAME <export name>]
#                    <sources...>)
#
# One of braxen's libraries, with what each of them has: the public headers in include/ beside
# the calling CMakeLists.txt (the include root, once installed), the language level its
# headers need (none for a C_INTERFACE library, whose headers are C: a consumer in C gets no
# C++ settings), and the name braxen::<export name> (default <name>) in the build tree, the
# name the installed package gives it. A shared library also carries the project's version in
# its file name and SONAME (libkeel.so.1.11.0, SONAME libkeel.so.1) and, once installed, finds
# the other libraries beside itself.
function(braxen_add_library name kind)
  cmake_parse_arguments(ARG "C_INTERFACE" "EXPORT_NAME" "" ${ARGN})
  if(NOT ARG_EXPORT_NAME)
    set(ARG_EXPORT_NAME ${name})
  endif()
  add_library(${name} ${kind} ${ARG_UNPARSED_ARGUMENTS})
  add_library(braxen::${ARG_EXPORT_NAME} ALIAS ${name})
  set_target_properties(${name} PROPERTIES EXPORT_NAME ${ARG_EXPORT_NAME})

  set(_scope PUBLIC)
  if(kind STREQUAL "INTERFACE")
    set(_scope INTERFACE)
  endif()
  target_include_directories(${name} ${_scope}
    $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  if(NOT ARG_C_INTERFACE)
    target_compile_features(${name} ${_scope} cxx_std_20)
  endif()

  if(kind STREQUAL "SHARED")
    set_target_properties(${name} PROPERTIES
      VERSION ${PROJECT_VERSION}
      SOVERSION ${PROJECT_VERSION_MAJOR})
    if(NOT WIN32)
      # Built and installed alike, so the build tree's RUNPATH is not padded for a later
      # rewrite: an empty entry would make the loader search the current directory.
      set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
    endif()
  endif()
endfunction()

# braxen_keep_velkan_type_info_local(<target>)
#
# For a shared library whose classes derive from VELKAN's interfaces: the interfaces' type
# information, which the library emits for itself, is not exported (cmake/velkanTypeInfo.map).
# Windows exports only what is marked for export, so there is nothing to do.
function(braxen_keep_velkan_type_info_local target)
  braxen_version_script(${target} "${braxen_SOURCE_DIR}/cmake/velkanTypeInfo.map")
endfunction()

# braxen_version_script(<target> <map>)
#
# Links an ELF shared library with the version script <map>, relinked when the map changes.
# Windows exports only what is marked for export, so there is nothing to do.
function(braxen_version_script target map)
  if(NOT WIN32)
    target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${map}")
  endif()
endfunction()
