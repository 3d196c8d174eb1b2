#!/usr/bin/env bash
# Builds and tests everything: native, native with ASan+UBSan, native with
# ThreadSanitizer (liroinfo --jobs and the file layer run on several
# threads), Windows 32-bit and 64-bit under Wine and Xvfb, and a short run of
# every fuzzer.
#   scripts/test.sh                 all builds
#   scripts/test.sh native win32    only those
# Installs what it needs first (scripts/setup.sh).
#
# On a machine that cannot run 32-bit programs (scripts/machine.sh) the
# 32-bit build is made and its binaries checked statically (format,
# exports, imports, version resources), and its runs under Wine are skipped;
# every Wine test runs in the 64-bit build. LIROBOX_NO_32BIT=1 takes that
# path on any machine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh
# shellcheck source=scripts/machine.sh
source scripts/machine.sh
can_run_32bit || true

builds=("$@")
[ "${#builds[@]}" -gt 0 ] || builds=(native asan tsan win32 win64 fuzz)
jobs=$(nproc)
failed=()
ran=()  # "build: what ran", for the last line

configure() {  # name, cmake args...
  local name=$1; shift
  cmake -S . -B "build/$name" -G Ninja -Wno-dev "$@" >/dev/null
  cmake --build "build/$name" -j "$jobs"
}

run_ctest() {  # name
  local name=$1
  echo "== testing $name"
  if ! ctest --test-dir "build/$name" --output-on-failure -j "$jobs"; then
    failed+=("$name")
  fi
}

for b in "${builds[@]}"; do
  case "$b" in
    native) configure native; run_ctest native; ran+=("native: ctest") ;;
    asan) configure asan -DLIROBOX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug; run_ctest asan; ran+=("asan: ctest") ;;
    tsan) configure tsan -DLIROBOX_TSAN=ON; run_ctest tsan; ran+=("tsan: ctest") ;;
    win32|win64)
      bits=${b#win}
      tc=cmake/mingw-i686.cmake; [ "$bits" = 64 ] && tc=cmake/mingw-x86_64.cmake
      configure "$b" -DCMAKE_TOOLCHAIN_FILE="$tc"
      if [ "$bits" = 32 ] && [ "$LIROBOX_RUN_32BIT" != 1 ]; then
        echo "== win32: its tests under Wine are skipped: this machine cannot run 32-bit programs: $LIROBOX_NO_32BIT_REASON"
        echo "== testing win32 statically (no 32-bit process)"
        if ctest --test-dir "build/$b" --output-on-failure -L static; then
          ran+=("win32: built, static checks")
        else
          failed+=("$b")
        fi
        continue
      fi
      # One X display and one wineserver for the whole run: windows need both.
      if ! WINEPREFIX="$root/build/$b/wineprefix" xvfb-run -a -s "-screen 0 1024x768x24" bash -c "
          set -e
          source scripts/machine.sh
          make_wine_prefix
          rc=0
          ctest --test-dir build/$b --output-on-failure -j $jobs || rc=\$?
          wineserver -k || true
          exit \$rc"; then
        failed+=("$b")
      fi
      ran+=("$b: ctest under Wine")
      ;;
    fuzz)
      scripts/fuzz.sh 10 || failed+=(fuzz)
      ran+=("fuzz: every target 10 s")
      ;;
    *) echo "unknown build: $b" >&2; exit 2 ;;
  esac
done

summary=$(IFS=';'; echo "${ran[*]}")
summary=${summary//;/; }
if [ "${#failed[@]}" -gt 0 ]; then
  echo "FAILED builds: ${failed[*]} (ran: $summary)"
  exit 1
fi
echo "all builds passed (ran: $summary)"
