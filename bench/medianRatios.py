#!/usr/bin/env python3
"""Median time ratios of each <case>/braxen benchmark to its peers <case>/<peer>, from rounds
run side by side.

How the rounds are paired. Google Benchmark's repetitions do not pair: without interleaving
it runs every repetition of one case before the next case starts, and with random
interleaving it shuffles all repetitions of all cases into one sequence, so repetition k of
a case and repetition k of its peer may run minutes apart, under another load. This script
therefore runs the bench itself, once per round, with one repetition and no interleaving: in
a round the benchmarks run in their registration order, and each bench registers a case and
its peers one after the other, so they run seconds apart. The ratio braxen / peer is taken
within each round, and the median of those ratios is reported with their spread (the middle
half and the whole range). Below 1 means braxen is faster.

    bench/medianRatios.py run --rounds 10 --out desc1.json -- \\
        taskset -c 3 build/bench/bin/descriptionBench --benchmark_min_time=0.2
    bench/medianRatios.py report desc1.json desc2.json      # one column per run
    bench/medianRatios.py report --markdown --counters allocs,bytes status1.json

`run` adds --benchmark_format=json and --benchmark_repetitions=1 to the command, stops at the
first round that fails, and writes every round's results to one JSON file (the benchmarks of
all rounds, each with its "round"); `report` also reads the JSON of a single plain run (one
round). Times are CPU times in ns.
"""
import argparse
import collections
import json
import statistics
import subprocess
import sys


def run_rounds(args):
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        sys.exit("medianRatios.py run: no bench command after --")
    command += ["--benchmark_format=json", "--benchmark_repetitions=1",
                "--benchmark_enable_random_interleaving=false"]
    merged = {"context": None, "benchmarks": []}
    for round_index in range(args.rounds):
        done = subprocess.run(command, stdout=subprocess.PIPE, check=False)
        if done.returncode != 0:
            sys.exit(f"medianRatios.py run: round {round_index} failed "
                     f"(exit {done.returncode})")
        result = json.loads(done.stdout)
        if merged["context"] is None:
            merged["context"] = result["context"]
            # The bench's name only: the file carries no path of the machine it ran on.
            executable = merged["context"].get("executable", "")
            merged["context"]["executable"] = executable.rsplit("/", 1)[-1]
        for b in result["benchmarks"]:
            if b.get("error_occurred"):
                sys.exit(f"medianRatios.py run: {b['name']}: {b.get('error_message')}")
            b["round"] = round_index
            merged["benchmarks"].append(b)
        print(f"round {round_index + 1}/{args.rounds} done", file=sys.stderr)
    with open(args.out, "w") as f:
        json.dump(merged, f, indent=1)


def load(path):
    """name -> round -> benchmark entry."""
    with open(path) as f:
        run = json.load(f)
    entries = collections.defaultdict(dict)
    for b in run["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration":
            continue
        round_index = b.get("round")
        if round_index is None:
            if b.get("repetitions", 1) > 1:
                sys.exit(f"{path}: repetitions of one process do not pair in time; "
                         "make the rounds with `medianRatios.py run`")
            round_index = 0
        entries[b.get("run_name", b["name"])][round_index] = b
    return entries


def quartiles(values):
    values = sorted(values)
    if len(values) < 2:
        return values[0], values[0]
    q = statistics.quantiles(values, n=4, method="inclusive")
    return q[0], q[2]


def pairs(entries):
    """(case, peer) for every case that has a braxen side, in name order."""
    cases = collections.OrderedDict()
    for name in entries:
        case, _, contender = name.rpartition("/")
        cases.setdefault(case, []).append(contender)
    for case in sorted(cases):
        if "braxen" in cases[case]:
            for peer in cases[case]:
                if peer != "braxen":
                    yield case, peer


def ratio_figures(entries, case, peer):
    ours = entries[f"{case}/braxen"]
    theirs = entries[f"{case}/{peer}"]
    rounds = sorted(set(ours) & set(theirs))
    ratios = [ours[r]["cpu_time"] / theirs[r]["cpu_time"] for r in rounds]
    low, high = quartiles(ratios)
    return {
        "braxen": statistics.median(ours[r]["cpu_time"] for r in rounds),
        "peer": statistics.median(theirs[r]["cpu_time"] for r in rounds),
        "ratio": statistics.median(ratios), "q1": low, "q3": high,
        "min": min(ratios), "max": max(ratios), "rounds": len(rounds),
    }


def report(args):
    runs = [load(path) for path in args.files]
    counters = [c for c in (args.counters or "").split(",") if c]
    keys = []
    for entries in runs:
        for key in pairs(entries):
            if key not in keys:
                keys.append(key)
    if args.markdown:
        head = "| case | peer | " + " | ".join(
            f"run {i + 1}: braxen ns, peer ns, ratio (middle half; range)"
            for i in range(len(runs))) + " |"
        print(head)
        print("|" + "---|" * (2 + len(runs)))
    for case, peer in keys:
        cells = []
        for entries in runs:
            if f"{case}/braxen" not in entries or f"{case}/{peer}" not in entries:
                cells.append("-")
                continue
            f = ratio_figures(entries, case, peer)
            cells.append(f"{f['braxen']:.1f} / {f['peer']:.1f} = {f['ratio']:.3f} "
                         f"({f['q1']:.3f}-{f['q3']:.3f}; {f['min']:.3f}-{f['max']:.3f})")
        if args.markdown:
            print(f"| {case} | {peer} | " + " | ".join(cells) + " |")
        else:
            print(f"{case:40} {peer:14} " + "  |  ".join(cells))
    if counters:
        print()
        if args.markdown:
            print("| benchmark | " + " | ".join(counters) + " |")
            print("|" + "---|" * (1 + len(counters)))
        for name in sorted(runs[0]):
            values = []
            for counter in counters:
                seen = [b[counter] for b in runs[0][name].values() if counter in b]
                values.append(f"{statistics.median(seen):.1f}" if seen else "-")
            if args.markdown:
                print(f"| {name} | " + " | ".join(values) + " |")
            else:
                print(f"{name:44} " + " ".join(f"{counter}={value}"
                                               for counter, value in zip(counters, values)))
    rounds = sorted({len(next(iter(e.values()))) for e in runs if e})
    print(f"\n(CPU ns, medians over {'/'.join(map(str, rounds))} rounds; ratio braxen / peer "
          "per round, median, (middle half; range))")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = parser.add_subparsers(dest="what", required=True)
    runner = sub.add_parser("run", help="run a bench in rounds and keep every round")
    runner.add_argument("--rounds", type=int, default=10)
    runner.add_argument("--out", required=True)
    runner.add_argument("command", nargs=argparse.REMAINDER)
    reporter = sub.add_parser("report", help="median ratios of one or more runs")
    reporter.add_argument("--markdown", action="store_true")
    reporter.add_argument("--counters", help="comma-separated counters to list per benchmark")
    reporter.add_argument("files", nargs="+")
    args = parser.parse_args()
    if args.what == "run":
        run_rounds(args)
    else:
        report(args)


if __name__ == "__main__":
    main()
