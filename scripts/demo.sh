#!/usr/bin/env bash
# The main job: the whole system at work under Wine and Xvfb.
#
# It installs what it needs (scripts/setup.sh), builds liroinfo natively and
# the Windows programs in build/win32 and build/win64 (the plugin
# lirobox.wfx / lirobox.wfx64, lirotag.exe, settings.exe, and the stand-ins
# tchost.exe and winamp.exe), makes a few MP3 files with lame, starts the
# stand-in player with a playlist, and goes through a session with the 32-bit
# plugin and then the 64-bit one, each loaded by the stand-in file manager:
# a listing with play times, three files copied in, two entries deleted, one
# opened (the player plays it), three copied out (compared with cmp) and the
# icons with the playing mark, the covers as thumbnails, Album and Year of
# those three set at once ("Change attributes"), "properties" on one (the tag
# editor opens; a screenshot is saved), "save", "about". It ends with a
# liroinfo report.
#
# On a machine that cannot run 32-bit programs (scripts/machine.sh) it runs
# the whole session with the 64-bit plugin, the 64-bit stand-ins and the
# 64-bit lirotag.exe and settings.exe, and says that the 32-bit one was
# skipped. LIROBOX_NO_32BIT=1 takes that path on any machine.
#
# Everything happens in build/demo, which Windows programs see as drive D:,
# in the private Wine prefix build/wineprefix-demo. Screenshots go to
# build/demo/screenshots. Each step checks what it shows; the first failing
# one stops the demo with a message and exit status 1.
#   scripts/demo.sh
# LIROBOX_WIN32_BUILD and LIROBOX_WIN64_BUILD name other build folders.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# shellcheck source=scripts/screenshots.sh
source scripts/screenshots.sh

work="$root/build/demo"
B32=$(realpath -m "${LIROBOX_WIN32_BUILD:-build/win32}")
B64=$(realpath -m "${LIROBOX_WIN64_BUILD:-build/win64}")
export B32 B64
export WINEPREFIX="$root/build/wineprefix-demo"

fail() {
  trap - ERR
  echo
  echo "demo FAILED: $*" >&2
  exit 1
}
set -E
trap 'fail "unexpected error in line $LINENO (see the output above)"' ERR

step() { echo; echo "== $*"; }

# Paths as Windows programs see them: build/demo is drive D:.
TC='D:\Commander'
PLUGDIR='D:\Commander\plugins\wfx\lirobox'
PLAYER='D:\Winamp'
MUSIC='D:\music'

# The songs: file name, artist, title, album, year, track, genre, tone (Hz),
# seconds, lame options, tags.
songs=(
  "01 Morning Tone|Lirobox Trio|Morning Tone|Demo Tones|2024|1|Ambient|440|12|-b 128|both"
  "02 Variable Sky|Lirobox Trio|Variable Sky|Demo Tones|2024|2|Ambient|523|9|-V 2|v2"
  "03 Mono Radio|Ada Tone|Mono Radio|Short Waves|1998|3|Jazz|330|15|-b 64 -m m --resample 22.05|v1"
  "04 Evening Chord|Ada Tone|Evening Chord|Short Waves|1998|4|Jazz|392|7|-b 192|both"
  "05 Night Walk|The Sine Waves|Night Walk|City Hum|2011|5|Electronic|294|11|--abr 160|both"
  "06 Rain|The Sine Waves|Rain|City Hum|2011|6|Electronic|262|5|-b 96|v2"
  "07 Sunrise|Lirobox Trio|Sunrise|Demo Tones|2024|7|Ambient|587|10|-V 5|both"
  "08 Last Light|Ada Tone|Last Light|Short Waves|1998|8|Jazz|349|8|-b 128 --resample 48|both"
)
song() { echo "$MUSIC\\$(cut -d'|' -f1 <<<"${songs[$1 - 1]}").mp3"; }

# ---------------------------------------------------------------------------
# Inside the X session: the Windows side.
# ---------------------------------------------------------------------------

