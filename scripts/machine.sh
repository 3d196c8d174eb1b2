# What this machine can run, for the scripts that build, test and show the
# Windows programs (scripts/test.sh, demo.sh, screenshots.sh, package.sh).
# Sourced, not run.
#
# Some kernels refuse every 32-bit x86 program ("Exec format error": IA-32
# emulation is off), and then the 32-bit Wine loader cannot start at all.
# There the 32-bit Windows build is still made and checked statically, and
# everything that runs under Wine runs in the 64-bit build.
#
# LIROBOX_NO_32BIT=1 forces the answer "no", to try that path on a machine
# that could run 32-bit programs.

# The 64-bit Wine loader. Debian's `wine` wrapper starts the 32-bit loader
# first when it is installed, so nothing that means 64-bit calls the wrapper.
WINE64=/usr/lib/wine/wine64

# Succeeds when 32-bit Windows programs can run under Wine here; when not,
# LIROBOX_NO_32BIT_REASON says why. The probe runs once (call this after
# scripts/setup.sh, which installs the 32-bit loader) and its answer is
# exported in LIROBOX_RUN_32BIT (1 or 0), so a script, the scripts it starts
# and the tests agree. Call it directly, not in $( ): the answer must stay.
can_run_32bit() {
  if [ -z "${LIROBOX_RUN_32BIT:-}" ]; then
    LIROBOX_NO_32BIT_REASON=""
    if [ "${LIROBOX_NO_32BIT:-0}" = 1 ]; then
      LIROBOX_NO_32BIT_REASON="LIROBOX_NO_32BIT=1 says so"
    elif [ ! -x /lib/ld-linux.so.2 ]; then
      LIROBOX_NO_32BIT_REASON="there is no 32-bit loader /lib/ld-linux.so.2"
    elif ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
      LIROBOX_NO_32BIT_REASON="its kernel refuses 32-bit programs (IA-32 emulation is off: /lib/ld-linux.so.2 --version fails)"
    fi
    LIROBOX_RUN_32BIT=1
    [ -z "$LIROBOX_NO_32BIT_REASON" ] || LIROBOX_RUN_32BIT=0
    export LIROBOX_RUN_32BIT LIROBOX_NO_32BIT_REASON
  fi
  [ "$LIROBOX_RUN_32BIT" = 1 ]
}

# The Wine loader of a bitness: wine_loader 32|64
wine_loader() {
  if [ "$1" = 64 ]; then echo "$WINE64"; else echo wine; fi
}

# Makes a private Wine prefix once, with the 64-bit loader (such a prefix runs
# 32-bit programs too, where the machine can). Needs WINEPREFIX.
make_wine_prefix() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "   (making the Wine prefix $(realpath --relative-to=. "$WINEPREFIX"), once)"
    WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" timeout 300 "$WINE64" wineboot -i >/dev/null 2>&1 || true
    # A program that crashes gets a backtrace on stderr and ends, instead of
    # a crash dialog that would wait for a click on the hidden display.
    WINEDEBUG=-all timeout 120 "$WINE64" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog \
      /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
    timeout 120 wineserver -w || true
    [ -f "$WINEPREFIX/system.reg" ] || { echo "cannot make the Wine prefix $WINEPREFIX" >&2; return 1; }
  fi
}
