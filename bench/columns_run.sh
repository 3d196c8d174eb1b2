#!/usr/bin/env bash
# Every column of 1,000 files against liroinfo --length over the same files
# (not a test; never run in CI). Builds columns_bench and liroinfo in release
# mode, makes the corpus of 1,000 MP3 files if it is not there yet, and runs,
# interleaved with a warm page cache:
#   columns_bench fast  every field but Exact length (foreground gets)
#   columns_bench all   the same, then Exact length in the background
#   liroinfo --length --jobs 1 @list.txt
#   liroinfo --json --exact --jobs 1 @list.txt (every field and the walk)
# It prints the analyses, opens and frame walks of each columns_bench mode,
# the median wall times and the median of the run-by-run ratios
# fast / --length and all / --json --exact.
#   bench/columns_run.sh [CORPUS_FOLDER] [RUNS]
# Environment: LIROBOX_BENCH_BUILD (default build/bench).
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=${1:-build/bench-corpus}
runs=${2:-7}
# shellcheck source=bench/common.sh
source bench/common.sh

bench_python

bench_build liroinfo columns_bench
if [ ! -f "$corpus/list.txt" ]; then
  "$py" bench/make_corpus.py "$corpus"
fi
list=$corpus/list.txt
bench=$build/bench/columns_bench
liroinfo=$build/cli/liroinfo

for mode in fast all; do
  echo "columns_bench $mode: $("$bench" "$mode" "$list")"
done

"$py" - "$runs" "$bench" "$liroinfo" "$list" <<'PY'
import statistics, subprocess, sys, time
runs, bench, liroinfo, lst = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
commands = {
    "fast": [bench, "fast", lst],
    "all": [bench, "all", lst],
    "length": [liroinfo, "--length", "--jobs", "1", "@" + lst],
    "exact": [liroinfo, "--json", "--exact", "--jobs", "1", "@" + lst],
}
times = {k: [] for k in commands}
for k, c in commands.items():  # one warm-up each
    subprocess.run(c, stdout=subprocess.DEVNULL, check=True)
for _ in range(runs):
    for k, c in commands.items():
        t = time.perf_counter()
        subprocess.run(c, stdout=subprocess.DEVNULL, check=True)
        times[k].append(time.perf_counter() - t)
for k in commands:
    print(f"{k:7s} median {statistics.median(times[k]) * 1000:8.1f} ms  "
          f"(min {min(times[k]) * 1000:.1f}, max {max(times[k]) * 1000:.1f})")
for a, b in (("fast", "length"), ("all", "exact")):
    ratios = [x / y for x, y in zip(times[a], times[b])]
    print(f"{a} / {b}: median ratio {statistics.median(ratios):.2f} "
          f"(min {min(ratios):.2f}, max {max(ratios):.2f}) over {runs} pairs")
PY
