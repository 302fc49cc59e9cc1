#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what clang-format 14 makes of it with the
# project's .clang-format, naming each such file. Format one with `clang-format -i <file>`.
# The fuzz corpus holds inputs, not sources, and is left out.
set -euo pipefail
cd "$(dirname "$0")/.."

format=clang-format-14
command -v "$format" >/dev/null || format=clang-format
if ! "$format" --version | grep -q "version 14\."; then
  echo "check-format: clang-format 14 is needed (tools/install-deps.sh installs it)" >&2
  exit 2
fi

# A file deleted in the working tree but not yet in the index is not checked.
files=()
while IFS= read -r file; do
  if [ -f "$file" ]; then
    files+=("$file")
  fi
done < <(git ls-files -- '*.cpp' '*.h' ':!:fuzz/corpus/**')
if ! report=$("$format" --dry-run -Werror "${files[@]}" 2>&1); then
  names=$(grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u || true)
  if [ -n "$names" ]; then
    echo "not formatted with the project's .clang-format (clang-format -i <file>):" >&2
    sed 's/^/  /' <<<"$names" >&2
  else
    echo "$report" >&2
  fi
  exit 1
fi
echo "check-format: ${#files[@]} C++ files formatted"
