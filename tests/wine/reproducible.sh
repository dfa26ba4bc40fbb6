#!/usr/bin/env bash
# Builds the program file twice more, from two copies of the sources at two
# other places, and fails unless all three are the same bytes; also fails
# when the program file names a directory of the machine that built it.
#
#   reproducible.sh PROGRAM SOURCE_DIR BUILD_DIR TOOLCHAIN_FILE BUILD_TYPE
set -uo pipefail
program=$1 source=$2 build=$3 toolchain=$4 build_type=$5
status=0
fail() { echo "FAIL: $*"; status=1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pendrake-repro.XXXXXX")
trap 'rm -rf "$work"' EXIT

# build_copy DIR: the program file built from a copy of the sources in DIR.
build_copy() {
  local dir=$1
  mkdir -p "$dir/src"
  cp -R "$source/CMakeLists.txt" "$source/cmake" "$source/src" "$dir/src/"
  if ! { cmake -S "$dir/src" -B "$dir/build" \
    -DCMAKE_TOOLCHAIN_FILE="$dir/src/cmake/$(basename "$toolchain")" \
    -DCMAKE_BUILD_TYPE="$build_type" -DPENDRAKE_TESTS=OFF >"$dir/log" 2>&1 &&
    cmake --build "$dir/build" --target installer -j 2 >>"$dir/log" 2>&1; }; then
    cat "$dir/log"
    return 1
  fi
}

build_copy "$work/a" || fail "the first copy did not build"
build_copy "$work/second-copy-elsewhere" || fail "the second copy did not build"
for copy in "$work/a/build/install.exe" "$work/second-copy-elsewhere/build/install.exe"; do
  [ -f "$copy" ] || continue
  cmp -s "$program" "$copy" || fail "$copy differs from $program: $(cmp "$program" "$copy" | head -1)"
done

# No directory of this machine: the sources, the build trees, the home.
for path in "$source" "$build" "$work" "$HOME" /usr/lib/gcc /tmp/; do
  if grep -qaF -- "$path" "$program"; then fail "$program names $path"; fi
done
[ $status -ne 0 ] || echo "three builds, the same $(stat -c %s "$program") bytes; no build path inside"
exit $status
