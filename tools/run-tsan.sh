#!/usr/bin/env bash
# Builds the tsan preset (ThreadSanitizer) and runs the thread checks: the const operations of
# one object of each class from several threads at once, VELKAN's registry while records come
# and go, and a host that unloads and loads the library while other threads look names up.
# Fails on any report.
# Usage: tools/run-tsan.sh [build folder, default build/tsan]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/tsan}

tools/install-deps.sh linux
cmake --preset tsan -B "$build" >/dev/null
tests=(concurrencyTest velkan_velkanObjectTest unloadLoopTest cThreadTest)
cmake --build "$build" -j "$(nproc)" --target "${tests[@]}"
for test in "${tests[@]}"; do
  TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}" "$build/bin/$test" --gtest_brief=1
done
