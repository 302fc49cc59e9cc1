# Path-free, reproducible binaries for braxen's own targets: included from the top-level
# CMakeLists.txt before any target, it sets options of braxen's directory scope only, so a
# project that adds braxen as a subproject keeps its own flags.
#
# File names in __FILE__ (and so in every status the library raises) and in the debug
# information are relative to the source root, e.g. source/tGenericStatusDescription.cpp;
# the build folder, which is also the compilers' working directory and the debug
# information's compilation directory, becomes ".". Two builds of one commit in different
# folders then give the same bytes, given one SOURCE_DATE_EPOCH for the build tag.

if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  # The build folder is mapped last: it may lie inside the source root, and gcc applies the
  # last matching map (clang 14 the longest, which is the same one here). A folder reached
  # through a symbolic link is mapped by its real path too, as the compiler may see that one.
  file(REAL_PATH "${PROJECT_SOURCE_DIR}" _braxen_source)
  file(REAL_PATH "${PROJECT_BINARY_DIR}" _braxen_binary)
  set(_braxen_prefix_maps
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${_braxen_source}/="
    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=." "-ffile-prefix-map=${_braxen_binary}=.")
  list(REMOVE_DUPLICATES _braxen_prefix_maps)
  add_compile_options(${_braxen_prefix_maps})
  unset(_braxen_prefix_maps)
  unset(_braxen_source)
  unset(_braxen_binary)
endif()

# Build-tree programs find the shared libraries beside them (one bin folder) by $ORIGIN
# rather than by the build folder's absolute path.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # A PE file carries its link time unless told not to.
  add_link_options(LINKER:--no-insert-timestamp)
endif()
