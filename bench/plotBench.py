#!/usr/bin/env python3
"""Draws the description bench's cost per value against n, braxen beside its peers.

    bench/plotBench.py desc1.json [desc2.json ...] --out docs/performance.png

Reads the JSON of descriptionBench, as bench/medianRatios.py run writes it (every round) or
as Google Benchmark writes it, takes the cases named <family>_n<N>/<contender> of the
families setters, stream and clone, and plots for each contender the median over all rounds
of all files of the CPU time per value, against n, on logarithmic axes.
"""
import argparse
import collections
import json
import re
import statistics

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.ticker import FormatStrFormatter, NullFormatter  # noqa: E402

FAMILIES = [
    ("setters", "Scalar setters (warm heap)"),
    ("stream", "Write and read back (mixed values)"),
    ("clone", "Clone (mixed values)"),
]
CASE = re.compile(r"^(?P<family>[a-z]+)_n(?P<n>\d+)/(?P<contender>\w+)$")
STYLE = {"braxen": dict(color="tab:red", linewidth=2.4, marker="o")}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("files", nargs="+")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    # family -> contender -> n -> times per value
    series = collections.defaultdict(lambda: collections.defaultdict(
        lambda: collections.defaultdict(list)))
    for path in args.files:
        with open(path) as f:
            run = json.load(f)
        for b in run["benchmarks"]:
            if b.get("run_type", "iteration") != "iteration":
                continue
            match = CASE.match(b.get("run_name", b["name"]))
            if match is None:
                continue
            n = int(match["n"])
            series[match["family"]][match["contender"]][n].append(b["cpu_time"] / n)

    figure, axes = plt.subplots(1, len(FAMILIES), figsize=(15, 4.8), constrained_layout=True)
    for axis, (family, title) in zip(axes, FAMILIES):
        for contender in sorted(series[family], key=lambda c: (c != "braxen", c)):
            points = sorted(series[family][contender].items())
            axis.plot([n for n, _ in points], [statistics.median(t) for _, t in points],
                      label=contender, **STYLE.get(contender, dict(marker=".", linewidth=1.2)))
        axis.set_xscale("log")
        axis.set_yscale("log")
        axis.set_title(title)
        axis.set_xlabel("values in the description (n)")
        axis.set_ylabel("ns per value (median CPU time)")
        axis.yaxis.set_major_formatter(FormatStrFormatter("%g"))
        low, high = axis.get_ylim()
        if high / low < 20:  # a short axis is read off its minor ticks too
            axis.yaxis.set_minor_formatter(FormatStrFormatter("%g"))
            axis.tick_params(axis="y", which="minor", labelsize="x-small")
        else:
            axis.yaxis.set_minor_formatter(NullFormatter())
        axis.grid(True, which="both", alpha=0.3)
        axis.legend(fontsize="small")
    figure.suptitle("descriptionBench through libbraxenu.so, one core; lower is faster")
    figure.savefig(args.out, dpi=110)


if __name__ == "__main__":
    main()
