#!/usr/bin/env bash
# Measures what the installer costs on top of the work it hands to tar.
#
#   bash bench/run.sh [RUNS]
#
# 1. A realistic distribution (5 archives, about 40 MB and 3000 files
#    expanded) installed by install.exe, against the same tar commands and
#    copies done by hand, put on disk as the installer puts them (sync of the
#    copies and their directory), runs interleaved: median wall times and
#    their ratio.
# 2. The fixed cost: install.exe with a tar.exe that does nothing, against a
#    plain program that starts the same number of children.
# 3. The installer's own peak memory (maximum resident set, from the run with
#    the do-nothing tar.exe, whose children are far smaller).
# 4. The same fixed cost and memory over registry stores of about 2,000,
#    20,000 and 60,000 unrelated keys, each against its floor, measured in
#    the same run: one plain read and parse of that store and one write of it
#    (bench/store_floor.cc), and the parse's speed.
# 5. The shipped program where it runs: the 32-bit install.exe of the
#    windows-i686 preset under 32-bit Wine, with a tar.exe that does nothing
#    (bench/do_nothing_tar.cc), against a plain Windows program that starts
#    the same children the same way (bench/spawn_children_win32.cc), runs
#    interleaved in one fresh 32-bit prefix with one wineserver kept alive.
# 6. An up-to-date logon: the shipped program run from a distribution on a
#    drive of type network (N:) into an install directory where everything
#    is installed already, so that it has nothing to do, against a plain
#    Windows program that starts and ends (bench/spawn_children_win32.cc
#    starting no child), from the same drive, runs interleaved; then the
#    same logon with the release kit's list, which checks the 3000 files
#    the archives brought before it says nothing is new.
# Not a test: it reports figures and judges nothing.
set -euo pipefail

runs=${1:-5}
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
scripts/ensure-packages.sh posix >/dev/null
command -v /usr/bin/time >/dev/null || { echo "bench: needs GNU time (apt-get install time)" >&2; exit 1; }
cmake --preset posix >/dev/null
cmake --build --preset posix --target installer >/dev/null
program="$repo/build/posix/install.exe"
command -v i686-w64-mingw32-g++ >/dev/null ||
  { echo "bench: needs i686-w64-mingw32-g++ (scripts/ensure-packages.sh windows)" >&2; exit 1; }
