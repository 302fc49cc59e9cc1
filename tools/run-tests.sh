#!/usr/bin/env bash
# Builds and runs every test: the Linux build, the Linux sanitizer build, then the Windows x64
# cross-build under wine.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh windows
for preset in default sanitize; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
tools/run-consumer-test.sh

cmake --preset windows
cmake --build --preset windows
prefix=build/windows/wineprefix
cmake/wine/wine-server.sh start "$prefix"
trap 'cmake/wine/wine-server.sh stop "$prefix"' EXIT
ctest --preset windows
