#!/usr/bin/env bash
# The editable-columns benchmark (not a test; never run in CI): three tag
# fields (Title, Album, Year) set on 1,000 MP3 files as the file manager's
# "Change attributes" sets them through the column engine (set_bench columns:
# three calls per file, one write per file) against the library's own way,
# one load and save per file (set_bench library), interleaved, with a warm
# page cache. Every run writes every file (new values each run). Prints the
# median wall times, the median of the run-by-run ratios columns / library,
# and the peak memory (GNU time %M) of each.
#   bench/set_run.sh [RUNS]          default 7 runs of each command
# Environment: LIROBOX_BENCH_BUILD (default build/bench); the files go to
# build/bench-set (two copies of 1,000 files of about 60 KB).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
# shellcheck source=bench/common.sh
source bench/common.sh
work=build/bench-set

bench_build set_bench
setter="$build/bench/set_bench"
rm -rf "$work"
mkdir -p "$work/columns" "$work/library"
# 1,000 files: an ID3v2.3 tag (title, artist, album, a comment with an iTunes
# description, a 2 KB picture, padding), then CBR frames of silence.
python3 - "$work" <<'PY'
import struct, sys
def frame(fid, body):
    return fid.encode() + struct.pack(">I", len(body)) + b"\0\0" + body
def text(s):
    return b"\0" + s.encode("latin-1")
for i in range(1000):
    frames = (frame("TIT2", text(f"Title {i}")) + frame("TPE1", text("Artist")) +
              frame("TALB", text("Album")) + frame("COMM", b"\0eng" + b"iTunNORM\0" + b" 0000" * 10) +
              frame("APIC", b"\0image/jpeg\0\x03\0" + bytes(2048)))
    body = frames + bytes(1024)
    size = len(body)
    syncsafe = bytes([(size >> 21) & 0x7F, (size >> 14) & 0x7F, (size >> 7) & 0x7F, size & 0x7F])
    audio = (b"\xff\xfb\x90\x64" + bytes(413)) * 140
    data = b"ID3\x03\x00\x00" + syncsafe + body + audio
    for sub in ("columns", "library"):
        open(f"{sys.argv[1]}/{sub}/{i:04d}.mp3", "wb").write(data)
PY

now() { date +%s%N; }
stats=$(mktemp)
trap 'rm -f "$stats" "$stats".*' EXIT
for ((i = 0; i <= runs; i++)); do  # run 0 warms up and is not counted
  t0=$(now)
  /usr/bin/time -f %M -o "$stats.mem" "$setter" columns "$work/columns"
  t1=$(now)
  m1=$(tail -n 1 "$stats.mem")
  /usr/bin/time -f %M -o "$stats.mem" "$setter" library "$work/library"
  t2=$(now)
  m2=$(tail -n 1 "$stats.mem")
  if ((i > 0)); then echo "$((t1 - t0)) $((t2 - t1)) $m1 $m2" >>"$stats.runs"; fi
done

python3 - "$stats.runs" <<'PY'
import statistics, sys
rows = [list(map(int, line.split())) for line in open(sys.argv[1])]
ratios = [a / b for a, b, _, _ in rows]
med = lambda k: statistics.median(r[k] for r in rows)
print(f"{'files':>6} {'columns ms':>11} {'library ms':>11} {'ratio':>6} {'min':>5} {'max':>5}"
      f" {'columns KB':>11} {'library KB':>11}")
print(f"{1000:>6} {med(0) / 1e6:>11.1f} {med(1) / 1e6:>11.1f} {statistics.median(ratios):>6.2f}"
      f" {min(ratios):>5.2f} {max(ratios):>5.2f} {med(2):>11.0f} {med(3):>11.0f}")
PY
