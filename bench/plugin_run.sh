#!/usr/bin/env bash
# The plugin's benchmarks (not a test; never run in CI), in one command:
#   1. the panel's edits timed natively by edits_bench against a model
#      player: the delete of k entries from n (n = 10,000 and 100,000) in
#      place and by reload, the add of 1,000 files to 10 and to 100,000;
#   2. a listing in display mode 2 (play times) of a 1,000-entry playlist
#      through the stand-in file manager tchost.exe with lirobox.wfx and the
#      stand-in player winamp.exe under Wine and Xvfb, against
#      liroinfo --length on the same files: liroinfo.exe under the same Wine
#      and the native liroinfo. The host calls the plugin's Unicode entry
#      points, as the file manager does; one more listing in mode 2 goes
#      through the ANSI ones (tchost --ansi), for comparison.
# It builds what it needs (native: liroinfo and edits_bench in build/bench;
# Windows: lirobox tchost winamp liroinfo in build/win64 or build/win32),
# makes the corpus if it is missing, and prints medians of several runs and
# ratios.
#   bench/plugin_run.sh [RUNS]          default 7 runs of each command
# Environment: LIROBOX_BENCH_BITS 64 (default) or 32 (the Windows programs
# timed; only where the machine runs 32-bit programs), LIROBOX_BENCH_BUILD
# (default build/bench), LIROBOX_WIN_BUILD (default build/win64 or
# build/win32), LIROBOX_BENCH_CORPUS (default build/bench-corpus),
# LIROBOX_BENCH_WORK (default build/bench-plugin): work files and the private
# Wine prefix of each width.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-7}
bits=${LIROBOX_BENCH_BITS:-64}
build=${LIROBOX_BENCH_BUILD:-build/bench}
winb=${LIROBOX_WIN_BUILD:-build/win$bits}
corpus=${LIROBOX_BENCH_CORPUS:-build/bench-corpus}
work=$(realpath -m "${LIROBOX_BENCH_WORK:-$root/build/bench-plugin}")
case $bits in
  64) toolchain=cmake/mingw-x86_64.cmake plugin=lirobox.wfx64 winearch=win64 loader=/usr/lib/wine/wine64 ;;
  32) toolchain=cmake/mingw-i686.cmake plugin=lirobox.wfx winearch=win32 loader=wine ;;
  *) echo "LIROBOX_BENCH_BITS is 64 or 32, not $bits" >&2; exit 2 ;;
esac
export WINEPREFIX="$work/wineprefix$bits"

# ---------------------------------------------------------------------------
# Inside the X session: the listing benchmark under Wine.
# ---------------------------------------------------------------------------
now() { date +%s%N; }

# Runs a command with its output in a file and prints its wall time in ns.
timed() {  # out, command...
  local out=$1; shift
  local t0 t1
  t0=$(now)
  "$@" </dev/null >"$out" 2>"$out.err"
  t1=$(now)
  echo $((t1 - t0))
}

session() {
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=$winearch
  export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8  # code page 1252, as the tests
  wine() { "$loader" "$@"; }
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "   (making the Wine prefix ${WINEPREFIX#"$root"/}, once)"
    timeout 300 "$loader" wineboot -i >/dev/null 2>&1 || true
    timeout 120 wineserver -w || true
  fi
  wineserver -k >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1
  trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
  # The work folder is drive D:, the corpus drive E:.
  ln -sfn "$work/win" "$WINEPREFIX/dosdevices/d:"
  ln -sfn "$(realpath "$corpus")" "$WINEPREFIX/dosdevices/e:"

  local w="$work/win" logs="$work/logs"
  (cd "$w/Winamp" && wine 'D:\Winamp\winamp.exe' </dev/null >/dev/null 2>&1 &)
  local i=0
  until [ -s "$w/Winamp/journal.txt" ] || [ $i -ge 300 ]; do sleep 0.2; i=$((i + 1)); done
  [ -s "$w/Winamp/journal.txt" ] || { echo "the stand-in player did not start" >&2; exit 1; }

  list2() { wine 'D:\Mode2\tchost.exe' "D:\\Mode2\\plugins\\wfx\\lirobox\\$plugin" list; }
  list2_ansi() { wine 'D:\Mode2\tchost.exe' --ansi "D:\\Mode2\\plugins\\wfx\\lirobox\\$plugin" list; }
  list1() { wine 'D:\Mode1\tchost.exe' "D:\\Mode1\\plugins\\wfx\\lirobox\\$plugin" list; }
  list0() { wine 'D:\Mode0\tchost.exe' "D:\\Mode0\\plugins\\wfx\\lirobox\\$plugin" list; }
  info_wine() { wine 'D:\liroinfo.exe' --length --jobs 1 '@D:\list.m3u'; }
  info_wine_empty() { wine 'D:\liroinfo.exe' --length --jobs 1 '@D:\empty.m3u'; }
  info_native() { "$root/$build/cli/liroinfo" --length --jobs 1 "@$corpus/list.txt"; }

  # A warm-up round (page cache, the player's first answers, Wine's DLLs),
  # then the rounds, the commands interleaved.
  local names=(list2 list2_ansi list1 list0 info_wine info_wine_empty info_native) r n
  for n in "${names[@]}"; do timed "$logs/$n.out" "$n" >/dev/null || true; done
  : >"$logs/times.txt"
  for r in $(seq 1 "$runs"); do
    for n in "${names[@]}"; do
      echo "$n $(timed "$logs/$n.out" "$n")" >>"$logs/times.txt"
    done
  done
  wineserver -k >/dev/null 2>&1 || true
  trap - EXIT
}

