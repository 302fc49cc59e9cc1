#!/usr/bin/env python3
"""Median time ratios of each <case>/braxen benchmark to its peers <case>/<peer>.

Run a bench with repetitions and interleaving, e.g.
    textBench --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true \
              --benchmark_format=json > run.json
    bench/medianRatios.py run.json
Repetition k of a case and repetition k of its peer ran in the same round, so their ratio is
taken first and the median of those ratios is reported: a ratio below 1 means braxen is
faster.
"""
import collections
import json
import statistics
import sys


def main(path):
    with open(path) as f:
        run = json.load(f)
    times = collections.defaultdict(dict)  # name -> repetition -> cpu time
    for b in run["benchmarks"]:
        if b.get("run_type") == "iteration":
            times[b["run_name"]][b.get("repetition_index", 0)] = b["cpu_time"]
    cases = collections.OrderedDict()
    for name in times:
        case, _, contender = name.rpartition("/")
        cases.setdefault(case, []).append(contender)
    print(f"{'case':44} {'peer':12} {'braxen':>12} {'peer':>12} {'ratio':>7}")
    for case, contenders in sorted(cases.items()):
        if "braxen" not in contenders:
            continue
        ours = times[f"{case}/braxen"]
        for peer in contenders:
            if peer == "braxen":
                continue
            theirs = times[f"{case}/{peer}"]
            rounds = sorted(set(ours) & set(theirs))
            ratio = statistics.median(ours[r] / theirs[r] for r in rounds)
            print(f"{case:44} {peer:12} {statistics.median(ours.values()):12.1f} "
                  f"{statistics.median(theirs.values()):12.1f} {ratio:7.2f}")
    print(f"(ns, medians over {len(rounds)} rounds)")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "/dev/stdin")
