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
win32) wine=$wine_dir/wine ;;
*) wine=$wine_dir/wine64 ;;
esac
wineserver=$wine_dir/wineserver
[ -x "$wine" ] || wine=$(command -v "$(basename "$wine")" || command -v wine || echo wine)
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo wineserver)