if [ "${1:-}" = --session ]; then
  runs=$2
  session
  exit 0
fi

# ---------------------------------------------------------------------------
# Outside: builds, corpus, the delete benchmark; then the session; figures.
# ---------------------------------------------------------------------------
echo "== building (native in $build, $bits-bit Windows in $winb)"
cmake -S . -B "$build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j 2 --target liroinfo edits_bench >/dev/null
cmake -S . -B "$winb" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE=$toolchain >/dev/null
cmake --build "$winb" -j 2 --target lirobox tchost winamp liroinfo >/dev/null

if [ ! -f "$corpus/list.txt" ]; then
  py=python3
  if ! "$py" -c 'import mutagen' 2>/dev/null; then py=/usr/bin/python3; fi
  "$py" bench/make_corpus.py "$corpus"
fi

echo
echo "== the panel's edits (native, against a model player)"
mkdir -p "$work"
"$build/bench/edits_bench" "$work/edits" "$runs"
rm -rf "$work/edits"

echo
echo "== listing in display mode 2 of $(wc -l <"$corpus/list.txt") entries under Wine ($bits-bit), against liroinfo --length"
rm -rf "$work/win" "$work/logs"
mkdir -p "$work/win/Winamp" "$work/logs"
corpus_abs=$(realpath "$corpus")
# The playlist as the player keeps it (CR LF), paths on drive E:; the same
# file is liroinfo.exe's list.
{
  printf '#EXTM3U\r\n'
  while IFS= read -r f; do
    rel=${f#"$corpus_abs"/}
    printf 'E:\\%s\r\n' "${rel//\//\\}"
  done <"$corpus/list.txt"
} >"$work/win/Winamp/winamp.m3u"
cp "$work/win/Winamp/winamp.m3u" "$work/win/list.m3u"
printf '#EXTM3U\r\n' >"$work/win/empty.m3u"
cp "$winb/testbed/player/winamp.exe" "$work/win/Winamp/"
cp "$winb/cli/liroinfo.exe" "$work/win/"
for mode in 0 1 2; do
  d="$work/win/Mode$mode"
  mkdir -p "$d/plugins/wfx/lirobox"
  cp "$winb/testbed/host/tchost.exe" "$d/"
  cp "$winb/plugin/$plugin" "$d/plugins/wfx/lirobox/"
  printf '%s\r\n' '[Path]' 'WinampFolder=D:\Winamp\' '[Mode]' "DisplayMode=$mode" \
    >"$d/plugins/wfx/lirobox/lirobox.ini"
done

timeout 1800 xvfb-run -a -s "-screen 0 1024x768x24" "$0" --session "$runs"

# Checks: every command went through, and the panel's play times are
# liroinfo's.
logs="$work/logs"
entries=$(wc -l <"$corpus/list.txt")
for n in list2 list2_ansi list1 list0; do
  got=$(tr -d '\r' <"$logs/$n.out" | grep -c $'^entry\t' || true)
  [ "$got" = "$entries" ] || { echo "$n: $got entries listed, not $entries" >&2; cat "$logs/$n.out.err" >&2; exit 1; }
done
paste <(tr -d '\r' <"$logs/list2.out" | awk -F '\t' '$1 == "entry" { print $2 }') \
      <(cut -f1 "$logs/info_native.out") >"$logs/compare.txt"
agree=$(awk -F '\t' '$1 == $2' "$logs/compare.txt" | wc -l)
wine_agree=$(paste <(cut -f1 "$logs/info_native.out") <(tr -d '\r' <"$logs/info_wine.out" | cut -f1) |
  awk -F '\t' '$1 == $2' | wc -l)

python3 - "$logs/times.txt" "$entries" "$agree" "$wine_agree" <<'EOF'
import statistics, sys
times, entries, agree, wine_agree = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
runs = {}
for line in open(times):
    name, ns = line.split()
    runs.setdefault(name, []).append(int(ns) / 1e9)
med = {k: statistics.median(v) for k, v in runs.items()}
rounds = len(runs["list2"])
def row(label, name):
    v = runs[name]
    print(f"  {label:<52} {med[name]*1e3:9.1f} {min(v)*1e3:9.1f} {max(v)*1e3:9.1f}")
print(f"wall time, {rounds} runs, ms:{'':<31} {'median':>9} {'min':>9} {'max':>9}")
row("tchost.exe list, mode 2 (play times)", "list2")
row("tchost.exe --ansi list, mode 2 (the ANSI set)", "list2_ansi")
row("tchost.exe list, mode 1 (file sizes and times)", "list1")
row("tchost.exe list, mode 0 (names only)", "list0")
row("liroinfo.exe --length --jobs 1 @list (Wine)", "info_wine")
row("liroinfo.exe --length --jobs 1 @empty list (Wine)", "info_wine_empty")
row("liroinfo --length --jobs 1 @list (native)", "info_native")
# Per entry: the whole command, and with the fixed costs taken off (the
# mode-0 listing: Wine, host, plugin, the player's playlist; liroinfo.exe on
# an empty list: Wine and the program's start).
mode2 = statistics.median(runs["list2"]) / entries
added = statistics.median([x - y for x, y in zip(runs["list2"], runs["list0"])]) / entries
files = statistics.median([x - y for x, y in zip(runs["list1"], runs["list0"])]) / entries
analysis = statistics.median([x - y for x, y in zip(runs["list2"], runs["list1"])]) / entries
wine_info = statistics.median(runs["info_wine"]) / entries
wine_analysis = statistics.median([x - y for x, y in zip(runs["info_wine"], runs["info_wine_empty"])]) / entries
native = statistics.median(runs["info_native"]) / entries
print(f"per entry, microseconds (medians of the run-by-run values):")
print(f"  mode-2 listing, whole command                         {mode2*1e6:9.1f}")
print(f"  mode-2 listing less mode-0 listing                    {added*1e6:9.1f}")
print(f"    of which mode 1 less mode 0 (sizes and times)       {files*1e6:9.1f}")
print(f"    of which mode 2 less mode 1 (the play times)        {analysis*1e6:9.1f}")
print(f"  liroinfo.exe under Wine, whole command                {wine_info*1e6:9.1f}")
print(f"  liroinfo.exe under Wine less its empty run            {wine_analysis*1e6:9.1f}")
print(f"  liroinfo native                                       {native*1e6:9.1f}")
r = lambda a, b: statistics.median([x / y for x, y in zip(a, b)])
l2, l1, l0, iw, ie, nat = (runs[k] for k in ("list2", "list1", "list0", "info_wine", "info_wine_empty", "info_native"))
d_list = [x - y for x, y in zip(l2, l0)]
d_info = [x - y for x, y in zip(iw, ie)]
print("ratios (median of the run-by-run ratios):")
print(f"  mode-2 listing / liroinfo.exe (whole commands)        {r(l2, iw):9.2f}")
print(f"  (mode 2 - mode 0) / (liroinfo.exe - empty run)        {r(d_list, d_info):9.2f}")
print(f"  (mode 2 - mode 1) / (liroinfo.exe - empty run)        {r([x - y for x, y in zip(l2, l1)], d_info):9.2f}")
print(f"    the same through the ANSI set                       {r([x - y for x, y in zip(runs['list2_ansi'], l1)], d_info):9.2f}")
print(f"  (mode 2 - mode 0) / native liroinfo                   {r(d_list, nat):9.2f}")
print(f"  liroinfo.exe under Wine / native liroinfo             {r(iw, nat):9.2f}")
print(f"play times: panel = native liroinfo for {agree} of {entries} entries; "
      f"liroinfo.exe = native for {wine_agree}")
EOF
