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

"$repo/scripts/pe-stand-in.sh" exe "$dir/bzip2.exe" "for trying the release kit"
"$repo/scripts/pe-stand-in.sh" dll "$dir/cygwinb19.dll" "for trying the release kit"
echo "$dir: tar.exe, bzip2.exe, cygwinb19.dll (stand-ins)"
