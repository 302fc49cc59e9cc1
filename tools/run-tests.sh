#!/usr/bin/env bash
# Builds and runs every test: the default Linux build, then the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh linux
for preset in default sanitize; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
