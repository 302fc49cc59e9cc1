#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, address and undefined-behaviour sanitizers) and
# runs every fuzz target for a bounded time, starting from the seeds in fuzz/corpus. Fails
# when a target finds a crash, a leak, a sanitizer report or a failed check; the input is kept
# in <build>/fuzz-findings/<target>/.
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
mapfile -t targets <"$build/fuzzers.txt"

failed=()
summary=()
for target in "${targets[@]}"; do
  [ -n "$target" ] || continue
  mkdir -p "$work/$target" "$findings/$target"
  seeds="fuzz/corpus/$target"
  [ -d "$seeds" ] || seeds=""
  log="$findings/$target.log"
  echo "== $target: ${seconds}s"
  if "$build/bin/$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -malloc_limit_mb=256 -timeout=10 -max_len=65536 -print_final_stats=1 \
      -dict=fuzz/corpus/braxen.dict -artifact_prefix="$findings/$target/" \
      "$work/$target" $seeds >"$log" 2>&1; then
    result=ok
  else
    result=FAILED
    failed+=("$target")
    grep -E "ERROR|fuzz check failed|runtime error|Test unit written" "$log" | head -5 || true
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
