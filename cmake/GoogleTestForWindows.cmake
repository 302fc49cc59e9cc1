# GoogleTest for the Windows cross-build: Debian's googletest package installs only sources
# (/usr/src/googletest), so that build compiles them into its own tree. Either way the targets
# are GTest::gtest, GTest::gtest_main, GTest::gmock and GTest::gmock_main, and the test
# CMake code is the same on both platforms. On other builds this finds the installed package.
#
# Include it once from the top-level CMakeLists.txt, after project() and enable_testing().

if(TARGET GTest::gtest)
    return()
endif()

if(NOT (CMAKE_CROSSCOMPILING AND WIN32))
    find_package(GTest REQUIRED)
    return()
endif()

set(BRAXEN_GOOGLETEST_SOURCE_DIR "/usr/src/googletest"
    CACHE PATH "GoogleTest sources built for the Windows cross-build")
if(NOT EXISTS "${BRAXEN_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest sources not found in ${BRAXEN_GOOGLETEST_SOURCE_DIR}"
                        " (Debian package googletest)")
endif()

function(_braxen_add_googletest)
    # Static libraries linked into each test executable; the CRT option matters to MSVC only.
    # GoogleTest asks for CMake 3.5, where option() would override these variables.
    set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)
    set(BUILD_SHARED_LIBS OFF)
    set(BUILD_GMOCK ON)
    set(INSTALL_GTEST OFF)
    set(gtest_force_shared_crt ON)
    add_subdirectory("${BRAXEN_GOOGLETEST_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/_deps/googletest"
                     EXCLUDE_FROM_ALL SYSTEM)
endfunction()
_braxen_add_googletest()

# gtest_discover_tests lists the tests of each binary when CTest starts rather than at build
# time, so building needs no wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# Create the build's wine prefix now: that takes seconds, longer than gtest_discover_tests waits
# for a binary to list its tests.
if(CMAKE_CROSSCOMPILING_EMULATOR)
    execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot
                    RESULT_VARIABLE _braxen_wineboot OUTPUT_QUIET ERROR_QUIET)
    if(NOT _braxen_wineboot EQUAL 0)
        message(WARNING "Cannot prepare wine (${_braxen_wineboot}); tests will not run."
                        " .ci/windows-deps.sh installs it.")
    endif()
endif()
