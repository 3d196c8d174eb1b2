#!/usr/bin/env bash
# The rewrite benchmark (not a test; never run in CI): one ID3v2 save that
# rewrites the file (rewrite_bench: copy into "FILE~", flush, replace) against
# its floor, `cp FILE COPY && sync COPY` (the same bytes copied and flushed to
# disk), on 10 MB and 100 MB MP3 files, interleaved, with a warm page cache.
# Prints the median wall times, the median of the run-by-run ratios
# rewrite / (cp + sync), and the peak memory (GNU time %M) of each.
#   bench/rewrite_run.sh [RUNS]          default 7 runs of each command
# Environment: LIROBOX_BENCH_BUILD (default build/bench); work files go to
# build/bench-rewrite (about 330 MB).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
# shellcheck source=bench/common.sh
source bench/common.sh
work=build/bench-rewrite

bench_build rewrite_bench
saver="$build/bench/rewrite_bench"
mkdir -p "$work"

# 30 s of a 440 Hz tone, lame CBR 320 kbit/s without a VBR header or tags.
if [ ! -f "$work/tone.mp3" ]; then
  ffmpeg -loglevel error -f lavfi -i sine=frequency=440:duration=30 -ac 2 -ar 44100 -f wav - |
    lame --quiet -b 320 -t - "$work/tone.mp3"
fi

# FILE of SIZE_MB megabytes: a 64-byte ID3v2.3 tag (a title, then padding),
# then the tone's frames repeated.
make_file() {  # size_mb, file
  python3 - "$1" "$2" "$work/tone.mp3" <<'PY'
import struct, sys
size = int(sys.argv[1]) << 20
audio = open(sys.argv[3], "rb").read()
title = b"\x00Rewrite benchmark"
frame = b"TIT2" + struct.pack(">I", len(title)) + b"\x00\x00" + title
body = 54
tag = b"ID3\x03\x00\x00" + bytes([0, 0, 0, body]) + frame.ljust(body, b"\x00")
with open(sys.argv[2], "wb") as f:
    f.write(tag)
    written = len(tag)
    while written < size:
        piece = audio[: size - written]
        f.write(piece)
        written += len(piece)
PY
}

now() { date +%s%N; }
stats=$(mktemp)
trap 'rm -f "$stats" "$stats".*' EXIT

for mb in 10 100; do
  file="$work/song$mb.mp3"
  copy="$work/copy$mb.mp3"
  make_file "$mb" "$file"
  # The first save turns the small tag into the long one; later saves keep it.
  "$saver" "$file"
  : >"$stats.$mb"
  for ((i = 0; i <= runs; i++)); do  # run 0 warms up and is not counted
    t0=$(now)
    /usr/bin/time -f %M -o "$stats.mem" "$saver" "$file"
    t1=$(now)
    m1=$(tail -n 1 "$stats.mem")
    /usr/bin/time -f %M -o "$stats.mem" sh -c 'cp "$1" "$2" && exec sync "$2"' sh "$file" "$copy"
    t2=$(now)
    m2=$(tail -n 1 "$stats.mem")
    if ((i > 0)); then echo "$((t1 - t0)) $((t2 - t1)) $m1 $m2" >>"$stats.$mb"; fi
  done
  rm -f "$copy"
done

python3 - "$stats" <<'PY'
import statistics, sys
base = sys.argv[1]
print(f"{'file':>6} {'rewrite ms':>11} {'cp+sync ms':>11} {'ratio':>6} {'min':>5} {'max':>5}"
      f" {'rewrite KB':>11} {'cp+sync KB':>11}")
for mb in (10, 100):
    rows = [list(map(int, line.split())) for line in open(f"{base}.{mb}")]
    ratios = [a / b for a, b, _, _ in rows]
    med = lambda k: statistics.median(r[k] for r in rows)
    print(f"{mb:>4}MB {med(0) / 1e6:>11.1f} {med(1) / 1e6:>11.1f} {statistics.median(ratios):>6.2f}"
          f" {min(ratios):>5.2f} {max(ratios):>5.2f} {med(2):>11.0f} {med(3):>11.0f}")
PY
