#!/usr/bin/env bash
# A fleet: four machines install from one writable distribution directory on
# a network drive, first all at the same time, then, made fresh again, one
# after another; then one logs on a second time, and one whose C:\TOOLS is a
# file of the user's is refused. Each runs the README's logon script,
# docs/login-script.bat, as it ships.
#
#   fleet.sh INSTALL_EXE TAR_SHIM_EXE
#
# A machine is a 32-bit Wine prefix with its own wineserver, registry and
# drive C:; two report Windows 95, two NT 4.0. In each, drive N: is the same
# directory on this machine, of type network (HKLM\Software\Wine\Drives), so
# the four runs of one round are four processes in four Wine "machines" that
# share nothing but that directory.
#
# The script's "net use" line is the one line that does not run here: Wine has
# no network redirector to connect N: to a share. The script runs it only
# where N:\install.exe is missing, and here N: is connected beforehand, as on
# a machine that keeps the share connected from one logon to the next. Every
# other line runs as written.
#
# Every install must end "Install Complete" with status 0 (the script's status
# 0 branch), with the whole transcript, its own files in its own C:\TOOLS and
# its own exact mount table; the refused one "Nothing was changed." with
# status 1 (the script's status 1 branch). After each round the distribution
# must be byte for byte and name for name what it was: no ".installed" marks,
# nothing added.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

program=$1
tar_shim=$2
dist="$work/dist"
script_dir="$repo/docs"
script_name=login-script.bat
machines=(m1 m2 m3 m4)
versions=(win95 win95 nt40 nt40)
archives=(base.bz2 extra.bz2 manual.bz2)

export WINEARCH=win32
export WINEPREFIX="$work/template"
# shellcheck source=tests/wine/wine-env.sh
source "$repo/tests/wine/wine-env.sh"
# The tests' tar.exe runs GNU tar through a script that is not part of the
# distribution: here one that first makes the runs of the first round meet at
# their first archive (fleet-tar.sh), so that all four are in the middle of
# their install at once.
export PENDRAKE_TAR_SCRIPT="Z:${repo//\//\\}\\tests\\e2e\\fleet-tar.sh"
export PENDRAKE_FLEET_MEET="$work/meet" PENDRAKE_FLEET_SIZE=${#machines[@]}
export PENDRAKE_FLEET_FIRST=${archives[0]}

# on MACHINE COMMAND...: COMMAND with MACHINE's prefix.
on() {
  local machine=$1
  shift
  WINEPREFIX="$work/$machine" "$@"
}

# stop MACHINE: MACHINE's wineserver stopped, its socket directory and its
# prefix removed. Wine names the socket directory's parent, a directory of
# the temporary directory, in the prefix's file "wineserver"; the socket
# directory is named after the prefix's device and inode.
stop() {
  local prefix="$work/$1" parent="" socket
  [ -d "$prefix" ] || return 0
  on "$1" "$wineserver" -k >/dev/null 2>&1 || true
  on "$1" "$wineserver" -w >/dev/null 2>&1 || true
  [ -f "$prefix/wineserver" ] && parent=$(cat "$prefix/wineserver")
  case $parent in
  wine-* | */wine-*)
    parent="${TMPDIR:-/tmp}/${parent##*/}"
    socket="$parent/server-$(stat -c %D "$prefix")-$(printf '%x' "$(stat -c %i "$prefix")")"
    rm -rf "$socket"
    rmdir "$parent" 2>/dev/null || true
    ;;
  esac
  rm -rf "$prefix"
}

# stop_all: every machine stopped; the transcripts stay in $work.
stop_all() {
  local machine
  for machine in template "${machines[@]}"; do stop "$machine"; done
}
trap stop_all EXIT

# The distribution: the program, the tests' tar.exe, bzip2, a stand-in DLL and
# three real archives.
"$repo/scripts/make-dist.sh" "$dist" "$program" "$tar_shim"
mkdir -p "$work/manual/pendrake/doc"
seq 1 200000 >"$work/manual/pendrake/doc/manual.txt"
(cd "$work/manual" && tar -cjf "$dist/manual.bz2" pendrake)

# listing: every entry of the distribution with its type, mode, size, time
# and, for a file, its checksum.
listing() {
  (cd "$dist" && find . -printf '%y %m %s %T@ %p\n' | LC_ALL=C sort &&
    find . -type f -exec sha256sum {} + | LC_ALL=C sort -k 2)
}
listing >"$work/dist.before"

