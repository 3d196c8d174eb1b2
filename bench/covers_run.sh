#!/usr/bin/env bash
# Listing 10,000 entries with covers against the same entries without (not a
# test; never run in CI). Builds listing_bench and liroinfo in release mode
# in build/bench, makes the two corpora if they are not there yet
# (bench/covers_corpus.py: the same files, but for a 200 KB to 1 MB front
# cover, and three pictures in every fifth file), then, alternating between
# the corpora, with a warm page cache:
#   listing_bench LIST RUNS 1   the panel's listing: the first play-time
#                               listing (every entry's analysis, tags
#                               included, as the columns read them) without
#                               workers and with one, and the listing again
#                               from a warm analysis cache
#   liroinfo --json --jobs 1    every tag and the pictures' list of each file
# It prints the medians of each side and the ratios with / without (the
# median of the round-by-round ratios as well). Target: at most 1.05.
#   bench/covers_run.sh [CORPUS_FOLDER] [ROUNDS] [RUNS]
# Environment: LIROBOX_BENCH_BUILD (default build/bench).
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=${1:-build/covers-corpus}
rounds=${2:-5}
runs=${3:-3}
# shellcheck source=bench/common.sh
source bench/common.sh

bench_python

bench_build listing_bench liroinfo

if [ ! -f "$corpus/with/list.txt" ] || [ ! -f "$corpus/without/list.txt" ]; then
  "$py" bench/covers_corpus.py "$corpus"
fi

"$py" - "$rounds" "$runs" "$build/bench/listing_bench" "$build/cli/liroinfo" \
  "$(cd "$corpus" && pwd)" <<'PY'
import re, statistics, subprocess, sys, time
rounds, runs, bench, liroinfo, corpus = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5]
sides = ("without", "with")
lists = {s: f"{corpus}/{s}/list.txt" for s in sides}
rows = {
    "cold, no workers": r"mode 2, no workers\s+median\s+([\d.]+) ms",
    "cold, 1 worker": r"mode 2, 1 workers\s+median\s+([\d.]+) ms",
    "again, warm cache": r"mode 2 \(play times, warm\)\s+median\s+([\d.]+) ms",
    "cold, no workers, CPU": r"CPU time \(all threads\), median: ([\d.]+) ms without workers",
}
figures = {s: {r: [] for r in list(rows) + ["liroinfo --json"]} for s in sides}


def listing(side):
    out = subprocess.run([bench, lists[side], runs, "1"], check=True, capture_output=True,
                         text=True).stdout
    for row, pattern in rows.items():
        figures[side][row].append(float(re.search(pattern, out).group(1)))


def json(side):
    command = [liroinfo, "--json", "--jobs", "1", "@" + lists[side]]
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    figures[side]["liroinfo --json"].append((time.perf_counter() - start) * 1000)


for side in sides:  # a warm-up each: the page cache holds both corpora
    subprocess.run([liroinfo, "--length", "--jobs", "1", "@" + lists[side]],
                   stdout=subprocess.DEVNULL, check=True)
for r in range(rounds):
    for side in (sides if r % 2 == 0 else reversed(sides)):
        listing(side)
        json(side)
    print(f"round {r + 1}/{rounds} done", file=sys.stderr)

print(f"10,000 entries a corpus, {rounds} rounds, listing_bench with {runs} runs a round")
print(f"{'':22s} {'without (ms)':>14s} {'with (ms)':>12s} {'ratio':>7s}  run ratios (min-median-max)")
for row in figures["without"]:
    a, b = figures["without"][row], figures["with"][row]
    ratios = sorted(y / x for x, y in zip(a, b))
    print(f"{row:22s} {statistics.median(a):14.1f} {statistics.median(b):12.1f} "
          f"{statistics.median(b) / statistics.median(a):7.3f}  "
          f"{ratios[0]:.3f}-{statistics.median(ratios):.3f}-{ratios[-1]:.3f}")
print("target: with / without <= 1.05")
PY
