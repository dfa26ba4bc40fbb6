# shellcheck shell=bash
# The Wine environment of the Windows tests. Sourced, not run.
# WINEPREFIX and WINEARCH come from CTest (a prefix of the build tree, 32-bit
# for the 32-bit program); the rest is fixed here.
: "${WINEPREFIX:?WINEPREFIX names the test prefix}"
export WINEPREFIX
export WINEARCH=${WINEARCH:-win64}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine_dir=/usr/lib/wine
# wine starts 32-bit and 64-bit programs alike; wine64 only 64-bit ones.
case $WINEARCH in
win32) wine_program=$wine_dir/wine ;;
*) wine_program=$wine_dir/wine64 ;;
esac
wineserver=$wine_dir/wineserver
[ -x "$wine_program" ] ||
  wine_program=$(command -v "$(basename "$wine_program")" || command -v wine || echo wine)
# What the tests start programs with: Wine, started again when its client
# failed before the program existed (wine-start.sh).
# shellcheck disable=SC2034 # used by the scripts that source this file
wine=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-start.sh
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo wineserver)
