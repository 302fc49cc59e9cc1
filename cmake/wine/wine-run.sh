#!/bin/sh
# Runs a Windows program under wine64 in the build's own prefix. The toolchain file makes it
# CMAKE_CROSSCOMPILING_EMULATOR, so CTest runs every test binary through it.
#
#   wine-run.sh PREFIX PROGRAM [ARGS...]
#
# Creates PREFIX and starts a wineserver when needed (wine-server.sh ensure), then execs wine64,
# so the exit status is the program's and CTest's timeout kills the program itself. A crash
# exits non-zero (the exception code's low byte, 5 for an access violation). DLLs are found in
# the program's own folder; BRAXEN_WINEPATH adds Unix directories (colon-separated).
set -eu
[ $# -ge 2 ] || {
    echo "usage: $0 PREFIX PROGRAM [ARGS...]" >&2
    exit 2
}
BRAXEN_WINE_SOURCED=1 . "$(dirname "$0")/wine-server.sh"
wine_environment "$1"
shift
wine_ensure
# $wine_launch is split into words on purpose: it may be "setarch -R .../wine64".
exec $wine_launch "$@"
