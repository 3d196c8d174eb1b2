#!/usr/bin/env bash
# Takes the pictures of the README under Wine and Xvfb: the tag editor, the
# settings window on a first install, a listing of the plugin's folder in
# display mode 2, the same entries' columns, and the stand-in player's window.
#   scripts/screenshots.sh          writes docs/*.png
#   scripts/screenshots.sh DIR      writes them into DIR instead
# It builds what it needs (the Windows 32-bit targets in build/win32, like
# scripts/test.sh; on a machine that cannot run 32-bit programs the 64-bit
# ones in build/win64) and runs in the private Wine prefix
# build/wineprefix-demo, which scripts/demo.sh uses too.
#
# Sourced by scripts/demo.sh, it only defines its functions: starting Windows
# programs, finding their windows on the X display and capturing them.
set -euo pipefail
# shellcheck source=scripts/machine.sh
source "$(dirname "${BASH_SOURCE[0]}")/machine.sh"

# ---- Functions (the demo uses them too) ----

# Makes the private prefix once and starts its wineserver for this session.
# Needs WINEPREFIX and an X display. The locale that LANG names is made by
# scripts/setup.sh.
wine_session_start() {
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8
  make_wine_prefix
  # A wineserver of this prefix left over from an interrupted run goes first.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -p </dev/null >/dev/null 2>&1
  # Wine draws the windows' frames and captions itself: Xvfb has no window
  # manager to do it, and the screenshots should show them.
  timeout 60 "$WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1 || true
}

wine_session_end() {
  wineserver -k >/dev/null 2>&1 || true
}

# xwininfo finds the windows on the display (x11-utils; scripts/setup.sh
# does not need it for anything else).
need_xwininfo() {
  command -v xwininfo >/dev/null && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "installing x11-utils (xwininfo)" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends x11-utils >/dev/null
}

# The X window of a program's main window: "ID WIDTHxHEIGHT+X+Y" of the
# largest window whose class is the program's file name (Wine names the
# class after it), e.g. x_window lirotag.exe. Prints nothing when there is none.
x_window() {
  LC_ALL=C.UTF-8 xwininfo -root -tree 2>/dev/null | awk -v cls="(\"$1\" " '
    index($0, cls) {
      for (i = 1; i <= NF; ++i) {
        if ($i ~ /^[0-9]+x[0-9]+[+-][0-9-]+[+-][0-9-]+$/) {
          split($i, g, /[x+]/)
          if (g[1] * g[2] > best) { best = g[1] * g[2]; found = $1 " " $i }
        }
      }
    }
    END { if (best > 2500) print found }'
}

# The caption of an X window (UTF-8).
x_window_name() {
  LC_ALL=C.UTF-8 xwininfo -id "$1" 2>/dev/null |
    sed -n 's/^xwininfo: Window id: [^ ]* "\(.*\)"$/\1/p'
}

