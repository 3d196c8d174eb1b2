#!/usr/bin/env bash
# Runs a Windows program under Wine, picking the loader from the PE header's
# machine field, in the private prefix named by WINEPREFIX (the test driver
# sets it inside the build tree). LANG decides the ANSI code page: en_US.UTF-8
# gives 1252, which the native build's fixed table matches. The locale must
# exist on the machine (scripts/setup.sh makes it): Wine converts Unix file
# names with its character set. LC_ALL follows LANG, so that an environment
# that sets it cannot pick another code page.
set -u
exe="$1"; shift
: "${WINEPREFIX:?WINEPREFIX must point at the private prefix of the build tree}"
export WINEPREFIX
export LANG="${LIROBOX_LANG:-${LANG:-en_US.UTF-8}}"
export LC_ALL="$LANG"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# The PE header's machine field: 8664 for x86-64, 014c for i386.
machine=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(4096); o=struct.unpack_from("<I",d,60)[0]; print("%04x" % struct.unpack_from("<H",d,o+4)[0])' "$exe")
if [ "$machine" = "8664" ]; then
  # Not the `wine` wrapper: it starts the 32-bit loader first.
  loader=/usr/lib/wine/wine64
else
  loader=wine
fi
exec "$loader" "$exe" "$@"
