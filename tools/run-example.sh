#!/usr/bin/env bash
# Builds the library and runs the end-to-end example: one process builds a status with its
# description and writes it to an object stream, a second process reads it back. It installs
# only what that takes (tools/install-deps.sh example) and builds the release preset, which
# has no tests, in build/release.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh example
cmake --preset release >/dev/null
cmake --build --preset release --target roundtrip_writer roundtrip_reader
build/release/bin/roundtrip_writer | build/release/bin/roundtrip_reader