cmake --preset windows-i686 >/dev/null
cmake --build --preset windows-i686 --target installer >/dev/null
shipped="$repo/build/windows-i686/install.exe"
work=$(mktemp -d "${TMPDIR:-/tmp}/pendrake-bench.XXXXXX")
prefix_made=no
cleanup() {
  if [ "$prefix_made" = yes ]; then bash "$repo/tests/wine/prefix.sh" cleanup >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config"
g++ -O2 -o "$work/spawn_children" bench/spawn_children.cc
g++ -O2 -std=c++17 -I src -o "$work/store_floor" bench/store_floor.cc src/platform/regedit4.cc \
  src/platform/regedit4_line.cc src/platform/hex_text.cc
i686-w64-mingw32-g++ -O2 -std=c++17 -static -s -o "$work/do_nothing_tar.exe" bench/do_nothing_tar.cc
i686-w64-mingw32-g++ -O2 -std=c++17 -static -s -o "$work/spawn_children_win32.exe" bench/spawn_children_win32.cc
i686-w64-mingw32-g++ -O2 -std=c++17 -static -s -o "$work/drive_type.exe" tests/wine/drive_type.cc

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ms() { awk -v ns="$1" 'BEGIN { printf "%.1f", ns / 1e6 }'; }
# list_ms NS...: each time in milliseconds, on one line.
list_ms() {
  local t
  for t in "$@"; do printf '%s ' "$(ms "$t")"; done
}
# interleaved PAIRS FIRST SECOND FIRST_TIMES SECOND_TIMES: runs the commands
# FIRST and SECOND (each leaving its time in $took) PAIRS times each, every
# pair in the other order from the last, so that a slow spell of the machine
# falls on both sides; the times go to the arrays named.
interleaved() {
  local -n first_times=$4 second_times=$5
  local pair
  for pair in $(seq 1 "$1"); do
    if [ $((pair % 2)) -eq 0 ]; then
      "$3"
      second_times+=("$took")
    fi
    "$2"
    first_times+=("$took")
    if [ $((pair % 2)) -eq 1 ]; then
      "$3"
      second_times+=("$took")
    fi
  done
}

echo "Making the distribution..."
dist="$work/dist"
"$repo/scripts/make-dist.sh" "$dist" "$program" >/dev/null
rm "$dist"/*.bz2
head -c 9000 /dev/urandom | base64 >"$work/sample"
for part in 1 2 3 4 5; do
  tree="$work/tree$part/pendrake/lib/part$part"
  mkdir -p "$tree" "$work/tree$part/pendrake/bin"  # the tools bin directory, for the copies
  for i in $(seq 1 600); do
    { echo "file $part/$i"; cat "$work/sample"; } >"$tree/f$i.txt"
  done
  (cd "$work/tree$part" && tar -cjf "$dist/part$part.bz2" pendrake)
  rm -rf "$work/tree$part"
done
archives=(part1.bz2 part2.bz2 part3.bz2 part4.bz2 part5.bz2)
expanded=$((5 * 600 * $(stat -c %s "$work/sample") / 1000000))

restore() {
  local archive
  for archive in "$1"/*.installed; do [ -e "$archive" ] && mv "$archive" "${archive%.installed}"; done
  return 0
}

by_installer=()
by_hand=()
echo "Installing $runs times each way (${#archives[@]} archives, about $expanded MB)..."
for _ in $(seq 1 "$runs"); do
  rm -rf "$work/inst" "$XDG_CONFIG_HOME"
  restore "$dist"
  sync
  start=$(now)
  (cd "$dist" && ./install.exe "$work/inst" >/dev/null)
  by_installer+=($(($(now) - start)))

  rm -rf "$work/inst"
  restore "$dist"
  sync
  start=$(now)
  (
    cd "$dist"
    mkdir "$work/inst"
    for archive in "${archives[@]}"; do
      ./tar.exe -xf"$archive" --use-compress-program=bzip2 --directory="$work/inst"
    done
    for file in install.exe tar.exe bzip2.exe cygwinb19.dll; do
      cp -p "$file" "$work/inst/pendrake/bin/" 2>/dev/null || true
    done
    # As durable as the installer leaves them: the copies and their
    # directory on disk.
    sync "$work/inst/pendrake/bin/"* "$work/inst/pendrake/bin"
  )
  by_hand+=($(($(now) - start)))
done
echo "  install.exe (ms): $(list_ms "${by_installer[@]}")"
echo "  by hand (ms):     $(list_ms "${by_hand[@]}")"
installer_ms=$(printf '%s\n' "${by_installer[@]}" | median)
hand_ms=$(printf '%s\n' "${by_hand[@]}" | median)

echo "Measuring the fixed cost..."
rm -rf "$work/inst"
sync
noop="$work/noop"
mkdir -p "$noop"
cp "$program" "$noop/install.exe"
cp /bin/true "$noop/tar.exe"
cp "$dist/bzip2.exe" "$dist/cygwinb19.dll" "$noop/"
for archive in "${archives[@]}"; do : >"$noop/$archive"; done
fixed=()
bare=()
for _ in $(seq 1 $((runs * 4))); do
  rm -rf "$work/inst-noop" "$XDG_CONFIG_HOME"
  restore "$noop"
  sync
  start=$(now)
  # Without the tools bin directory no copy is made, and the run ends
  # incomplete: the cost is the installer's own.
  (cd "$noop" && ./install.exe "$work/inst-noop" >/dev/null) || true
  fixed+=($(($(now) - start)))
  start=$(now)
  (cd "$noop" && "$work/spawn_children" "${#archives[@]}")
  bare+=($(($(now) - start)))
done
echo "  install.exe (ms):   $(list_ms "${fixed[@]}")"
echo "  plain program (ms): $(list_ms "${bare[@]}")"
fixed_ms=$(printf '%s\n' "${fixed[@]}" | median)
bare_ms=$(printf '%s\n' "${bare[@]}" | median)

rm -rf "$work/inst-noop" "$XDG_CONFIG_HOME"
restore "$noop"
peak_kb=$( (cd "$noop" && /usr/bin/time -f %M ./install.exe "$work/inst-noop" 2>&1 >/dev/null) | tail -n 1 || true)

# make_store KEYS FILE: a store as a registry export lists it, parents
# first, of KEYS keys below Software\Vendor..\App...\Settings, each with
# a text and, for every third, a number.
make_store() {
  awk -v keys="$1" 'BEGIN {
    printf "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software]\r\n\r\n"
    per_app = int(keys / 200); if (per_app < 1) per_app = 1
    n = 0
    for (v = 0; v < 20; v++) {
      printf "[HKEY_CURRENT_USER\\Software\\Vendor%02d]\r\n\r\n", v
      for (a = 0; a < 10; a++) {
        base = sprintf("HKEY_CURRENT_USER\\Software\\Vendor%02d\\App%03d", v, a)
        printf "[%s]\r\n\r\n[%s\\Settings]\r\n\r\n", base, base
        for (i = 0; i < per_app; i++) {
          printf "[%s\\Settings\\Item%05d]\r\n\"Value\"=\"data %d\"\r\n", base, i, n
          if (n % 3 == 0) printf "\"Count\"=dword:%08x\r\n", n
          printf "\r\n"
          n++
        }
      }
    }
  }' >"$2"
}

echo "Measuring over large registry stores..."
store_rows=()
for keys in 2000 20000 60000; do
  make_store "$keys" "$work/store-$keys.reg"
  bytes=$(stat -c %s "$work/store-$keys.reg")
  cp "$work/store-$keys.reg" "$work/floor.reg"
  read -r floor_read floor_write _ < <(cd "$work" && ./store_floor floor.reg $((runs * 2)))
  with_store=()
  for _ in $(seq 1 $((runs * 2))); do
    rm -rf "$work/inst-noop" "$XDG_CONFIG_HOME"
    mkdir -p "$XDG_CONFIG_HOME/pendrake"
    cp "$work/store-$keys.reg" "$XDG_CONFIG_HOME/pendrake/HKEY_CURRENT_USER.reg"
    restore "$noop"
    sync
    start=$(now)
    (cd "$noop" && ./install.exe "$work/inst-noop" >/dev/null) || true
    with_store+=($(($(now) - start)))
  done
  store_ms=$(printf '%s\n' "${with_store[@]}" | median)
  rm -rf "$work/inst-noop"
  cp "$work/store-$keys.reg" "$XDG_CONFIG_HOME/pendrake/HKEY_CURRENT_USER.reg"
  restore "$noop"
  store_kb=$( (cd "$noop" && /usr/bin/time -f %M ./install.exe "$work/inst-noop" 2>&1 >/dev/null) | tail -n 1 || true)
  store_rows+=("$keys $bytes $store_ms $floor_read $floor_write $store_kb")
done

echo "Measuring the shipped program under 32-bit Wine..."
export WINEPREFIX="$work/wineprefix" WINEARCH=win32
# shellcheck source=tests/wine/wine-env.sh
source "$repo/tests/wine/wine-env.sh"
# Timed as Wine starts them. Wine 8 ends about one start in a thousand
# before the program exists (status 1, "wine client error:0: ...";
# docs/testing.md), and the benchmark starts Wine about 500 times: such a
# start is made again, as the tests' wrapper makes it, its time left out,
# and counted in wine_restarts, which the report gives.
wine=$wine_program
wine_restarts=0
# wine_start DIR PROGRAM ARGUMENT...: PROGRAM run from DIR under Wine, what
# it printed in $work/wine-out (and what Wine printed after it, when it
# failed), its status in wine_status and the time of its start in took.
wine_start() {
  local dir=$1 tries
  shift
  for tries in 1 2 3; do
    start=$(now)
    wine_status=0
    (cd "$dir" && "$wine" "$@" >"$work/wine-out" 2>"$work/wine-err") || wine_status=$?
    took=$(($(now) - start))
    if [ "$wine_status" -eq 1 ] && [ "$tries" -lt 3 ] &&
      grep -q '^wine client error:0: ' "$work/wine-err"; then
      wine_restarts=$((wine_restarts + 1))
      continue
    fi
    break
  done
  [ "$wine_status" -eq 0 ] || cat "$work/wine-err" >>"$work/wine-out"
}
prefix_made=yes
# A fresh prefix, its wineserver kept running and warmed up once.
bash "$repo/tests/wine/prefix.sh" setup >"$work/prefix.log" 2>&1 ||
  { cat "$work/prefix.log" >&2; echo "bench: no 32-bit Wine prefix (scripts/ensure-packages.sh windows)" >&2; exit 1; }
wine_version=$("$wine" --version 2>/dev/null || echo Wine)
# The distribution in C:\DIST as the installer requires it: the program, the
# tools, the runtime DLL and the archives (empty: tar.exe reads none).
wdist="$WINEPREFIX/drive_c/dist"
winst="$WINEPREFIX/drive_c/inst"
mkdir -p "$wdist"
cp "$shipped" "$wdist/install.exe"
cp "$work/do_nothing_tar.exe" "$wdist/tar.exe"
cp "$dist/bzip2.exe" "$dist/cygwinb19.dll" "$wdist/"
for archive in "${archives[@]}"; do : >"$wdist/$archive"; done
# wine_install: one run into a fresh C:\INST. The archives would make the
# tools bin directory; with a tar.exe that does nothing it is made first, so
# the copies are made and the run is complete: the installer's whole work
# but the expanding. Its status and transcript are kept.
wine_install() {
  rm -rf "$winst"
  mkdir -p "$winst/pendrake/bin"
  restore "$wdist"
  sync
  wine_start "$wdist" "$wdist/install.exe" 'C:\inst'
}
# plain_wine DIR PROGRAM ARGUMENT: a plain Windows program run from DIR and
# timed into $took; what Wine printed shows when it fails.
plain_wine() {
  wine_start "$1" "$2" "$3"
  if [ "$wine_status" -ne 0 ]; then
    cat "$work/wine-out" >&2
    echo "bench: the plain Windows program failed under Wine, with status $wine_status" >&2
    exit 1
  fi
}
wine_children() { plain_wine "$wdist" "$work/spawn_children_win32.exe" "${#archives[@]}"; }
# Once untimed: loads the programs into the page cache and the mount table
# into the registry, and shows the run completes.
wine_install
if [ "$wine_status" -ne 0 ] || [ "$(tail -n 1 "$work/wine-out" | tr -d '\r')" != "Install Complete" ]; then
  cat "$work/wine-out" >&2
  echo "bench: install.exe under Wine ended with status $wine_status" >&2
  exit 1
fi
wine_children
# Single runs here vary by a factor of two with what else the machine does:
# many pairs, each in the other order from the last, so that a slow spell
# falls on both sides.
wine_runs=$((runs * 16))
wine_install_timed() {
  wine_install
  [ "$wine_status" -eq 0 ] || { cat "$work/wine-out" >&2; echo "bench: install.exe under Wine ended with status $wine_status" >&2; exit 1; }
}
# measure_pair WHAT FIRST SECOND: runs of FIRST and of SECOND, interleaved
# under Wine; their medians in first_ms and second_ms.
measure_pair() {
  local pair_first=() pair_second=()
  interleaved "$wine_runs" "$2" "$3" pair_first pair_second
  echo "  $1 (ms): $(list_ms "${pair_first[@]}")"
  echo "  plain program (ms): $(list_ms "${pair_second[@]}")"
  first_ms=$(printf '%s\n' "${pair_first[@]}" | median)
  second_ms=$(printf '%s\n' "${pair_second[@]}" | median)
}
measure_pair install.exe wine_install_timed wine_children
wine_fixed_ms=$first_ms
wine_bare_ms=$second_ms

echo "Measuring an up-to-date logon from a network drive under 32-bit Wine..."
# The distribution again, as drive N: of type network. Wine reports a newly
# set drive type some seconds late: the runs wait until it says network.
ndist="$work/netdist"
mkdir -p "$ndist"
cp "$wdist/install.exe" "$wdist/tar.exe" "$wdist/bzip2.exe" "$wdist/cygwinb19.dll" "$ndist/"
cp "$work/spawn_children_win32.exe" "$ndist/plain.exe"
for archive in "${archives[@]}"; do : >"$ndist/$archive"; done
ln -sfn "$ndist" "$WINEPREFIX/dosdevices/n:"
"$wine" reg add 'HKLM\Software\Wine\Drives' /v n: /d network /f </dev/null >/dev/null 2>&1
# shellcheck source=tests/wine/drive-type.sh
source "$repo/tests/wine/drive-type.sh"
wait_drive_type "$work/drive_type.exe" "N:\\" 4 >&2 ||
  { echo "bench: N: is not reported as a network drive" >&2; exit 1; }
# The first logon installs (the tools bin directory made first, as the
# archives would make it) and notes what it installed; every later one has
# nothing to do.
rm -rf "$winst"
mkdir -p "$winst/pendrake/bin"
wine_start "$ndist" 'N:\install.exe' 'C:\inst'
[ "$(tail -n 1 "$work/wine-out" | tr -d '\r')" = "Install Complete" ] ||
  { cat "$work/wine-out" >&2; echo "bench: the first logon did not complete" >&2; exit 1; }
logon_run() {
  wine_start "$ndist" 'N:\install.exe' 'C:\inst'
  if [ "$wine_status" -ne 0 ] ||
    [ "$(tail -n 1 "$work/wine-out" | tr -d '\r')" != 'pendrake is installed in C:\inst: nothing new to install.' ]; then
    cat "$work/wine-out" >&2
    echo "bench: the up-to-date logon ended otherwise, with status $wine_status" >&2
    exit 1
  fi
}
plain_run() { plain_wine "$ndist" 'N:\plain.exe' 0; }
# measure_logons WHAT: up-to-date logons and plain runs, interleaved; their
# medians in logon_ms and plain_ms.
measure_logons() {
  logon_run
  plain_run
  measure_pair "$1" logon_run plain_run
  logon_ms=$first_ms
  plain_ms=$second_ms
}
measure_logons "up-to-date logon"

echo "Measuring the same logon with the release kit's list: 3000 files checked..."
# A list that names, for each archive, the 600 files of the realistic one,
# and those files in the install directory, as the first logon left them:
# each later logon looks at every one before it says nothing is new.
{
  for part in 1 2 3 4 5; do
    printf 'archive 0 %s part%s.bz2\r\n' "$(printf '%064d' "$part")" "$part"
    printf 'd - 2001-02-03 04:05:06 pendrake/\r\nd - 2001-02-03 04:05:06 pendrake/lib/\r\n'
    printf 'd - 2001-02-03 04:05:06 pendrake/lib/part%s/\r\n' "$part"
    for i in $(seq 1 600); do
      printf 'f %s 2001-02-03 04:05:06 pendrake/lib/part%s/f%s.txt\r\n' \
        $(($(stat -c %s "$work/sample") + ${#part} + ${#i} + 7)) "$part" "$i"
    done
  done
} >"$ndist/CONTENTS.LST"
for part in 1 2 3 4 5; do
  mkdir -p "$winst/pendrake/lib/part$part"
  for i in $(seq 1 600); do
    { echo "file $part/$i"; cat "$work/sample"; } >"$winst/pendrake/lib/part$part/f$i.txt"
  done
done
# The note names the archives by their digests once a run installs them
# with the list: one more logon that installs, then only checking ones.
rm -f "$winst/installed-archives.txt"
wine_start "$ndist" 'N:\install.exe' 'C:\inst'
[ "$(tail -n 1 "$work/wine-out" | tr -d '\r')" = "Install Complete" ] ||
  { cat "$work/wine-out" >&2; echo "bench: the logon with the list did not complete" >&2; exit 1; }
first_logon_ms=$logon_ms
first_plain_ms=$plain_ms
measure_logons "up-to-date logon, 3000 files checked"
checked_ms=$logon_ms
checked_plain_ms=$plain_ms
logon_ms=$first_logon_ms
plain_ms=$first_plain_ms

echo
echo "pendrake installer benchmark, $(date -u +%Y-%m-%d), $(nproc) cores, median of $runs (fixed cost: of $((runs * 4)); stores: of $((runs * 2)))"
printf '%-44s %10s ms\n' "install.exe, ${#archives[@]} archives, ~$expanded MB:" "$(ms "$installer_ms")"
printf '%-44s %10s ms\n' "the same tar commands and copies by hand:" "$(ms "$hand_ms")"
awk -v a="$installer_ms" -v b="$hand_ms" 'BEGIN { printf "%-44s %10.3f (target: at most 1.02)\n", "ratio:", a / b }'
printf '%-44s %10s ms\n' "install.exe with a tar.exe that does nothing:" "$(ms "$fixed_ms")"
printf '%-44s %10s ms\n' "a program starting the same ${#archives[@]} children:" "$(ms "$bare_ms")"
awk -v a="$fixed_ms" -v b="$bare_ms" 'BEGIN { printf "%-44s %10.2f (target: at most 1.5)\n", "fixed-cost ratio:", a / b }'
awk -v kb="$peak_kb" 'BEGIN { printf "%-44s %10.2f MB (target: under 4)\n", "install.exe peak memory:", kb / 1024 }'
echo
echo "Over a registry store (fixed cost with a do-nothing tar.exe; floor: one read and parse, one write):"
printf '%7s %8s %10s %10s %10s %12s %10s %10s %10s\n' keys MB "fixed ms" "floor ms" "limit ms" "parse MB/s" "peak MB" "limit MB" verdict
for row in "${store_rows[@]}"; do
  read -r keys bytes store_ms floor_read floor_write store_kb <<<"$row"
  awk -v keys="$keys" -v bytes="$bytes" -v fixed="$store_ms" -v empty="$fixed_ms" \
    -v fr="$floor_read" -v fw="$floor_write" -v kb="$store_kb" -v empty_kb="$peak_kb" 'BEGIN {
      mb = bytes / 1e6; floor = fr + fw; limit = empty / 1e6 + 2 * floor
      speed = mb / (fr / 1000); peak = kb / 1024; peak_limit = 3 * bytes / 1048576 + empty_kb / 1024
      ok = (fixed / 1e6 <= limit && peak <= peak_limit && speed >= 50) ? "ok" : "MISSED"
      printf "%7d %8.2f %10.1f %10.1f %10.1f %12.0f %10.2f %10.2f %10s\n", keys, mb, fixed / 1e6, floor, limit, speed, peak, peak_limit, ok
    }'
done
echo
echo "The shipped program (build/windows-i686/install.exe) under 32-bit $wine_version, median of $wine_runs:"
printf '%-44s %10s ms\n' "install.exe with a tar.exe that does nothing:" "$(ms "$wine_fixed_ms")"
printf '%-44s %10s ms\n' "plain Windows program, the same ${#archives[@]} children:" "$(ms "$wine_bare_ms")"
awk -v a="$wine_fixed_ms" -v b="$wine_bare_ms" 'BEGIN { printf "%-44s %10.3f\n", "ratio:", a / b }'
echo
echo "An up-to-date logon from a network drive under 32-bit $wine_version, median of $wine_runs:"
printf '%-44s %10s ms\n' "install.exe with nothing new to install:" "$(ms "$logon_ms")"
printf '%-44s %10s ms\n' "a plain Windows program that starts and ends:" "$(ms "$plain_ms")"
awk -v a="$logon_ms" -v b="$plain_ms" 'BEGIN { printf "%-44s %10.3f (target: at most 1.5)\n", "ratio:", a / b }'
printf '%-44s %10s ms\n' "the same with the list, 3000 files checked:" "$(ms "$checked_ms")"
printf '%-44s %10s ms\n' "the plain program, in the same runs:" "$(ms "$checked_plain_ms")"
awk -v a="$checked_ms" -v b="$checked_plain_ms" 'BEGIN { printf "%-44s %10.3f\n", "ratio:", a / b }'
echo "Wine started again after its client failed before the program existed: $wine_restarts of its starts (their time left out)."
