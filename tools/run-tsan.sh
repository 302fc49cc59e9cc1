#!/usr/bin/env bash
# Builds the tsan preset (ThreadSanitizer) and runs the thread check: the const operations of
# one object of each class from several threads at once. Fails on any report.
# Usage: tools/run-tsan.sh [build folder, default build/tsan]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/tsan}

tools/install-deps.sh linux
cmake --preset tsan -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target concurrencyTest
TSAN_OPTIONS="halt_on_error=1 exitcode=66 ${TSAN_OPTIONS:-}" "$build/bin/concurrencyTest"
