#!/usr/bin/env bash
# The main job: makes a few MP3 files with lame, then shows what liroinfo
# reads from them (tags, MPEG properties, play times).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh
cmake -S . -B build/native -G Ninja -Wno-dev >/dev/null
cmake --build build/native -j "$(nproc)" --target liroinfo >/dev/null

work="$root/build/demo"
rm -rf "$work"; mkdir -p "$work"
echo "== making MP3 files in $work"
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=7" -ac 2 -ar 44100 -f wav "$work/tone.wav"
lame --quiet -b 128 --tt "Concert A" --ta "Lirobox" --tl "Demo Tones" --ty 2026 --tn 1 --tg Ambient --add-id3v2 "$work/tone.wav" "$work/01 Concert A.mp3"
lame --quiet -V 2 --tt "Variable" --ta "Lirobox" --id3v2-only "$work/tone.wav" "$work/02 Variable.mp3"
lame --quiet -b 64 -m m --resample 22.05 --tt "Mono low rate" --id3v1-only "$work/tone.wav" "$work/03 Mono.mp3"
printf '#EXTM3U\n' > "$work/list.m3u"
for f in "$work"/*.mp3; do echo "$f" >> "$work/list.m3u"; done

echo
echo "== liroinfo (report)"
build/native/cli/liroinfo "$work/01 Concert A.mp3" "$work/02 Variable.mp3" "$work/03 Mono.mp3"
echo
echo "== liroinfo --length @list.m3u (play time in whole seconds, as the panel shows it)"
build/native/cli/liroinfo --length "@$work/list.m3u"
echo
echo "== liroinfo --json (first file)"
build/native/cli/liroinfo --json "$work/01 Concert A.mp3"
