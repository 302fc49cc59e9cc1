#!/usr/bin/env bash
# Checks that the C++ files are formatted, then builds and runs every test: the Linux build,
# the same with the plain twin of every fast path (portable), and the sanitizer build, two
# builds in other folders that must give identical binaries, valgrind memcheck over the Linux
# tests, the thread check under ThreadSanitizer, the installed-package consumer, the guide's
# program, the API reference (no header without its comments), a bounded run of every fuzz
# target (side by side), then the Windows x64 cross-build under wine.
# BRAXEN_FUZZ_SECONDS sets the fuzzing time per target (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh all
tools/check-format.sh
for preset in default portable sanitize; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
tools/check-reproducible.sh
tools/check-reproducible.sh --windows
tools/run-valgrind.sh build/default
tools/run-tsan.sh
tools/run-consumer-test.sh
tools/check-guide.sh
tools/run-doxygen.sh
tools/run-fuzz.sh "${BRAXEN_FUZZ_SECONDS:-60}"

cmake --preset windows
cmake --build --preset windows
prefix=build/windows/wineprefix
cmake/wine/wine-server.sh start "$prefix"
trap 'cmake/wine/wine-server.sh stop "$prefix"' EXIT
ctest --preset windows
