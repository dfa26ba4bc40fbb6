#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over the program's sources,
# using the compile commands of a build directory; fails on any finding, and
# fails as well when clang-tidy could not run on every file.
#
#   check-tidy.sh BUILD_DIR
set -uo pipefail
build=${1:?usage: check-tidy.sh BUILD_DIR}
cd "$(dirname "$0")/.." || exit 1
command -v clang-tidy >/dev/null || { echo "FAIL: clang-tidy is not installed"; exit 1; }
[ -f "$build/compile_commands.json" ] || { echo "FAIL: no compile_commands.json in $build"; exit 1; }
# The Win32 backend is left to the compiler's warnings: its headers are
# mingw-w64's, which this clang-tidy does not read as the cross compiler does.
files=$(git ls-files 'src/*.cc' 2>/dev/null | grep -v -- '-win32' ||
  find src -name '*.cc' ! -name '*-win32.cc')
[ -n "$files" ] || { echo "FAIL: no sources to check"; exit 1; }
# Every finding is an error (.clang-tidy), so a clean file is a zero status;
# xargs passes on any other status, also that of a clang-tidy that could not
# start or could not parse a file.
# shellcheck disable=SC2086 # one file name a word
output=$(printf '%s\n' $files | xargs -P 2 -n 4 clang-tidy -p "$build" --quiet 2>&1)
status=$?
if [ $status -ne 0 ]; then
  printf '%s\n' "$output"
  echo "FAIL: clang-tidy has findings or did not run (status $status)"
  exit 1
fi
echo "clang-tidy: no findings in $(wc -w <<<"$files") files"