# The player's journal from line FROM on, each line with what it means.
journal_since() {
  tr -d '\r' <"$work/Winamp/journal.txt" | tail -n "+$1" | awk '
    /^cmdline .*\/ADD/  { m = "winamp.exe /ADD: hands the work playlist to the running player" }
    /^cmdline /         { if (m == "") m = "winamp.exe started" }
    /^show /            { next }
    /^ipc 120 /         { m = "IPC_WRITEPLAYLIST: wrote winamp.m3u, current entry " $4 }
    /^ipc 124 /         { m = "IPC_GETLISTLENGTH: " $4 " entries" }
    /^ipc 101$/         { m = "IPC_DELETE: playlist emptied" }
    /^ipc 121 /         { i = $3; sub(/wparam=/, "", i); m = "IPC_SETPLAYLISTPOS: current entry " i }
    /^command 40047$/   { m = "stop" }
    /^command 40045$/   { m = "PLAY" }
    /^copydata \/ADD /  { m = "a second winamp.exe handed over /ADD: entries appended" }
    /^close$/           { m = "the player closed" }
    { printf "      %-44s  (%s)\n", $0, m; m = "" }'
}
journal_length() { tr -d '\r' <"$work/Winamp/journal.txt" | wc -l; }

# Runs the stand-in file manager with the plugin of the given bitness and
# these commands; the output, without CRs, in $host_out.
host_n=0
run_host() {  # bits, commands...
  local bits=$1; shift
  local exe="$TC\\tchost.exe" plugin="$PLUGDIR\\lirobox.wfx"
  if [ "$bits" = 64 ]; then exe="$TC\\tchost64.exe"; plugin="$PLUGDIR\\lirobox.wfx64"; fi
  host_n=$((host_n + 1))
  host_out="$work/logs/host-$bits-$host_n.txt"
  local status=0
  # Into a file, not a pipe: the programs the plugin starts inherit the
  # host's output and would hold a pipe open.
  (cd "$work" && timeout 120 "$(wine_loader "$bits")" "$exe" "$plugin" "$@" \
     </dev/null >"$host_out.crlf" 2>"$host_out.err") || status=$?
  tr -d '\r' <"$host_out.crlf" >"$host_out"
  if [ "$status" != 0 ] || [ "$(tail -n 1 "$host_out")" != "done" ]; then
    cat "$host_out" "$host_out.err" >&2
    fail "tchost.exe ($bits-bit) did not run through ($*): exit status $status"
  fi
}

