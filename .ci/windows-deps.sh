#!/usr/bin/env bash
# Installs what the Windows cross-build and its tests need when missing: mingw-w64 with posix
# threads (g++-mingw-w64-x86-64-posix) and wine64, besides the tools every build uses.
# Idempotent and non-interactive; the package list lives in tools/install-deps.sh.
set -euo pipefail
exec "$(dirname "$0")/../tools/install-deps.sh" windows
