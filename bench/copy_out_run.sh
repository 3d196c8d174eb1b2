#!/usr/bin/env bash
# The copy-out benchmark (not a test; never run in CI): the panel's copy of
# an entry's file out to a folder (copy_out_bench: the plugin's copy with its
# progress reports and the source's time kept) against `cp --preserve=timestamps`
# of the same file, on a 200 MB file, interleaved, with a warm page cache;
# each run copies over the target of the run before, as F5 with "overwrite"
# does. Prints the median wall times, the median of the run-by-run ratios
# copy out / cp, and the peak memory (GNU time %M) of each.
#   bench/copy_out_run.sh [RUNS]          default 7 runs of each command
# Environment: LIROBOX_BENCH_BUILD (default build/bench); work files go to
# build/bench-copy-out (about 600 MB).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
# shellcheck source=bench/common.sh
source bench/common.sh
work=build/bench-copy-out

bench_build copy_out_bench
copier="$build/bench/copy_out_bench"
mkdir -p "$work"
source_file="$work/song.mp3"
[ -f "$source_file" ] || head -c $((200 << 20)) /dev/urandom >"$source_file"

now() { date +%s%N; }
stats=$(mktemp)
trap 'rm -f "$stats" "$stats".*' EXIT

for ((i = 0; i <= runs; i++)); do  # run 0 warms up and is not counted
  t0=$(now)
  /usr/bin/time -f %M -o "$stats.mem" "$copier" "$source_file" "$work/out.mp3"
  t1=$(now)
  m1=$(tail -n 1 "$stats.mem")
  /usr/bin/time -f %M -o "$stats.mem" cp --preserve=timestamps "$source_file" "$work/cp.mp3"
  t2=$(now)
  m2=$(tail -n 1 "$stats.mem")
  cmp -s "$source_file" "$work/out.mp3" || { echo "the copy out differs from its source" >&2; exit 1; }
  if ((i > 0)); then echo "$((t1 - t0)) $((t2 - t1)) $m1 $m2" >>"$stats.runs"; fi
done
rm -f "$work/out.mp3" "$work/cp.mp3"

python3 - "$stats.runs" <<'PY'
import statistics, sys
rows = [list(map(int, line.split())) for line in open(sys.argv[1])]
ratios = [a / b for a, b, _, _ in rows]
med = lambda k: statistics.median(r[k] for r in rows)
print(f"{'file':>6} {'copy out ms':>12} {'cp ms':>8} {'ratio':>6} {'min':>5} {'max':>5}"
      f" {'copy out KB':>12} {'cp KB':>8}")
print(f" 200MB {med(0) / 1e6:>12.1f} {med(1) / 1e6:>8.1f} {statistics.median(ratios):>6.2f}"
      f" {min(ratios):>5.2f} {max(ratios):>5.2f} {med(2):>12.0f} {med(3):>8.0f}")
PY