# What a user sees of the host's output: listings, results, boxes.
show_host() {  # [skip listings before the command]
  awk -F '\t' -v skip="${1:-0}" '
    $1 == "root" || $1 == "init" || $1 == "done" || $1 == "copy" { next }
    $1 == "list" {
      listing++
      quiet = (skip && listing == 1)
      if (!quiet) {
        printf "    panel: Lirobox:%s\n", $2
        printf "      %6s  %-16s  %s\n", "Size", "Date", "Name"
      }
      progress = ""
      next
    }
    quiet && ($1 == "entry" || $1 == "progress" || $1 == "listed" || $1 == "list failed") { next }
    $1 == "entry"    { printf "      %6s  %-16s  %s\n", $2, substr($3, 1, 16), $5; next }
    $1 == "progress" { progress = progress " " $2 "%"; next }
    $1 == "listed" {
      printf "      (%d entries; Size is the play time in seconds)\n", $2
      if (progress != "") printf "      progress window while listing:%s\n", progress
      next
    }
    $1 == "list failed" { printf "      (empty: %s)\n", $2; next }
    $1 == "put"     { printf "    copy in %-40s -> %s\n", $3, ($2 == 0 ? "FS_FILE_OK" : "error " $2); next }
    $1 == "getfiles" { print "    (Total Commander runs the copy in the background, as the plugin allows)"; next }
    $1 == "getfile" { printf "    copy out %-39s -> %s\n", $3, ($2 == 0 ? "FS_FILE_OK" : "error " $2); next }
    $1 == "set" { printf "    set %-6s of %-40s -> %s\n", $3, $4, ($2 == 0 ? "ft_setsuccess" : "error " $2); next }
    $1 == "setend" { printf "    end of Change attributes -> %s (each file written once)\n", ($2 == 0 ? "ft_setsuccess" : "error " $2); next }
    $1 == "column" { if ($3 == "Album" || $3 == "Year") printf "    column %-5s of %-40s: %s\n", $3, $2, $6; next }
    $1 == "icon" {
      mark = ($3 == "201") ? "playing" : ($3 == "202") ? "paused" : ($3 == "203") ? "missing" : "the file manager'"'"'s own"
      printf "    icon of %-40s: %s\n", $5, mark
      next
    }
    $1 == "thumb" {
      if ($2 == 1) printf "    thumbnail of %-40s: its cover, %s, colour #%s\n", $5, $3, $4
      else printf "    thumbnail of %-40s: the file manager'"'"'s own (no cover)\n", $5
      next
    }
    $1 == "delete"  { printf "    delete  %-40s -> %s\n", $3, ($2 != 0 ? "done" : "failed"); next }
    $1 == "refresh" { print "    the plugin asks the panel to re-read the folder:"; next }
    $1 == "exec" {
      printf "    %s on \"%s\" -> %s\n", $3, $4, ($2 == 0 ? "FS_EXEC_OK" : ($2 == -1 ? "FS_EXEC_YOURSELF" : "FS_EXEC_ERROR"))
      next
    }
    $1 == "box" {
      text = $3; gsub(/\\n/, "\n        ", text)
      printf "    message box \"%s\":\n        %s\n", $2, text
      next
    }
    $1 == "browser" {
      if ($3 == "picked") printf "    folder browser \"%s\": the user picks %s and presses OK\n", $2, $4
      else printf "    folder browser \"%s\": cancelled\n", $2
      next
    }
    { print "    " $0 }' "$host_out"
}

# The names of the last listing in the host's output, one a line.
last_listing() {
  awk -F '\t' '$1 == "list" { n = 0; delete names } $1 == "entry" { names[++n] = $5 "\t" $2 }
               END { for (i = 1; i <= n; ++i) print names[i] }' "$host_out"
}

# Checks that the last listing shows exactly these songs, each with the play
# time that liroinfo finds.
expect_listing() {  # what, song numbers...
  local what=$1; shift
  local want="" i
  for i in "$@"; do want+="$(song "$i")"$'\t'"${seconds[$i]}"$'\n'; done
  if [ "$(last_listing)" != "${want%$'\n'}" ]; then
    echo "expected:"; printf '%s' "$want"; echo "got:"; last_listing
    fail "$what: the panel does not list what it should"
  fi
}

expect_line() {  # what, line (the host's output must hold it)
  grep -qxF -- "$2" "$host_out" || fail "$1: the host's output lacks \"$2\""
}

# "properties" on an entry: the real editor opens on its file.
editor_step() {  # bits, song number
  local bits=$1 path w name shot
  path=$(song "$2")
  step "[$bits-bit] Alt+Enter (properties) on $path: the tag editor opens"
  run_host "$bits" list "props $path"
  show_host 1
  expect_line "properties" $'exec\t0\tproperties\t\\'"$path"
  w=$(wait_window lirotag.exe 60) || fail "properties: lirotag.exe did not open within 60 s"
  name=$(x_window_name "${w%% *}")
  echo "    lirotag.exe opened, window \"$name\""
  [[ "$name" == *"$path" ]] || fail "properties: the editor's caption does not name $path"
  shot="$work/screenshots/lirotag-${bits}bit.png"
  capture_window "$w" "$shot" || fail "properties: no screenshot of the editor"
  echo "    screenshot of the editor: ${shot#"$root"/}"
  close_program lirotag.exe 20 || fail "properties: the editor did not close on WM_CLOSE"
  echo "    (the demo closes the editor as its close box would: Cancel, nothing written)"
}

