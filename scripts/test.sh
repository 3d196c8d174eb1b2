#!/usr/bin/env bash
# Builds and tests everything: native, native with ASan+UBSan, Windows 32-bit
# and 64-bit under Wine and Xvfb, and a short run of every fuzzer.
#   scripts/test.sh                 all builds
#   scripts/test.sh native win32    only those
# Installs what it needs first (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh

builds=("$@")
[ "${#builds[@]}" -gt 0 ] || builds=(native asan win32 win64 fuzz)
jobs=$(nproc)
failed=()

configure() {  # name, cmake args...
  local name=$1; shift
  cmake -S . -B "build/$name" -G Ninja -Wno-dev "$@" >/dev/null
  cmake --build "build/$name" -j "$jobs"
}

# The private Wine prefix of a Windows build, made once, in the build tree.
wine_prefix() {  # name, bits
  local prefix="$root/build/$1/wineprefix"
  if [ ! -f "$prefix/system.reg" ]; then
    echo "== creating Wine prefix $prefix"
    if [ "$2" = 32 ]; then
      WINEARCH=win32 WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot -i >/dev/null 2>&1 || true
    else
      WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
    fi
    WINEPREFIX="$prefix" wineserver -w || true
  fi
}

run_ctest() {  # name
  local name=$1
  echo "== testing $name"
  if ! ctest --test-dir "build/$name" --output-on-failure -j "$jobs" --timeout 900; then
    failed+=("$name")
  fi
}

for b in "${builds[@]}"; do
  case "$b" in
    native) configure native; run_ctest native ;;
    asan) configure asan -DLIROBOX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug; run_ctest asan ;;
    win32|win64)
      bits=${b#win}
      tc=cmake/mingw-i686.cmake; [ "$bits" = 64 ] && tc=cmake/mingw-x86_64.cmake
      configure "$b" -DCMAKE_TOOLCHAIN_FILE="$tc"
      # One X display and one wineserver for the whole run: windows need both.
      if ! xvfb-run -a -s "-screen 0 1024x768x24" bash -c "
          set -e
          $(declare -f wine_prefix)
          root='$root'
          wine_prefix $b $bits
          export WINEPREFIX='$root/build/$b/wineprefix'
          ctest --test-dir build/$b --output-on-failure -j $jobs --timeout 900
          rc=\$?
          wineserver -k || true
          exit \$rc"; then
        failed+=("$b")
      fi
      ;;
    fuzz)
      if [ -x scripts/fuzz.sh ]; then
        scripts/fuzz.sh 10 || failed+=(fuzz)
      fi
      ;;
    *) echo "unknown build: $b" >&2; exit 2 ;;
  esac
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "FAILED builds: ${failed[*]}"
  exit 1
fi
echo "all builds passed: ${builds[*]}"
