#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over the program's sources,
# using the compile commands of a build directory; fails on any finding, and
# fails as well when clang-tidy could not run on every file.
#
#   check-tidy.sh BUILD_DIR          the portable code and the POSIX backend
#   check-tidy.sh BUILD_DIR win32    the Win32 backend, from a mingw-w64 build
set -uo pipefail
build=${1:?usage: check-tidy.sh BUILD_DIR [win32]}
backend=${2:-}
cd "$(dirname "$0")/.." || exit 1
command -v clang-tidy >/dev/null || { echo "FAIL: clang-tidy is not installed"; exit 1; }
[ -f "$build/compile_commands.json" ] || { echo "FAIL: no compile_commands.json in $build"; exit 1; }
extra=()
if [ "$backend" = win32 ]; then
  files=$(git ls-files 'src/*-win32.cc' 2>/dev/null || find src -name '*-win32.cc')
  # clang reads the Win32 sources as the cross compiler does: its target,
  # and its C++ library's and mingw-w64's headers in its order; clang's own
  # stand in for the compiler's built-in ones (the intrinsics).
  compiler=$(grep -m 1 -oE '"command": "[^ ]+' "$build/compile_commands.json" | cut -d'"' -f4)
  target=$(basename "$compiler" | grep -oE '^[a-z0-9_]+-w64-mingw32')
  [ -n "$target" ] || { echo "FAIL: $build is no mingw-w64 build ($compiler)"; exit 1; }
  extra=(--extra-arg=--target="$target" --extra-arg=-nostdinc++)
  while read -r dir; do extra+=(--extra-arg=-isystem"$dir"); done < <(
    echo | "$compiler" -E -x c++ - -v 2>&1 |
      sed -n '/#include <...> search starts here:/,/End of search list./p' | grep '^ ' |
      grep -vE '/lib/gcc/[^/]+/[^/]+/include(-fixed)?$')
  [ ${#extra[@]} -gt 2 ] || { echo "FAIL: no include directories from $compiler"; exit 1; }
else
  files=$(git ls-files 'src/*.cc' 2>/dev/null | grep -v -- '-win32' ||
    find src -name '*.cc' ! -name '*-win32.cc')
fi
[ -n "$files" ] || { echo "FAIL: no sources to check"; exit 1; }
# Every finding is an error (.clang-tidy), so a clean file is a zero status;
# xargs passes on any other status, also that of a clang-tidy that could not
# start or could not parse a file.
# shellcheck disable=SC2086 # one file name a word
output=$(printf '%s\n' $files | xargs -P 2 -n 4 clang-tidy -p "$build" --quiet "${extra[@]}" 2>&1)
status=$?
if [ $status -ne 0 ]; then
  printf '%s\n' "$output"
  echo "FAIL: clang-tidy has findings or did not run (status $status)"
  exit 1
fi
echo "clang-tidy: no findings in $(wc -w <<<"$files") files${backend:+ of the $backend backend}"
