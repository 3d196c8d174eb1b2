#!/usr/bin/env bash
# Installs everything the builds, tests and the demo need on a fresh Debian 12
# machine: compilers (host gcc, clang, MinGW for 32- and 64-bit Windows), Wine
# (both bitnesses), Xvfb, GoogleTest sources, and the encoders and taggers the
# tests use as fixtures and oracles; and the glibc locales whose code pages
# Wine emulates in the tests and the demo. Safe to run again: it only
# installs what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build clang libclang-rt-14-dev
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  googletest libgtest-dev
  wine wine64 wine32:i386 xvfb xauth x11-apps x11-utils imagemagick
  lame twolame ffmpeg python3 python3-mutagen eyed3 id3v2 libtag1-dev
  zip unzip locales strace
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Wine takes its ANSI code page from LANG (en_US.UTF-8: 1252, ru_RU.UTF-8:
# 1251) and converts Unix file names and arguments with the glibc locale's
# character set: without the locale, non-ASCII paths break inside Wine.
for l in en_US ru_RU; do
  if ! locale -a 2>/dev/null | grep -qix "$l.utf-\?8"; then
    echo "setup: making the locale $l.UTF-8" >&2
    $SUDO localedef -i "$l" -c -f UTF-8 "$l.UTF-8"
  fi
done
