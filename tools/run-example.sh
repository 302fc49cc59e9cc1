#!/usr/bin/env bash
# Builds the library and runs the end-to-end example: one process builds a status with its
# description and writes it to an object stream, a second process reads it back.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh linux
cmake --preset default >/dev/null
cmake --build --preset default --target roundtrip_writer roundtrip_reader
build/default/bin/roundtrip_writer | build/default/bin/roundtrip_reader