# One fresh prefix, N: added, copied for each machine. Its registry is
# written out when its wineserver stops. Wine rewrites its registry files in
# place, so they are copied; the system directory, which no run writes, is
# shared by hard links.
"$wine" wineboot -i >/dev/null 2>&1 || { fail "wineboot could not make a prefix"; finish; }
ln -sfn "$dist" "$WINEPREFIX/dosdevices/n:"
"$wine" reg add 'HKLM\Software\Wine\Drives' /v n: /d network /f </dev/null >/dev/null ||
  fail "drive N: could not be made a network drive"
"$wineserver" -k >/dev/null 2>&1 || true
"$wineserver" -w >/dev/null 2>&1 || true
system=drive_c/windows/system32
for machine in "${machines[@]}"; do
  mkdir "$work/$machine"
  tar -C "$WINEPREFIX" --exclude="./$system" --exclude=./wineserver -cf - . |
    tar -C "$work/$machine" -xf -
  cp -al "$WINEPREFIX/$system" "$work/$machine/$system"
done
stop template

# Each machine's wineserver started and kept running, its Windows version
# set, and one call made, so that the runs of a round start together.
for i in "${!machines[@]}"; do
  (
    on "${machines[i]}" "$wineserver" -p
    on "${machines[i]}" "$wine" winecfg /v "${versions[i]}" </dev/null >/dev/null 2>&1 &&
      touch "$work/${machines[i]}.ready"
    on "${machines[i]}" "$wine" cmd /c exit </dev/null >/dev/null 2>&1
  ) &
done
wait
for i in "${!machines[@]}"; do
  [ -e "$work/${machines[i]}.ready" ] || fail "${machines[i]} cannot be set to ${versions[i]}"
done

# logon MACHINE ROUND: the logon script on MACHINE, run from its own
# directory as a logon script is; its console in $work/MACHINE.ROUND.out.
logon() {
  local machine=$1 round=$2
  (cd "$script_dir" && on "$machine" "$wine" cmd /c "$script_name" </dev/null \
    >"$work/$machine.$round.out" 2>"$work/$machine.$round.err") || true
}

# What the script prints when install ended with status 0.
crlf "pendrake: install finished with status 0; C:\\PENDRAKE.LOG has what it printed." \
  >"$work/expected.script"
{
  head_lines 'C:\TOOLS' "${archives[@]}"
  for archive in "${archives[@]}"; do archive_lines //C/TOOLS "$archive" "Completed OK"; done
  crlf 'Copying install files to C:\TOOLS' 'Install Complete'
} >"$work/expected.log"
crlf 'path=C:\TOOLS\pendrake\bin;%path%' >"$work/expected.setenv"
mount_table_query 'C:\TOOLS' >"$work/expected.registry"
printf '%s\n' ./pendrake/bin/bzip2.exe ./pendrake/bin/cygwinb19.dll ./pendrake/bin/hello \
  ./pendrake/bin/install.exe ./pendrake/bin/lines ./pendrake/bin/tar.exe ./pendrake/doc/README \
  ./pendrake/doc/manual.txt ./setenv.bat >"$work/expected.files"

# check MACHINE ROUND: MACHINE ended complete with status 0, with its own
# files and its own mount table.
check() {
  local machine=$1 round=$2 c="$work/$1/dosdevices/c:" name="$1 (round $2)"
  expect_same "$name: the script's console" "$work/expected.script" "$work/$machine.$round.out"
  [ ! -s "$work/$machine.$round.err" ] ||
    fail "$name: standard error: $(cat "$work/$machine.$round.err")"
  expect_file "$c/PENDRAKE.LOG"
  [ -f "$c/PENDRAKE.LOG" ] && cp "$c/PENDRAKE.LOG" "$work/$machine.$round.log"
  expect_same "$name: what install printed" "$work/expected.log" "$c/PENDRAKE.LOG"
  # A REGEDIT4 copy of the registry entries the program may keep beside them
  # is not this test's subject.
  (cd "$c/TOOLS" 2>/dev/null && find . -type f | grep -v '^\./[^/]*\.reg$' | LC_ALL=C sort) \
    >"$work/$machine.files" || true
  expect_same "$name: the files in C:\\TOOLS" "$work/expected.files" "$work/$machine.files"
  [ "$("$c/TOOLS/pendrake/bin/hello" 2>/dev/null)" = "hello from pendrake" ] ||
    fail "$name: the expanded tool does not run"
  cmp -s "$work/manual/pendrake/doc/manual.txt" "$c/TOOLS/pendrake/doc/manual.txt" ||
    fail "$name: manual.txt is not the archive's"
  local file
  for file in install.exe tar.exe bzip2.exe cygwinb19.dll; do
    cmp -s "$dist/$file" "$c/TOOLS/pendrake/bin/$file" || fail "$name: $file was not copied"
  done
  expect_same "$name: setenv.bat" "$work/expected.setenv" "$c/TOOLS/setenv.bat"
  on "$machine" "$wine" reg query "HKCU\\$settings_tree" /s </dev/null >"$work/$machine.registry" ||
    true
  expect_same "$name: the mount table" "$work/expected.registry" "$work/$machine.registry"
}

