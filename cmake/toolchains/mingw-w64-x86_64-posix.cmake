# Cross-build for Windows x64 with mingw-w64, posix thread model (Debian's
# g++-mingw-w64-x86-64-posix). Built programs run under wine through cmake/wine/wine-run.sh,
# so CTest runs every test binary there.
#
# Give this file by absolute path (the presets use ${sourceDir}): a relative toolchain path is
# resolved against the build folder.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_braxen_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_braxen_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_braxen_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_braxen_mingw}-windres)

# Headers, libraries and packages come from the target's root only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${_braxen_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable and DLL carries its own copy of libgcc, libstdc++ and winpthreads, so nothing
# but system DLLs has to be found at run time: wine exits with 53 and prints nothing when a
# runtime DLL is missing.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# The emulator gets the build's own wine prefix as its first argument.
get_filename_component(_braxen_wine_run "${CMAKE_CURRENT_LIST_DIR}/../wine/wine-run.sh" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_braxen_wine_run};${CMAKE_BINARY_DIR}/wineprefix")