session() {  # bits; the songs of the steps
  local bits=$1 adds=$2 deletes=$3 open=$4 props=$5 expected_after_add=$6 expected_after_delete=$7
  sessions=$((sessions + 1))
  local before saved a
  step "[$bits-bit] The user opens the Lirobox folder (display mode 2: play times)"
  before=$(journal_length)
  run_host "$bits" list
  show_host
  # shellcheck disable=SC2086
  expect_listing "listing" $listed
  echo "    player journal:"; journal_since $((before + 1))

  step "[$bits-bit] The user copies three files into the folder (F5)"
  local files=()
  for a in $adds; do files+=("$(song "$a")"); done
  before=$(journal_length)
  run_host "$bits" "put $(IFS='|'; echo "${files[*]}")"
  show_host
  # shellcheck disable=SC2086
  expect_listing "copy in" $expected_after_add
  echo "    player journal:"; journal_since $((before + 1))
  listed=$expected_after_add

  step "[$bits-bit] The user deletes two entries (F8)"
  files=()
  for a in $deletes; do files+=("$(song "$a")"); done
  before=$(journal_length)
  run_host "$bits" list "delete $(IFS='|'; echo "${files[*]}")"
  show_host 1
  # shellcheck disable=SC2086
  expect_listing "delete" $expected_after_delete
  echo "    player journal:"; journal_since $((before + 1))
  listed=$expected_after_delete

  step "[$bits-bit] The user presses Enter on $(song "$open"): the player plays it"
  before=$(journal_length)
  run_host "$bits" list "open $(song "$open")"
  show_host 1
  expect_line "open" $'exec\t0\topen\t\\'"$(song "$open")"
  echo "    player journal:"; journal_since $((before + 1))
  local index=0 i
  for i in $listed; do [ "$i" = "$open" ] && break; index=$((index + 1)); done
  journal_since $((before + 1)) | grep -q "ipc 121 wparam=$index " || fail "open: the player was not moved to entry $index"
  journal_since $((before + 1)) | grep -q "^ *command 40045 " || fail "open: the player was not told to play"

  step "[$bits-bit] The user copies three entries out to D:\\out$bits (F5 to the other panel); the icons mark what plays"
  local out="D:\\out$bits" picks=() leaf
  rm -rf "$work/out$bits"
  mkdir -p "$work/out$bits"
  for i in $listed; do [ "${#picks[@]}" -lt 3 ] && picks+=("$i"); done
  files=()
  for i in "${picks[@]}"; do files+=("$(song "$i")"); done
  run_host "$bits" list "getfiles $out|$(IFS='|'; echo "${files[*]}")" "icons small"
  show_host 1
  for i in "${picks[@]}"; do
    expect_line "copy out" $'getfile\t0\t'"$(song "$i")"$'\tyes'
    leaf="$(cut -d'|' -f1 <<<"${songs[$i - 1]}").mp3"
    cmp "$work/music/$leaf" "$work/out$bits/$leaf" || fail "copy out: $leaf differs from its source"
  done
  echo "    cmp: the three copies in build/demo/out$bits are byte for byte their sources"
  expect_line "icons" $'icon\t1\t201\t16x16\t'"$(song "$open")"

  step "[$bits-bit] The user switches the panel to thumbnails (Ctrl+Shift+F1): each entry shows its cover"
  run_host "$bits" list "thumbs 96|96"
  show_host 1
  for i in $listed; do
    leaf="$(cut -d'|' -f1 <<<"${songs[$i - 1]}")"
    if [ -f "$work/covers/$leaf.jpg" ]; then
      N="$(song "$i")" awk -F '\t' '$1 == "thumb" && $2 == 1 && $3 == "96x96" && $5 == ENVIRON["N"] { found = 1 }
        END { exit !found }' "$host_out" || fail "thumbnails: $(song "$i") does not show its cover"
    else
      expect_line "thumbnails" $'thumb\t0\t-\t-\t'"$(song "$i")"
    fi
  done

  step "[$bits-bit] The user sets Album and Year of the same three entries at once (Files > Change attributes)"
  run_host "$bits" list "setfield Album=Demo Sessions" "setfield Year=2026" \
    "setfiles $(IFS='|'; echo "${files[*]}")" list "columns one"
  show_host 1
  for i in "${picks[@]}"; do
    expect_line "change attributes" $'set\t0\tAlbum\t'"$(song "$i")"
    # The name through the environment: awk -v would read its backslashes as escapes.
    N="$(song "$i")" awk -F '\t' '$1 == "column" && $2 == ENVIRON["N"] && $3 == "Album" && $4 == "fg" &&
      $6 == "Demo Sessions" { found = 1 } END { exit !found }' "$host_out" ||
      fail "change attributes: the Album column of $(song "$i") does not show the new value"
  done
  expect_line "change attributes" $'setend\t0'

  editor_step "$bits" "$props"

  if [ "$sessions" = 1 ]; then
    step "[$bits-bit] Alt+Enter (properties) on the folder itself: settings.exe opens"
    run_host "$bits" list props
    show_host 1
    expect_line "properties on the folder" $'exec\t0\tproperties\t\\'
    local w shot="$work/screenshots/settings.png"
    w=$(wait_window settings.exe 60) || fail "properties on the folder: settings.exe did not open"
    echo "    settings.exe opened, window \"$(x_window_name "${w%% *}")\""
    capture_window "$w" "$shot" || fail "no screenshot of the settings window"
    echo "    screenshot of the settings window: ${shot#"$root"/}"
    close_program settings.exe 20 || fail "settings.exe did not close on WM_CLOSE"
    echo "    (closed as with its close box: Cancel, lirobox.ini stays as it was)"
  fi

  saved="D:\\saved$bits"
  step "[$bits-bit] The user types \"save\" on the command line and picks the folder $saved"
  mkdir -p "$work/saved$bits"
  run_host "$bits" "browse $saved" "quote save"
  show_host
  expect_line "save" $'exec\t0\tquote save\t\\'
  # The player writes winamp.m3u8 beside winamp.m3u; the plugin copies the
  # UTF-8 one, as Lirobox.m3u8.
  local name=Lirobox.m3u8
  local file="$work/saved$bits/$name"
  [ -f "$file" ] || fail "save: $saved\\$name was not written"
  echo "    $saved\\$name (build/demo/saved$bits/$name), written by the player and copied by the plugin:"
  tr -d '\r' <"$file" | sed 's/^/      /'
  for i in $listed; do
    tr -d '\r' <"$file" | grep -qxF "$(song "$i")" || fail "save: the saved playlist lacks $(song "$i")"
  done

  step "[$bits-bit] The user types \"about\" on the command line"
  run_host "$bits" "quote about"
  show_host
  grep -q $'^box\tLirobox\tLirobox [0-9]' "$host_out" || fail "about: no box with the version"
}