x_window_viewable() {
  xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# Waits, at most SECONDS, until the program's main window shows; prints its
# "ID GEOMETRY". wait_window PROGRAM.exe SECONDS
wait_window() {
  local program=$1 tries=$(( $2 * 4 )) w
  for ((i = 0; i < tries; ++i)); do
    w=$(x_window "$program")
    if [ -n "$w" ] && x_window_viewable "${w%% *}"; then
      echo "$w"
      return 0
    fi
    sleep 0.25
  done
  return 1
}

# Captures the screen area of a window into a PNG, once two captures a moment
# apart agree (the window has finished painting; at most a few seconds).
# capture_window "ID GEOMETRY" OUT.png
capture_window() {
  local geometry=${1#* } out=$2 tmp
  tmp=$(mktemp -d)
  for ((i = 0; i < 12; ++i)); do
    sleep 0.5
    import -window root -crop "$geometry" +repage "$tmp/b.png" 2>/dev/null || continue
    if [ -f "$tmp/a.png" ] &&
       [ "$(compare -metric AE "$tmp/a.png" "$tmp/b.png" null: 2>&1 || true)" = 0 ]; then
      break
    fi
    mv "$tmp/b.png" "$tmp/a.png"
  done
  [ -f "$tmp/b.png" ] || mv "$tmp/a.png" "$tmp/b.png"
  # Small files: no metadata, at most 64 colours (a dialog has few).
  convert "$tmp/b.png" -strip -dither None -colors 64 "PNG8:$out"
  rm -rf "$tmp"
  [ -s "$out" ]
}

# Closes a program's windows as the close box does (WM_CLOSE) and waits, at
# most SECONDS, until its window is gone; ends it by force if it is not.
# close_program PROGRAM.exe SECONDS
close_program() {
  local program=$1 tries=$(( $2 * 4 ))
  timeout 60 "$WINE64" taskkill /im "$program" >/dev/null 2>&1 || true
  for ((i = 0; i < tries; ++i)); do
    [ -z "$(x_window "$program")" ] && return 0
    sleep 0.25
  done
  timeout 60 "$WINE64" taskkill /f /im "$program" >/dev/null 2>&1 || true
  return 1
}

# ---- The pictures of the README ----

# Takes the pictures into OUT (a folder). Needs an X display, WINEPREFIX, and
# the Windows build of the bitness SHOT_BITS (32 or 64) in SHOT_BUILD. Works
# in drive C: of the prefix, as a user's machine would look: C:\totalcmd with
# the plugin, the player under Program Files, music in C:\Music.
take_screenshots() {
  local out=$1 c="$WINEPREFIX/drive_c" B=$SHOT_BUILD wine
  wine=$(wine_loader "$SHOT_BITS")
  local wfx=lirobox.wfx
  [ "$SHOT_BITS" = 64 ] && wfx=lirobox.wfx64
  local tc="$c/totalcmd" plugin="$c/totalcmd/plugins/wfx/lirobox"
  local player="$c/Program Files (x86)/Winamp" music="$c/Music"
  local work
  work=$(mktemp -d)
  rm -rf "$tc" "$player" "$music"
  mkdir -p "$plugin" "$player" "$music" "$out"
  cp "$B/testbed/host/tchost.exe" "$tc/"
  cp "$B/plugin/$wfx" "$B/editor/lirotag.exe" "$B/settings/settings.exe" "$plugin/"
  cp "$B/testbed/player/winamp.exe" "$player/"

  # A few songs with full tags.
  local songs=(
    "Lirobox Trio|Morning Tone|Demo Tones|2024|1|Ambient|440|12|-b 128"
    "Lirobox Trio|Variable Sky|Demo Tones|2024|2|Ambient|523|9|-V 2"
    "Ada Tone|Mono Radio|Short Waves|1998|3|Jazz|330|15|-b 64 -m m --resample 22.05"
    "Ada Tone|Evening Chord|Short Waves|1998|4|Jazz|392|7|-b 192"
    "The Sine Waves|Night Walk|City Hum|2011|5|Electronic|294|11|--abr 160"
  )
  local m3u=$'#EXTM3U\r\n' s artist title album year track genre freq secs opts name
  for s in "${songs[@]}"; do
    IFS='|' read -r artist title album year track genre freq secs opts <<<"$s"
    name="$artist - $title.mp3"
    ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=$freq:duration=$secs" -ac 2 -ar 44100 "$work/t.wav"
    # shellcheck disable=SC2086  # opts holds several options
    lame --quiet $opts --add-id3v2 --tt "$title" --ta "$artist" --tl "$album" --ty "$year" \
      --tn "$track/5" --tg "$genre" --tc "Made for the README" "$work/t.wav" "$music/$name"
    m3u+="C:\\Music\\$name"$'\r\n'
  done
  printf '%s' "$m3u" >"$player/winamp.m3u"

  # The first song gets a front cover, drawn here (a record on an orange
  # ground), for the editor's picture box.
  convert -size 300x300 radial-gradient:'#ffd86b-#d9480f' \
    -fill '#1b1b3a' -draw 'circle 150,150 150,40' -fill '#3a3a6a' -draw 'circle 150,150 150,80' \
    -fill '#1b1b3a' -draw 'circle 150,150 150,88' -fill '#ffd86b' -draw 'circle 150,150 150,122' \
    -fill '#1b1b3a' -draw 'circle 150,150 150,146' -quality 85 -strip "$work/cover.jpg"
  /usr/bin/python3 - "$music/${songs[0]%%|*} - $(cut -d'|' -f2 <<<"${songs[0]}").mp3" "$work/cover.jpg" <<'PY'
import sys
from mutagen.id3 import ID3, APIC
tag = ID3(sys.argv[1])
with open(sys.argv[2], "rb") as f:
    tag.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=f.read()))
tag.save(v2_version=3)
PY

  # The player, as the settings window will find it.
  (cd "$work" && "$wine" 'C:\Program Files (x86)\Winamp\winamp.exe' </dev/null >/dev/null 2>&1 &)
  local w
  w=$(wait_window winamp.exe 60) || { echo "the player's window did not show" >&2; return 1; }

  # The settings window on a first install: no lirobox.ini yet, so it
  # proposes the defaults and the player's folder it found.
  (cd "$work" && commander_path='C:\totalcmd' \
     "$wine" 'C:\totalcmd\plugins\wfx\lirobox\settings.exe' </dev/null >/dev/null 2>&1 &)
  w=$(wait_window settings.exe 60) || { echo "the settings window did not show" >&2; return 1; }
  capture_window "$w" "$out/settings.png"
  close_program settings.exe 20

  # shellcheck disable=SC1003  # the backslash ends a folder
  printf '%s\r\n' '[Path]' 'WinampFolder=C:\Program Files (x86)\Winamp\' \
    'Editor=%commander_path%\plugins\wfx\lirobox\lirotag.exe' \
    'Settings=%commander_path%\plugins\wfx\lirobox\settings.exe' \
    '[Mode]' 'DisplayMode=2' 'ExtFilter=mp3' 'BlockDead=1' 'DisableMulti=1' >"$plugin/lirobox.ini"

  # A listing in display mode 2 through the real plugin, then "properties"
  # on an entry: the editor opens on it.
  local first
  first="C:\\Music\\${songs[0]%%|*} - $(cut -d'|' -f2 <<<"${songs[0]}").mp3"
  # Into a file, not a pipe: the programs the plugin starts inherit the
  # host's output and would hold a pipe open.
  (cd "$work" && timeout 120 "$wine" 'C:\totalcmd\tchost.exe' "C:\\totalcmd\\plugins\\wfx\\lirobox\\$wfx" \
    list "columns" "props $first" </dev/null >"$work/host.crlf" 2>/dev/null) || true
  tr -d '\r' <"$work/host.crlf" >"$work/host.txt"
  grep -q '^done$' "$work/host.txt" || { cat "$work/host.txt" >&2; echo "the host did not finish" >&2; return 1; }
  w=$(wait_window lirotag.exe 60) || { echo "the editor's window did not show" >&2; return 1; }
  capture_window "$w" "$out/lirotag.png"
  close_program lirotag.exe 20

  render_listing "$work/host.txt" "$out/listing.png"
  render_columns "$work/host.txt" "$out/columns.png"

  # What plays: a playlist entry whose file is gone is added (BlockDead off),
  # the player plays the second song, and the folder is read again; the
  # host draws each icon the plugin hands it.
  sed -i 's/^BlockDead=1/BlockDead=0/' "$plugin/lirobox.ini"
  local second
  second="C:\\Music\\$(cut -d'|' -f1 <<<"${songs[1]}") - $(cut -d'|' -f2 <<<"${songs[1]}").mp3"
  mkdir -p "$work/icons"
  (cd "$work" && timeout 120 "$wine" 'C:\totalcmd\tchost.exe' "C:\\totalcmd\\plugins\\wfx\\lirobox\\$wfx" \
    "put C:\\Music\\Lost Song.mp3" "open $second" list "iconsave $(winepath_of "$work/icons")" "icons small" \
    </dev/null >"$work/host2.crlf" 2>/dev/null) || true
  tr -d '\r' <"$work/host2.crlf" >"$work/host2.txt"
  grep -q '^done$' "$work/host2.txt" || { cat "$work/host2.txt" >&2; echo "the host did not finish" >&2; return 1; }
  render_playing "$work/host2.txt" "$work/icons" "$out/playing.png"

  # Many files at once: "Change attributes" with three of the plugin's
  # editable fields on the first three entries, then their columns.
  local three=() n
  for n in 0 1 2; do
    three+=("C:\\Music\\$(cut -d'|' -f1 <<<"${songs[$n]}") - $(cut -d'|' -f2 <<<"${songs[$n]}").mp3")
  done
  (cd "$work" && timeout 120 "$wine" 'C:\totalcmd\tchost.exe' "C:\\totalcmd\\plugins\\wfx\\lirobox\\$wfx" \
    list fields "setfield Album=Evening Sessions" "setfield Year=2026" "setfield Genre=Jazz" \
    "setfiles $(IFS='|'; echo "${three[*]}")" list "columns one" \
    </dev/null >"$work/host3.crlf" 2>/dev/null) || true
  tr -d '\r' <"$work/host3.crlf" >"$work/host3.txt"
  grep -q '^done$' "$work/host3.txt" || { cat "$work/host3.txt" >&2; echo "the host did not finish" >&2; return 1; }
  render_sets "$work/host3.txt" "$out/sets.png"

  # The player's window, with its playlist.
  w=$(x_window winamp.exe)
  capture_window "$w" "$out/player.png"
  close_program winamp.exe 20

  rm -rf "$tc" "$player" "$music" "$work"
}

