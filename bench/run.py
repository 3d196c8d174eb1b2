#!/usr/bin/env python3
"""Times whole commands over the benchmark corpus, interleaved (A B C D, A B C
D, ...) after a warm-up run of each, so the page cache is warm and a drift
of the machine's speed touches every command alike. Prints the median wall
time and peak memory of each command and the ratios.

    run.py --liroinfo BIN --floor BIN [--taglib BIN] --corpus FOLDER [--runs N]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


TIME = "/usr/bin/time"  # GNU time: the peak memory of the command alone


def run_once(argv, scratch):
    """Wall seconds and peak resident memory (KB, None when unknown) of one run.

    The peak comes from GNU time when it is there: a child forked by this
    Python would count the interpreter's own memory as its peak."""
    wrapped = [TIME, "-f", "%M", "-o", scratch] + argv if os.path.exists(TIME) else argv
    start = time.perf_counter()
    p = subprocess.Popen(wrapped, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, _ = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code not in (0, 1):
        sys.exit(f"{argv[0]} exited with {code}")
    peak = None
    if wrapped is not argv:
        with open(scratch) as f:
            peak = int(f.read().split()[-1])
    return wall, peak


def measure(commands, runs, scratch):
    walls = {name: [] for name in commands}
    peaks = {name: [] for name in commands}
    for argv in commands.values():
        run_once(argv, scratch)  # warm-up: fills the page cache
    for _ in range(runs):
        for name, argv in commands.items():
            wall, peak = run_once(argv, scratch)
            walls[name].append(wall)
            peaks[name].append(peak)
    return walls, peaks


def megabytes(peaks):
    if None in peaks:
        return "n/a"
    return f"{statistics.median(peaks) / 1024:.2f}"


def paired_ratio(walls, a, b):
    return statistics.median(x / y for x, y in zip(walls[a], walls[b]))


def lengths(argv):
    out = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    result = {}
    for line in out.decode("utf-8", "replace").splitlines():
        seconds, _, path = line.partition("\t")
        result[path] = int(seconds)
    return result


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--liroinfo", required=True)
    ap.add_argument("--floor", required=True)
    ap.add_argument("--taglib")
    ap.add_argument("--mutagen-python", default=sys.executable)
    ap.add_argument("--corpus", required=True)
    ap.add_argument("--runs", type=int, default=7)
    args = ap.parse_args()

    here = os.path.dirname(os.path.abspath(__file__))
    full = os.path.join(args.corpus, "list.txt")
    small = os.path.join(args.corpus, "list100.txt")
    with open(full, "rb") as f:
        count = sum(1 for line in f if line.strip())

    commands = {
        "liroinfo": [args.liroinfo, "--length", "--jobs", "1", "@" + full],
        "floor": [args.floor, full],
    }
    if args.taglib:
        commands["taglib"] = [args.taglib, full]
    commands["mutagen"] = [args.mutagen_python, os.path.join(here, "mutagen_length.py"), full]
    commands["liroinfo (100 files)"] = [args.liroinfo, "--length", "--jobs", "1", "@" + small]
    commands["liroinfo --json"] = [args.liroinfo, "--json", "--jobs", "1", "@" + full]

    print(f"{count} files, {args.runs} runs of each command after a warm-up, interleaved")
    with tempfile.NamedTemporaryFile() as scratch:
        walls, peaks = measure(commands, args.runs, scratch.name)

    print(f"\n{'command':<22} {'median s':>9} {'min s':>8} {'max s':>8} {'us/file':>8} {'peak MB':>8}")
    for name in commands:
        files = 100 if "100" in name else count
        med = statistics.median(walls[name])
        print(f"{name:<22} {med:9.3f} {min(walls[name]):8.3f} {max(walls[name]):8.3f} "
              f"{med / files * 1e6:8.1f} {megabytes(peaks[name]):>8}")

    print("\nratios (median of the run-by-run ratios):")
    print(f"  liroinfo / floor    {paired_ratio(walls, 'liroinfo', 'floor'):6.2f}   (aim: at most 1.5)")
    if "taglib" in commands:
        print(f"  taglib / liroinfo   {paired_ratio(walls, 'taglib', 'liroinfo'):6.2f}   (aim: at least 3)")
    print(f"  mutagen / liroinfo  {paired_ratio(walls, 'mutagen', 'liroinfo'):6.2f}   (aim: at least 30)")
    print(f"\npeak memory of liroinfo --length: {megabytes(peaks['liroinfo (100 files)'])} MB "
          f"for 100 files, {megabytes(peaks['liroinfo'])} MB for {count}")

    if "taglib" in commands:
        ours = lengths(commands["liroinfo"])
        theirs = lengths(commands["taglib"])
        same = sum(1 for p in ours if theirs.get(p) == ours[p])
        near = sum(1 for p in ours if p in theirs and abs(theirs[p] - ours[p]) == 1)
        print(f"play times agreeing with TagLib: {same} equal, {near} one second apart, "
              f"{len(ours) - same - near} further apart, of {len(ours)}")


if __name__ == "__main__":
    main()
