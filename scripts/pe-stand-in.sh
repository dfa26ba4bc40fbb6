#!/usr/bin/env bash
# Writes a stand-in for a 32-bit Windows program or DLL: the headers alone
# that say what it is, as the release kit checks them, which nothing runs or
# loads:
#
#   pe-stand-in.sh exe|dll FILE WHAT_FOR
#
# The file ends in a line "stand-in exe|dll WHAT_FOR", by which a stand-in
# is told from a real file (the kit warns of those "for trying the release
# kit").
#
# "MZ" pointing at "PE\0\0" at 64, machine i386 (0x14c), an optional header
# of 0xe0 bytes, an executable image (and a DLL for dll), PE32 (0x10b).
set -euo pipefail
case ${1:-} in
exe) flags='\002\001' ;;
dll) flags='\002\041' ;;
*) echo "usage: pe-stand-in.sh exe|dll FILE WHAT_FOR" >&2; exit 2 ;;
esac
[ $# -eq 3 ] || { echo "usage: pe-stand-in.sh exe|dll FILE WHAT_FOR" >&2; exit 2; }
{
  printf 'MZ'
  head -c 58 /dev/zero
  printf '\100\000\000\000PE\000\000\114\001'
  head -c 14 /dev/zero
  printf '\340\000'
  printf '%b' "$flags"
  printf '\013\001'
  head -c 222 /dev/zero
  printf 'stand-in %s %s\n' "$1" "$3"
} >"$2"