inside_session() {
  step "Wine and Xvfb (display $DISPLAY)"
  # build/demo becomes drive D: of the prefix, before the session's
  # wineserver starts: Wine's shell (the folder browser) knows only the
  # drives that were there when it started.
  make_wine_prefix
  ln -sfn "$work" "$WINEPREFIX/dosdevices/d:"
  wine_session_start
  trap 'wine_session_end' EXIT
  echo "    prefix ${WINEPREFIX#"$root"/}, build/demo is drive D:"

  # The play times liroinfo finds, to check the panel's against.
  declare -gA seconds
  local i
  for i in $(seq 1 ${#songs[@]}); do
    seconds[$i]=$(cut -f1 <<<"$(grep -F "$(cut -d'|' -f1 <<<"${songs[$i - 1]}").mp3" "$work/lengths.txt")")
  done

  step "The stand-in player starts with a playlist of four songs"
  echo "    $PLAYER\\winamp.m3u:"
  tr -d '\r' <"$work/Winamp/winamp.m3u" | sed 's/^/      /'
  (cd "$work" && "$(wine_loader "$PROGRAM_BITS")" "$PLAYER\\winamp.exe" </dev/null >/dev/null 2>&1 &)
  wait_window winamp.exe 60 >/dev/null || fail "the stand-in player's window did not show within 60 s"
  echo "    the player's window is up; it journals to $PLAYER\\journal.txt"

  listed="1 2 3 4"
  sessions=0
  if [ "$LIROBOX_RUN_32BIT" = 1 ]; then
    # 32-bit: add 5 6 7, delete 2 6, open 4, properties on 1.
    session 32 "5 6 7" "2 6" 4 1 "1 2 3 4 5 6 7" "1 3 4 5 7"
    # 64-bit, on from there: add 2 6 8, delete 3 5, open 8, properties on 2.
    session 64 "2 6 8" "3 5" 8 2 "1 3 4 5 7 2 6 8" "1 4 7 2 6 8"
  else
    step "The 32-bit session is skipped: this machine cannot run 32-bit programs: $LIROBOX_NO_32BIT_REASON"
    # 64-bit alone, with the steps of the 32-bit session: add 5 6 7, delete
    # 2 6, open 4, properties on 1 and on the folder.
    session 64 "5 6 7" "2 6" 4 1 "1 2 3 4 5 6 7" "1 3 4 5 7"
  fi

  step "The stand-in player at the end"
  local w
  w=$(x_window winamp.exe)
  capture_window "$w" "$work/screenshots/player.png" || fail "no screenshot of the player"
  echo "    its window (\"> \" marks the current entry): build/demo/screenshots/player.png"
  close_program winamp.exe 20 || fail "the player did not close"
  echo "    player journal:"; journal_since "$(journal_length)"
  wine_session_end
  trap - EXIT
}

if [ "${1:-}" = --session ]; then
  inside_session
  exit 0
fi

# ---------------------------------------------------------------------------
# Outside: set-up, builds, files; then the session under Xvfb; then liroinfo.
# ---------------------------------------------------------------------------

started=$(date +%s)
step "Setting up (scripts/setup.sh)"
scripts/setup.sh
need_xwininfo
# The bitness of the programs beside the plugins (lirotag.exe, settings.exe,
# the stand-in player): 32-bit runs on every Windows, where this machine can.
if can_run_32bit; then
  PROGRAM_BITS=32 BP=$B32
else
  echo "    this machine cannot run 32-bit programs ($LIROBOX_NO_32BIT_REASON): the demo runs the 64-bit session only"
  PROGRAM_BITS=64 BP=$B64
fi
export PROGRAM_BITS

build() {  # folder, cmake args, targets...
  local dir=$1 args=$2; shift 2
  local log
  log="$root/build/demo-build-$(basename "$dir").log"
  mkdir -p "$root/build"
  # shellcheck disable=SC2086
  if ! { cmake -S . -B "$dir" -G Ninja -Wno-dev $args && cmake --build "$dir" -j 2 --target "$@"; } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    fail "the build in ${dir#"$root"/} failed (log: ${log#"$root"/})"
  fi
  echo "    ${dir#"$root"/}: $*"
}
step "Building (2 jobs)"
build "$root/build/native" "" liroinfo
if [ "$PROGRAM_BITS" = 32 ]; then
  build "$B32" "-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake" lirobox tchost winamp lirotag lirobox_settings
  build "$B64" "-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake" lirobox tchost
else
  build "$B64" "-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake" lirobox tchost winamp lirotag lirobox_settings
fi
liroinfo="$root/build/native/cli/liroinfo"

step "Making MP3 files with lame in build/demo/music (D:\\music)"
rm -rf "$work"
mkdir -p "$work/music" "$work/covers" "$work/Winamp" "$work/Commander/plugins/wfx/lirobox" "$work/screenshots" "$work/logs"
for s in "${songs[@]}"; do
  IFS='|' read -r file artist title album year track genre freq secs opts tags <<<"$s"
  ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=$freq:duration=$secs" -ac 2 -ar 44100 "$work/tone.wav"
  case $tags in
    both) tagopt=(--add-id3v2) ;;
    v2) tagopt=(--id3v2-only) ;;
    v1) tagopt=(--id3v1-only) ;;
  esac
  # A cover of its own (a JPEG in the tone's colour) for every song with an
  # ID3v2 tag, as lame puts it in.
  if [ "$tags" != v1 ]; then
    ffmpeg -loglevel error -y -f lavfi -i "color=c=0x$(printf '%02X%02X%02X' $((freq % 256)) $((freq * 3 % 256)) $((freq * 7 % 256))):s=300x300" \
      -frames:v 1 "$work/covers/$file.jpg"
    tagopt+=(--ti "$work/covers/$file.jpg")
  fi
  # shellcheck disable=SC2086  # opts holds several options
  lame --quiet $opts "${tagopt[@]}" --tt "$title" --ta "$artist" --tl "$album" --ty "$year" \
    --tn "$track" --tg "$genre" "$work/tone.wav" "$work/music/$file.mp3" ||
    fail "lame could not make $file.mp3"
  printf '    %-22s %-15s %-4s  %-34s tags: %s\n' "$file.mp3" "$artist" "$year" "lame $opts" "$tags"
