#!/usr/bin/env bash
# Runs every test executable of a build under valgrind memcheck, in parallel; fails on any
# memory error or leak. Usage: tools/run-valgrind.sh [build folder, default build/default]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
command -v valgrind >/dev/null || tools/install-deps.sh all

# Exhaustive text comparisons (millions of values, no allocation of interest) run natively in
# the other builds; under valgrind they would take most of the time.
export BRAXEN_VALGRIND_FILTER=${BRAXEN_VALGRIND_FILTER:--FormatDoubleTest.RandomBitPatternsMatchTheRuntime:IntegerFormattingTest.EveryValueUpToAHundredAndOneMillionInDecimal}

check() {
  local test=$1 log="$1.valgrind.log"
  # Fair scheduling: a thread that waits for others with sched_yield (the class registry waits
  # so for its lookups) can otherwise be handed the lock back at once, for minutes on end.
  if valgrind --quiet --fair-sched=yes --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect \
      --errors-for-leak-kinds=definite,indirect "$test" --gtest_brief=1 --gtest_filter="$BRAXEN_VALGRIND_FILTER" >"$log" 2>&1; then
    echo "valgrind: clean $(basename "$test")"
  else
    echo "valgrind: FAILED $(basename "$test"), see $log"
    tail -n 40 "$log"
    return 1
  fi
}
export -f check

tests=$(find "$build/bin" -maxdepth 1 -type f -perm -u+x -name '*Test' | sort)
[ -n "$tests" ] || { echo "valgrind: no test executables in $build/bin"; exit 1; }
echo "$tests" | xargs -P "$(nproc)" -I{} bash -c 'check "$@"' _ {}
echo "valgrind: $(echo "$tests" | wc -l) test executables clean"
