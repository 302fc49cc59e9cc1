# GoogleTest through CTest, the same on every platform.
if(CMAKE_CROSSCOMPILING AND WIN32)
  include(${PROJECT_SOURCE_DIR}/cmake/GoogleTestForWindows.cmake)
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# braxen_add_gtest(<target> SOURCES <files...> [LIBS <targets...>])
function(braxen_add_gtest target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       TEST_PREFIX "${target}.")
endfunction()

# braxen_add_gtests_from_files(LIBS <targets...>): one test executable per *Test.cpp file of
# the current folder, named after the file, so families add tests without editing CMake.
function(braxen_add_gtests_from_files)
  cmake_parse_arguments(ARG "" "PREFIX" "LIBS" ${ARGN})
  file(GLOB _files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  foreach(_file IN LISTS _files)
    get_filename_component(_name ${_file} NAME_WE)
    braxen_add_gtest(${ARG_PREFIX}${_name} SOURCES ${_file} LIBS ${ARG_LIBS})
  endforeach()
endfunction()
