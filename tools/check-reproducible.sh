#!/usr/bin/env bash
# Builds the library and the example writer twice from this tree, in two temporary folders of
# different depths, with one SOURCE_DATE_EPOCH (the given one, else the last commit's time),
# and fails unless the shared libraries, the writer and the stream it writes are
# byte-identical in both. With --windows it does the same with the windows preset for the
# DLLs and the writer's executable (the stream is left to the Linux run).
# Usage: tools/check-reproducible.sh [--windows]
set -euo pipefail
cd "$(dirname "$0")/.."

preset=default
if [ "${1:-}" = --windows ]; then
  preset=windows
fi
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH
jobs=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
builds=("$work/a" "$work/second/build-b")

for build in "${builds[@]}"; do
  echo "== $preset build in a folder of its own (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
  cmake --preset "$preset" -B "$build" -DBRAXEN_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$jobs" --target braxenu roundtrip_writer >/dev/null
  if [ "$preset" = default ]; then
    (cd "$build" && bin/roundtrip_writer --out statuses.bin >writer.log 2>&1) || {
      cat "$build/writer.log" >&2
      exit 1
    }
  fi
done

# The files themselves, not their symbolic links.
mapfile -t files < <(cd "${builds[0]}" &&
  find bin -type f \( -name '*.so*' -o -name '*.dll' -o -name 'roundtrip_writer*' \) | sort)
if [ "$preset" = default ]; then
  files+=(statuses.bin)
fi
different=()
for file in "${files[@]}"; do
  cmp -s "${builds[0]}/$file" "${builds[1]}/$file" || different+=("$file")
done
if ((${#different[@]})); then
  echo "not reproducible: ${different[*]} differ between two builds of one tree" >&2
  exit 1
fi
echo "reproducible: ${files[*]} identical in both builds"
