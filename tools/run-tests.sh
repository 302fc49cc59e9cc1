#!/usr/bin/env bash
# Builds and runs every test: the Linux build and its sanitizer build, valgrind memcheck over
# the Linux tests, the thread check under ThreadSanitizer, the installed-package consumer, a
# bounded run of every fuzz target, then the Windows x64 cross-build under wine.
# BRAXEN_FUZZ_SECONDS sets the fuzzing time per target (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh all
for preset in default sanitize; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
tools/run-valgrind.sh build/default
tools/run-tsan.sh
tools/run-consumer-test.sh
tools/check-guide.sh
tools/run-fuzz.sh "${BRAXEN_FUZZ_SECONDS:-60}"

cmake --preset windows
cmake --build --preset windows
prefix=build/windows/wineprefix
cmake/wine/wine-server.sh start "$prefix"
trap 'cmake/wine/wine-server.sh stop "$prefix"' EXIT
ctest --preset windows