done
rm -f "$work/tone.wav"
"$liroinfo" --length "$work"/music/*.mp3 >"$work/lengths.txt"

# The file manager's folder with the plugin installed, the player's folder.
cp "$B64/testbed/host/tchost.exe" "$work/Commander/tchost64.exe"
cp "$B64/plugin/lirobox.wfx64" "$BP/editor/lirotag.exe" "$BP/settings/settings.exe" \
   "$work/Commander/plugins/wfx/lirobox/"
if [ "$PROGRAM_BITS" = 32 ]; then
  cp "$B32/testbed/host/tchost.exe" "$work/Commander/tchost.exe"
  cp "$B32/plugin/lirobox.wfx" "$work/Commander/plugins/wfx/lirobox/"
fi
cp "$BP/testbed/player/winamp.exe" "$work/Winamp/"
printf '%s\r\n' '[Path]' "WinampFolder=$PLAYER\\" \
  'Editor=%commander_path%\plugins\wfx\lirobox\lirotag.exe' \
  'Settings=%commander_path%\plugins\wfx\lirobox\settings.exe' \
  '[Mode]' 'DisplayMode=2' 'ExtFilter=mp3' 'BlockDead=1' 'DisableMulti=1' \
  >"$work/Commander/plugins/wfx/lirobox/lirobox.ini"
{ printf '#EXTM3U\r\n'; for i in 1 2 3 4; do printf '%s\r\n' "$(song "$i")"; done; } >"$work/Winamp/winamp.m3u"
step "The plugin installed in $PLUGDIR (the file manager is in $TC)"
for f in "$work"/Commander/plugins/wfx/lirobox/*; do echo "    ${f##*/}"; done
echo "    lirobox.ini:"
tr -d '\r' <"$work/Commander/plugins/wfx/lirobox/lirobox.ini" | sed 's/^/      /'

# One X display and one wineserver for the whole session.
status=0
timeout 1200 xvfb-run -a -s "-screen 0 1024x768x24" "$0" --session || status=$?
[ "$status" = 0 ] || fail "the session under Wine stopped (exit status $status; the reason is above)"

step "liroinfo (native): the report of three of the files"
"$liroinfo" "build/demo/music/01 Morning Tone.mp3" "build/demo/music/02 Variable Sky.mp3" \
  "build/demo/music/03 Mono Radio.mp3"
step "liroinfo --length over the playlist saved by the 64-bit plugin (the same play times as the panel)"
tr -d '\r' <"$work/saved64/Lirobox.m3u8" | sed -e 's#^D:\\#build/demo/#' -e 's#\\#/#g' >"$work/saved64.m3u"
"$liroinfo" --length "@$work/saved64.m3u"
step "liroinfo --json (first file)"
"$liroinfo" --json "build/demo/music/01 Morning Tone.mp3"

step "Done in $(($(date +%s) - started)) s. Screenshots:"
for f in "$work"/screenshots/*.png; do echo "    ${f#"$root"/}"; done
