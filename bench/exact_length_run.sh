#!/usr/bin/env bash
# The exact length against ffprobe's packet count (not a test; never run in
# CI). Builds liroinfo in release mode, makes the corpus of 1,000 MP3 files
# if it is not there yet, and beside it (the corpus has VBR files only with a
# Xing header) a few VBR and ABR files without a VBR header made by lame -t,
# at 44.1, 48, 22.05, 16 and 11.025 kHz, each plain and with ID3v2 and ID3v1
# tags; then prints, per kind of file, the largest difference of the frame
# counts and of TMPEGaudio's duration.
#   bench/exact_length_run.sh [CORPUS_FOLDER]
# Environment: LIROBOX_BENCH_BUILD (default build/bench), LIROINFO (a
# liroinfo to use instead of building one).
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=${1:-build/bench-corpus}
# shellcheck source=bench/common.sh
source bench/common.sh

bench_python
for tool in lame ffmpeg ffprobe; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

liroinfo=${LIROINFO:-}
if [ -z "$liroinfo" ]; then
  bench_build liroinfo
  liroinfo=$build/cli/liroinfo
fi

if [ ! -f "$corpus/list.txt" ]; then
  "$py" bench/make_corpus.py "$corpus"
fi

extra=$corpus/vbr-no-header
if [ ! -f "$extra/list.txt" ]; then
  rm -rf "$extra"
  mkdir -p "$extra"
  : >"$extra/list.txt.tmp"
  i=0
  # name, sampling rate, channels, lame options
  while read -r name rate channels options; do
    wav=$extra/$name.wav
    ffmpeg -loglevel error -y -f lavfi -i \
      "sine=frequency=$((300 + 70 * i)):duration=20:sample_rate=$rate[a];anoisesrc=color=pink:amplitude=0.2:duration=20:sample_rate=$rate:seed=$i[b];[a][b]amix=inputs=2,volume='1+0.8*sin(t)':eval=frame" \
      -ac "$channels" -ar "$rate" "$wav"
    # shellcheck disable=SC2086
    lame --quiet -t $options "$wav" "$extra/$name.mp3"
    cp "$extra/$name.mp3" "$extra/$name-tagged.mp3"
    "$py" - "$extra/$name-tagged.mp3" <<'PY'
import sys
from mutagen.id3 import COMM, ID3, TALB, TIT2, TPE1
tags = ID3()
tags.add(TIT2(encoding=1, text=["Exact length"]))
tags.add(TPE1(encoding=1, text=["Artist"]))
tags.add(TALB(encoding=0, text=["Album"]))
tags.add(COMM(encoding=0, lang="eng", desc="", text=["no VBR header"]))
tags.save(sys.argv[1], v2_version=3, v1=2)
PY
    rm "$wav"
    printf '%s\n%s\n' "$extra/$name.mp3" "$extra/$name-tagged.mp3" >>"$extra/list.txt.tmp"
    i=$((i + 1))
  done <<'ENCODES'
v0 44100 2 -V 0
v2 44100 2 -V 2
v5_48k 48000 2 -V 5
v7_mono_22k 22050 1 -V 7 -m m
abr160 44100 2 --abr 160
v4_16k 16000 2 -V 4
v6_11k 11025 1 -V 6 -m m
abr32_8k 8000 1 --abr 32 -m m
ENCODES
  mv "$extra/list.txt.tmp" "$extra/list.txt"
fi

"$py" bench/exact_length_check.py --liroinfo "$liroinfo" "$corpus/list.txt" "$extra/list.txt"
