#!/usr/bin/env bash
# Makes build/lirobox-<version>.zip, the package that the file manager
# installs, and build/lirobox-columns-<version>.zip, the content plugin's, and
# checks them: builds the Windows 32-bit tree (lirobox.wfx, lirobox.wdx and
# the programs) and the 64-bit tree (lirobox.wfx64, lirobox.wdx64), packs and
# unpacks.
#   scripts/package.sh
# LIROBOX_WIN32_BUILD and LIROBOX_WIN64_BUILD name other build folders
# (default build/win32, build/win64).
# Exit status: 0 packed and checked, 1 a check failed, 3 skipped because a
# part cannot be built yet (the message says which).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/setup.sh

b32=$(realpath -m "${LIROBOX_WIN32_BUILD:-build/win32}")
b64=$(realpath -m "${LIROBOX_WIN64_BUILD:-build/win64}")
jobs=${LIROBOX_JOBS:-$(nproc)}

cmake -S . -B "$b32" -G Ninja -Wno-dev --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DLIROBOX_OTHER_BUILD_DIR="$b64" >/dev/null
cmake -S . -B "$b64" -G Ninja -Wno-dev --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
  -DLIROBOX_OTHER_BUILD_DIR="$b32" >/dev/null
cmake --build "$b32" --target package_parts -j "$jobs"
# The 64-bit tree packs: its own lirobox.wfx64 and lirobox.wdx64 and the
# 32-bit tree's parts.
cmake --build "$b64" --target package_zip package_columns_zip -j "$jobs"

version=$(sed -n 's/^#define LIROBOX_VERSION "\(.*\)"$/\1/p' "$b64/generated/lirobox_version.h")
for name in "lirobox-$version.zip" "lirobox-columns-$version.zip"; do
  if [ ! -f "$b64/$name" ]; then
    echo "package skipped: $name not made, see the parts missing above" >&2
    exit 3
  fi
done
mkdir -p build
for package in lirobox columns; do
  if [ "$package" = lirobox ]; then
    name="lirobox-$version.zip"
  else
    name="lirobox-columns-$version.zip"
  fi
  zip="$root/build/$name"
  cp "$b64/$name" "$zip"
  python3 tests/package/check_package.py "$zip" --version "$version" --package "$package" \
    --objdump32 i686-w64-mingw32-objdump --objdump64 x86_64-w64-mingw32-objdump
  echo "$zip"
done