# Draws the first listing of the host's output as the panel shows it in
# display mode 2: the name (the entry's whole path), the play time in the
# size column, the date.
render_listing() {
  local text
  text=$(awk -F '\t' '
    BEGIN { printf "%-44s %6s  %-16s\n", "Name", "Size", "Date" }
    $1 == "list" && seen++ { exit }
    $1 == "entry" { printf "%-44s %6s  %s\n", $5, $2, substr($3, 1, 16) }' "$1")
  # label: reads backslashes and percent signs as escapes.
  text=${text//\\/\\\\}
  text=${text//%/%%}
  convert -background white -fill black -font DejaVu-Sans-Mono -pointsize 13 label:"$text" \
    -bordercolor white -border 8x6 -gravity north -background '#d4d0c8' -splice 0x24 \
    -font DejaVu-Sans -pointsize 13 \
    -annotate +0+5 'Lirobox   (display mode 2: the Size column shows play times in seconds)' \
    -bordercolor '#808080' -border 1 -strip -colors 16 "PNG8:$2"
}

# The Windows path of a Unix path in the prefix (drive Z: is the root).
winepath_of() {
  local p=$1
  printf 'Z:%s' "${p//\//\\}"
}

# Draws the last listing of the host's output with the icon the plugin handed
# for each entry (the "icon" lines; the icons drawn in ICONS): the mark of
# the entry the player is on, the missing mark, else a plain file icon as the
# file manager's own; then the name and the play time.
render_playing() {
  local host=$1 icons=$2 out=$3 rows=() i=0 name secs id icon
  local tmp
  tmp=$(mktemp -d)
  convert -size 16x16 xc:white -fill white -stroke '#808080' -draw 'rectangle 3,1 12,14' \
    -stroke '#b0b0b0' -draw 'line 5,5 10,5' -draw 'line 5,8 10,8' -draw 'line 5,11 10,11' "$tmp/plain.png"
  while IFS=$'\t' read -r secs name; do
    id=$(awk -F '\t' -v n="$name" '$1 == "icon" && $5 == n { print $3 }' "$host" | tail -n 1)
    icon="$tmp/plain.png"
    [ -n "$id" ] && [ "$id" != - ] && icon="$icons/$id-16x16.bmp"
    name=${name//\\/\\\\}
    convert "$icon" -background white -gravity center -extent 22x18 \
      \( -background white -fill black -font DejaVu-Sans-Mono -pointsize 13 \
         label:"$(printf '%-44s %6s' "$name" "$secs")" \) +append +repage "$tmp/row$i.png"
    rows+=("$tmp/row$i.png")
    i=$((i + 1))
  done < <(awk -F '\t' '$1 == "list" { n = 0; delete e } $1 == "entry" { e[++n] = $2 "\t" $5 }
                        END { for (i = 1; i <= n; ++i) print e[i] }' "$host")
  convert -background white "${rows[@]}" -append +repage -bordercolor white -border 8x6 \
    -gravity north -background '#d4d0c8' -splice 0x24 -font DejaVu-Sans -pointsize 13 \
    -annotate +0+5 'Lirobox   (what plays, and what is gone)' \
    -bordercolor '#808080' -border 1 -strip -colors 32 "PNG8:$out"
  rm -rf "$tmp"
}

# Draws what "Change attributes" offers and does: the plugin's fields that
# can be set (the "field" lines with flag 1), the values set on each file
# (the "set" lines), and the files' columns afterwards.
render_sets() {
  local text
  text=$(awk -F '\t' '
    $1 == "field" && $6 == 1 { editable = editable (editable == "" ? "" : ", ") $3 }
    $1 == "set" && !($3 in asked) { asked[$3] = 1; order[++k] = $3 }
    $1 == "column" && $4 == "fg" {
      if (!($2 in row)) { rows[++n] = $2; row[$2] = 1 }
      value[$2, $3] = ($5 == "fieldempty" || $5 == "delayed") ? "" : $6
    }
    END {
      printf "Change attributes, plugin fields that can be set: %s\n", editable
      printf "Set on the three selected files:"
      for (i = 1; i <= k; ++i) printf " %s", order[i]
      printf "\n\n"
      format = "%-46s %-14s %-16s %-5s %-8s\n"
      printf format, "Name", "Title", "Album", "Year", "Genre"
      for (i = 1; i <= n; ++i) {
        e = rows[i]
        printf format, e, value[e, "Title"], value[e, "Album"], value[e, "Year"], value[e, "Genre"]
      }
    }' "$1")
  text=${text//\\/\\\\}
  text=${text//%/%%}
  convert -background white -fill black -font DejaVu-Sans-Mono -pointsize 13 label:"$text" +repage \
    -bordercolor white -border 8x6 -gravity north -background '#d4d0c8' -splice 0x24 \
    -font DejaVu-Sans -pointsize 13 \
    -annotate +0+5 'Lirobox   (three files'"'"' Album, Year and Genre set at once)' \
    -bordercolor '#808080' -border 1 -strip -colors 16 "PNG8:$2"
}

# Draws the host's "columns" answers as a custom column view shows them: the
# name, then Title, Artist, Album, Length and Exact length (the value of the
# background get where the first one was delayed).
render_columns() {
  local text
  text=$(awk -F '\t' '
    # The background get comes after the foreground one and overrides it.
    $1 == "column" {
      if (!($2 in row)) { order[++n] = $2; row[$2] = 1 }
      value[$2, $3] = ($5 == "fieldempty" || $5 == "delayed") ? "" : $6
    }
    END {
      format = "%-42s %-14s %-15s %-12s %7s %12s\n"
      printf format, "Name", "Title", "Artist", "Album", "Length", "Exact length"
      for (i = 1; i <= n; ++i) {
        e = order[i]
        printf format, e, value[e, "Title"], value[e, "Artist"], value[e, "Album"], value[e, "Length"],
               value[e, "Exact length"]
      }
    }' "$1")
  text=${text//\\/\\\\}
  text=${text//%/%%}
  convert -background white -fill black -font DejaVu-Sans-Mono -pointsize 13 label:"$text" \
    -bordercolor white -border 8x6 -gravity north -background '#d4d0c8' -splice 0x24 \
    -font DejaVu-Sans -pointsize 13 \
    -annotate +0+5 'Lirobox   (a custom column view: the plugin'"'"'s Title, Artist, Album, Length and Exact length)' \
    -bordercolor '#808080' -border 1 -strip -colors 16 "PNG8:$2"
}

# ---- Run on its own ----

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  cd "$(dirname "$0")/.."
  root=$(pwd)
  out=$(realpath -m "${1:-docs}")
  if [ "${LIROBOX_SCREENSHOTS_SESSION:-}" != 1 ]; then
    scripts/setup.sh
    need_xwininfo
    if can_run_32bit; then
      SHOT_BITS=32
      SHOT_BUILD=$(realpath -m "${LIROBOX_WIN32_BUILD:-build/win32}")
      toolchain=cmake/mingw-i686.cmake
    else
      echo "the 32-bit programs are skipped: this machine cannot run 32-bit programs: $LIROBOX_NO_32BIT_REASON;" \
        "the pictures show the 64-bit ones"
      SHOT_BITS=64
      SHOT_BUILD=$(realpath -m "${LIROBOX_WIN64_BUILD:-build/win64}")
      toolchain=cmake/mingw-x86_64.cmake
    fi
    cmake -S . -B "$SHOT_BUILD" -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE=$toolchain >/dev/null
    cmake --build "$SHOT_BUILD" -j 2 --target lirobox tchost winamp lirotag lirobox_settings >/dev/null
    export SHOT_BITS SHOT_BUILD
    # One X display and one wineserver for the whole run.
    LIROBOX_SCREENSHOTS_SESSION=1 timeout 900 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$out"
    for f in "$out"/{lirotag,settings,listing,columns,playing,sets,player}.png; do
      echo "$(realpath --relative-to=. "$f")  $(stat -c %s "$f") bytes"
    done
    exit 0
  fi
  export WINEPREFIX="$root/build/wineprefix-demo"
  wine_session_start
  trap wine_session_end EXIT
  take_screenshots "$out"
fi
