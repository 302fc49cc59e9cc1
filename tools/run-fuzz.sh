#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, address and undefined-behaviour sanitizers) and
# runs every fuzz target for the same bounded time, starting from the seeds in fuzz/corpus,
# side by side: as many at once as there are cores, and no more than the memory holds at
# each target's RSS limit. Fails when a target finds a crash, a leak, a sanitizer report or a
# failed check; the input is kept in <build>/fuzz-findings/<target>/, the target's output in
# <build>/fuzz-findings/<target>.log.
# Usage: tools/run-fuzz.sh [seconds per target, default 60] [build folder, default build/fuzz]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${2:-build/fuzz}
jobs=$(nproc)

tools/install-deps.sh fuzz
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j "$jobs"

# The runs grow a working corpus of their own, so the seeds under fuzz/corpus stay as written.
work="$build/fuzz-corpus"
findings="$build/fuzz-findings"
mkdir -p "$work" "$findings"
mapfile -t targets < <(sed '/^$/d' "$build/fuzzers.txt")

# Each run is single-threaded; libFuzzer stops one at 2 GiB.
rss_limit_mb=2048
available_mb=$(awk '/^MemAvailable:/ {print int($2 / 1024)}' /proc/meminfo)
side_by_side=$((available_mb / rss_limit_mb))
((side_by_side < jobs)) || side_by_side=$jobs
((side_by_side > 0)) || side_by_side=1

# fuzz <target>: one bounded run; its outcome goes to <findings>/<target>.result.
fuzz() {
  local target=$1 seeds="fuzz/corpus/$1" log="$findings/$1.log" result=ok
  mkdir -p "$work/$target" "$findings/$target"
  [ -d "$seeds" ] || seeds=""
  "$build/bin/$target" -max_total_time="$seconds" -rss_limit_mb="$rss_limit_mb" \
    -malloc_limit_mb=256 -timeout=10 -max_len=65536 -print_final_stats=1 \
    -dict=fuzz/corpus/braxen.dict -artifact_prefix="$findings/$target/" \
    "$work/$target" $seeds >"$log" 2>&1 || result=FAILED
  echo "$result" >"$findings/$target.result"
  echo "   $target: $result"
}

echo "== ${#targets[@]} fuzz targets, ${seconds}s each, up to $side_by_side side by side"
for target in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= side_by_side)); do
    wait -n || true
  done
  rm -f "$findings/$target.result"
  fuzz "$target" &
done
wait

failed=()
summary=()
for target in "${targets[@]}"; do
  log="$findings/$target.log"
  result=$(cat "$findings/$target.result" 2>/dev/null || echo FAILED)
  if [ "$result" != ok ]; then
    failed+=("$target")
    echo "-- $target:" >&2
    grep -E "ERROR|fuzz check failed|runtime error|Test unit written" "$log" | head -5 >&2 || true
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)
  peak=$(sed -n 's/^KEEL peak: largest \([0-9]*\) bytes.*budget \([0-9]*%\).*/KEEL peak \1 B, \2 of budget/p' "$log" | tail -1)
  summary+=("$(printf '%-60s %-7s %10s execs  %-18s %s' "$target" "$result" "${runs:-?}" "$coverage" "$peak")")
done

printf '%s\n' "${summary[@]}"
if ((${#failed[@]})); then
  echo "fuzz targets with findings: ${failed[*]} (inputs under $findings)" >&2
  exit 1
fi
