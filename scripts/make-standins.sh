#!/usr/bin/env bash
# Makes stand-ins for the runtime's tar.exe, bzip2.exe and cygwinb19.dll in
# DIR, for trying the release kit without the real programs:
#
#   make-standins.sh DIR [TAR_EXE]
#
# tar.exe is the tests' shim (tests/wine/tar_shim.cc, built with
# i686-w64-mingw32-g++ unless TAR_EXE names one built already): a 32-bit
# Windows program that, under Wine, runs the system's GNU tar on the Linux
# side through the script PENDRAKE_TAR_SCRIPT names (try-release.sh names
# tests/wine/tar-unix.sh). bzip2.exe and cygwinb19.dll are headers alone:
# a 32-bit Windows program and DLL as the kit checks them, which nothing
# runs or loads (GNU tar runs the system's bzip2). They are no release: a
# CD made with them installs only under Wine on the machine that made it.
set -euo pipefail

me=make-standins.sh
if [ $# -lt 1 ] || [ $# -gt 2 ] || [ -z "$1" ]; then
  echo "usage: $me DIR [TAR_EXE]" >&2
  exit 2
fi
repo=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
mkdir -p "$dir"

if [ $# -eq 2 ]; then
  cp "$2" "$dir/tar.exe"
else
  command -v i686-w64-mingw32-g++ >/dev/null || {
    echo "$me: i686-w64-mingw32-g++ is needed (apt-get install g++-mingw-w64-i686-win32)" >&2
    exit 1
  }
  i686-w64-mingw32-g++ -std=c++17 -O2 -s -static -o "$dir/tar.exe" "$repo/tests/wine/tar_shim.cc"
fi

# pe_headers exe|dll: the headers that make a 32-bit Windows program or
# DLL: "MZ" pointing at "PE\0\0" at 64, machine i386 (0x14c), an optional
# header of 0xe0 bytes, an executable image (and a DLL for dll), PE32 (0x10b).
pe_headers() {
  printf 'MZ'
  head -c 58 /dev/zero
  printf '\100\000\000\000PE\000\000\114\001'
  head -c 14 /dev/zero
  printf '\340\000'
  if [ "$1" = dll ]; then printf '\002\041'; else printf '\002\001'; fi
  printf '\013\001'
  head -c 222 /dev/zero
  printf 'stand-in %s for trying the release kit\n' "$1"
}
pe_headers exe >"$dir/bzip2.exe"
pe_headers dll >"$dir/cygwinb19.dll"
echo "$dir: tar.exe, bzip2.exe, cygwinb19.dll (stand-ins)"
