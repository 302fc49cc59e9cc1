#!/usr/bin/python3
"""braxen-inspect on logs of 10^4, 10^5 and 10^6 statuses beside statusLogLoop, the loop a
consumer writes over the library to read and format the same file, in one run: wall time and
peak resident memory of each (wall clock, and /usr/bin/time's maximum resident set; output to /dev/null), and the
time from start to the first line of output (output through a pipe). The logs are the example's
stream (roundtrip_writer) repeated. Run it from the source tree after building the bench
preset:

    /usr/bin/python3 bench/inspectorBench.py [BUILD_DIR] [--sizes 10000,100000,1000000]

It prints a Markdown table; every figure is the median of three runs."""

import os
import subprocess
import sys
import tempfile
import time

build = "build/bench"
sizes = [10_000, 100_000, 1_000_000]
arguments = sys.argv[1:]
while arguments:
    argument = arguments.pop(0)
    if argument == "--sizes":
        sizes = [int(size) for size in arguments.pop(0).split(",")]
    else:
        build = argument
binaries = os.path.join(build, "bin")
catalog = os.path.join("examples", "roundtrip", "catalog.json")


def run_measured(command):
    """Wall seconds and peak RSS in MiB of one run, its output thrown away, as /usr/bin/time
    sees them (a child of a small process, so that no parent's pages count)."""
    with open(os.devnull, "wb") as sink:
        start = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=sink,
                              stderr=subprocess.PIPE, text=True)
        seconds = time.perf_counter() - start
    if done.returncode not in (0, 3):
        sys.exit(f"{command} failed: {done.stderr}")
    return seconds, int(done.stderr.strip().splitlines()[-1]) / 1024


def first_line(command):
    """Seconds from start to the first line of output."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    child.stdout.readline()
    seconds = time.perf_counter() - start
    child.kill()
    child.wait()
    child.stdout.close()
    return seconds


def median(values):
    return sorted(values)[len(values) // 2]


with tempfile.TemporaryDirectory() as folder:
    one = os.path.join(folder, "example.bin")
    subprocess.run([os.path.join(binaries, "roundtrip_writer"), "--out", one], check=True,
                   stdout=subprocess.DEVNULL)
    with open(one, "rb") as file:
        example = file.read()  # four statuses
    inspect = os.path.join(binaries, "braxen-inspect")
    loop = os.path.join(binaries, "statusLogLoop")
    print("| statuses | file | run | time s | peak RSS MiB | vs loop | first line ms |")
    print("|---|---|---|---|---|---|---|")
    for size in sizes:
        path = os.path.join(folder, f"log{size}.bin")
        with open(path, "wb") as file:
            file.write(example * (size // 4))
        megabytes = os.path.getsize(path) / 1e6
        runs = [
            ("loop (peer)", [loop, path, catalog]),
            ("--messages --catalog", [inspect, "--messages", "--catalog", catalog, path]),
            ("--jsonl", [inspect, "--jsonl", path]),
            ("tree", [inspect, path]),
        ]
        peer = None
        for name, command in runs:
            measured = [run_measured(command) for _ in range(3)]
            seconds = median([m[0] for m in measured])
            rss = median([m[1] for m in measured])
            first = median([first_line(command) for _ in range(3)]) * 1000
            if peer is None:
                peer = seconds
            print(f"| {size} | {megabytes:.1f} MB | {name} | {seconds:.3f} | {rss:.1f} | "
                  f"{seconds / peer:.2f} | {first:.1f} |")
        os.remove(path)