# Round 1: all four at the same time, each waiting at its first archive
# until all have come that far.
mkdir "$PENDRAKE_FLEET_MEET"
for machine in "${machines[@]}"; do logon "$machine" 1 & done
wait
if [ -e "$PENDRAKE_FLEET_MEET.missed" ] ||
  [ "$(find "$PENDRAKE_FLEET_MEET" -type f | wc -l)" != "${#machines[@]}" ]; then
  fail "the runs of the first round did not all reach their first archive together:" \
    "$(ls "$PENDRAKE_FLEET_MEET")"
fi
rm -rf "$PENDRAKE_FLEET_MEET"
for machine in "${machines[@]}"; do check "$machine" 1; done
listing >"$work/dist.after1"
expect_same "the distribution after the runs at the same time" "$work/dist.before" \
  "$work/dist.after1"

# Round 2: four fresh machines again (no install directory, no settings tree,
# no log), one after another.
for machine in "${machines[@]}"; do
  rm -rf "$work/$machine/dosdevices/c:/TOOLS" "$work/$machine/dosdevices/c:/PENDRAKE.LOG"
  on "$machine" "$wine" reg delete 'HKCU\Software\Cygnus Solutions' /f </dev/null >/dev/null 2>&1 ||
    true
done
for machine in "${machines[@]}"; do
  logon "$machine" 2
  check "$machine" 2
done
listing >"$work/dist.after2"
expect_same "the distribution after the runs one after another" "$work/dist.before" \
  "$work/dist.after2"

# A second logon on m1: the distribution was left whole, so the run installs
# it again, over the first install, and is complete.
logon m1 3
check m1 3

# A logon on m2, where C:\TOOLS is a file of the user's: install refuses
# before any change, with status 1, and the script takes its status 1
# branch and shows what install printed.
c="$work/m2/dosdevices/c:"
rm -rf "$c/TOOLS"
printf "the user's own file\r\n" >"$c/TOOLS"
logon m2 3
{
  crlf "pendrake: install ended with status 1. What it printed:"
  cat "$c/PENDRAKE.LOG"
} >"$work/expected.refused"
expect_same "m2 (C:\\TOOLS a file): the script's console" "$work/expected.refused" "$work/m2.3.out"
tail -n 2 "$c/PENDRAKE.LOG" >"$work/m2.3.last"
crlf 'Unable to create C:\TOOLS directory' 'Nothing was changed.' >"$work/expected.last"
expect_same "m2 (C:\\TOOLS a file): the last lines install printed" "$work/expected.last" \
  "$work/m2.3.last"
[ "$(cat "$c/TOOLS")" = $'the user\'s own file\r' ] || fail "m2: the user's file C:\\TOOLS was changed"
on m2 "$wine" reg query "HKCU\\$settings_tree" /s </dev/null >"$work/m2.3.registry" || true
expect_same "m2 (C:\\TOOLS a file): the mount table of the run before" "$work/expected.registry" \
  "$work/m2.3.registry"
listing >"$work/dist.after3"
expect_same "the distribution after the last logons" "$work/dist.before" "$work/dist.after3"

# The README shows the script that was run here.
sed -n '/^    @echo off$/,/^    :end$/s/^    //p' "$repo/README.md" >"$work/readme.bat"
tr -d '\r' <"$script_dir/$script_name" >"$work/shipped.bat"
expect_same "the README's logon script" "$work/shipped.bat" "$work/readme.bat"

stop_all
finish
