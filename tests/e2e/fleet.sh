#!/usr/bin/env bash
# A fleet, as days pass: four machines log on three times each from one
# distribution on a network drive, with the release kit's list of what each
# archive holds. The first logons come all at the same time and install
# everything; the second ones, one after another, find nothing new; before
# the third, one archive on the share is replaced by a new version, which
# each third logon installs alone. Then a second user logs on at two of the
# machines. A tool deleted on one machine and a file a power cut emptied on
# another are put back at their next logon, the others finding nothing new;
# an archive replaced by another of the same size and time is installed by
# every machine; and one machine whose C:\TOOLS is a file of the user's is
# refused. Each runs the README's logon script, docs/login-script.bat, as
# it ships.
#
# Every run appends its line to the one log on \\SERVER\LOGS that the
# script names: after each round the log must hold exactly one line more
# for each run, every line whole, naming its machine, its status and the
# last line the run printed; the rounds in which all four machines log on
# at once append at the same moment. A run while another machine holds the
# log's lock longer than the wait says that its line was not written, and
# ends as it would have.
#
#   fleet.sh INSTALL_EXE TAR_SHIM_EXE DRIVE_TYPE_EXE HOLD_LOG_LOCK_EXE
#
# A machine is a 32-bit Wine prefix with its own wineserver, registry and
# drive C:; two report Windows 95, two NT 4.0. In each, drive N: is the same
# directory on this machine, of type network (HKLM\Software\Wine\Drives), so
# the four runs of one round are four processes in four Wine "machines" that
# share nothing but that directory. No run starts before each machine's Wine
# reports N: as a network drive. \\SERVER\LOGS is another directory here,
# which each prefix maps as that UNC share (dosdevices/unc). Each machine's
# runs start with a host name of their own (a UTS namespace), which Wine
# gives as the computer's name: M1 to M4.
#
# The script's "net use" line is the one line that does not run here: Wine has
# no network redirector to connect N: to a share. The script runs it only
# where N:\install.exe is missing, and here N: is connected beforehand, as on
# a machine that keeps the share connected from one logon to the next. Every
# other line runs as written.
#
# Each machine's archive tool notes every archive it expands, with the
# archive's checksum: the tool must run once for each version of each
# archive, and never at a logon with nothing new. Every run's transcript,
# status (the script's branch), files and mount table are checked, and after
# each round the distribution must be byte for byte and name for name what
# it was: no ".installed" marks, nothing added.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

program=$1
tar_shim=$2
drive_type=$3
hold_log_lock=$4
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
# Where each machine's archive tool notes what it expands.
export PENDRAKE_FLEET_RUNS="$work/tar-runs"
mkdir "$PENDRAKE_FLEET_RUNS"

# on MACHINE COMMAND...: COMMAND with MACHINE's prefix, on a host named
# MACHINE in capitals: the computer's name Wine gives every program of the
# prefix, set when its server starts.
on() {
  local machine=$1
  shift
  # shellcheck disable=SC2016 # expanded by the inner shell
  WINEPREFIX="$work/$machine" unshare --uts sh -c 'hostname "$0" && exec "$@"' "${machine^^}" "$@"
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

# The distribution: the program, the tests' tar.exe, bzip2, a stand-in DLL,
# three real archives and their list, made from the archives' files.
"$repo/scripts/make-dist.sh" "$dist" "$program" "$tar_shim"
cp "$(dirname "$program")/remove.exe" "$dist/"
for archive in base extra; do
  mkdir "$work/$archive"
  tar -C "$work/$archive" -xjf "$dist/$archive.bz2"
done
mkdir -p "$work/manual/pendrake/doc"
seq 1 200000 >"$work/manual/pendrake/doc/manual.txt"
# make_list: each archive made again from its files, and the list of them.
make_list() {
  local archive
  for archive in "${archives[@]}"; do list_archive "$archive" "$work/${archive%.bz2}"; done \
    >"$dist/CONTENTS.LST"
}
make_list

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
mkdir -p "$work/logs" "$WINEPREFIX/dosdevices/unc/server"
ln -sfn "$work/logs" "$WINEPREFIX/dosdevices/unc/server/logs"
log="$work/logs/PENDRAKE.LOG"
"$wine" reg add 'HKLM\Software\Wine\Drives' /v n: /d network /f </dev/null >/dev/null ||
  fail "drive N: could not be made a network drive"
"$wineserver" -k >/dev/null 2>&1 || true
"$wineserver" -w >/dev/null 2>&1 || true
# A fresh user's registry and profile, for the second users.
cp "$WINEPREFIX/user.reg" "$work/fresh-user.reg"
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

# Wine reports a newly set drive type some seconds late: no logon before
# each machine sees N: as a network drive (type 4).
# shellcheck source=tests/wine/drive-type.sh
source "$repo/tests/wine/drive-type.sh"
for machine in "${machines[@]}"; do
  WINEPREFIX="$work/$machine" wait_drive_type "$drive_type" "N:\\" 4 ||
    { fail "$machine: N: is not a network drive"; finish; }
done

# logon MACHINE ROUND: the logon script on MACHINE, run from its own
# directory as a logon script is; its console in $work/MACHINE.ROUND.out.
logon() {
  local machine=$1 round=$2
  (cd "$script_dir" && on "$machine" "$wine" cmd /c "$script_name" </dev/null \
    >"$work/$machine.$round.out" 2>"$work/$machine.$round.err") || true
}

# The log: its heading, then one line for each run so far.
logged=0
# check_log MACHINE:STATUS...: the log holds one line more for each MACHINE
# that just logged on, each naming that machine, the user, its STATUS and
# the last line the run printed (C:\PENDRAKE.LOG's); and every line of it,
# old and new, is whole: seven columns, ended by CR LF.
check_log() {
  local entry machine status user last count=$#
  logged=$((logged + count))
  [ "$(head -n 1 "$log" 2>/dev/null)" = $'pendrake run (UTC)\tcomputer\tuser\tprogram\tinstall directory\tstatus\tlast line\r' ] ||
    fail "the log does not begin with its heading: $(head -n 1 "$log" 2>/dev/null | cat -A)"
  [ "$(wc -l <"$log")" = $((logged + 1)) ] ||
    fail "the log holds $(($(wc -l <"$log") - 1)) lines after $logged runs"
  tail -n +2 "$log" | grep -vP '^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\tM[1-4]\t[^\t]+\t(install|remove)\tC:\\TOOLS\tstatus \d\t[^\t]+\r$' \
    >"$work/log.broken" && fail "lines of the log are not whole: $(cat -A "$work/log.broken")"
  tail -n "$count" "$log" >"$work/log.new"
  for entry in "$@"; do
    machine=${entry%%:*}
    status=${entry#*:}
    user=${USER:-root}
    last=$(tail -n 1 "$work/$machine/dosdevices/c:/PENDRAKE.LOG" | tr -d '\r')
    grep -F "$(printf '\t%s\t%s\t' "${machine^^}" "$user")" "$work/log.new" | cut -f 6- |
      tr -d '\r' >"$work/log.$machine"
    printf 'status %s\t%s\n' "$status" "$last" >"$work/log.$machine.expected"
    expect_same "$machine: its line in the log" "$work/log.$machine.expected" "$work/log.$machine"
  done
}

# What the script prints when install ended with status 0.
crlf "pendrake: the tools are installed and up to date." >"$work/expected.script"
{
  head_lines 'C:\TOOLS' "${archives[@]}"
  for archive in "${archives[@]}"; do archive_lines //C/TOOLS "$archive" "Completed OK"; done
  crlf 'Copying install files to C:\TOOLS' 'Install Complete'
} >"$work/expected.log"
crlf 'path=C:\TOOLS\pendrake\bin;%path%' >"$work/expected.setenv"
mount_table_query 'C:\TOOLS' >"$work/expected.registry"
printf '%s\n' ./installed-archives.txt ./pendrake/bin/bzip2.exe ./pendrake/bin/cygwinb19.dll \
  ./pendrake/bin/hello ./pendrake/bin/install.exe ./pendrake/bin/lines ./pendrake/bin/tar.exe \
  ./pendrake/doc/README ./pendrake/doc/manual.txt ./setenv.bat >"$work/expected.files"
# What install prints at a logon with nothing new.
crlf "INSTALL - pendrake for Win95/NT Release 4" "" \
  'pendrake is installed in C:\TOOLS: nothing new to install.' >"$work/expected.nothing"

# tools_state MACHINE: every entry of MACHINE's C:\TOOLS with its type, size
# and time, and each file's checksum.
tools_state() {
  (cd "$work/$1/dosdevices/c:/TOOLS" && find . -printf '%y %s %T@ %p\n' | LC_ALL=C sort &&
    find . -type f -exec sha256sum {} + | LC_ALL=C sort -k 2)
}

# tar_runs MACHINE: each archive MACHINE's archive tool expanded, with the
# archive's checksum, in order.
tar_runs() { cat "$PENDRAKE_FLEET_RUNS/$1" 2>/dev/null || true; }
# archive_version NAME: NAME on the share as tar_runs names it.
archive_version() { printf '%s %s\n' "$1" "$(sha256sum <"$dist/$1" | cut -c 1-16)"; }

# check MACHINE ROUND LOG: MACHINE ended with status 0, having printed LOG,
# with its own files and its own mount table.
check() {
  local machine=$1 round=$2 log=$3 c="$work/$1/dosdevices/c:" name="$1 (logon $2)"
  expect_same "$name: the script's console" "$work/expected.script" "$work/$machine.$round.out"
  [ ! -s "$work/$machine.$round.err" ] ||
    fail "$name: standard error: $(cat "$work/$machine.$round.err")"
  expect_file "$c/PENDRAKE.LOG"
  [ -f "$c/PENDRAKE.LOG" ] && cp "$c/PENDRAKE.LOG" "$work/$machine.$round.log"
  expect_same "$name: what install printed" "$log" "$c/PENDRAKE.LOG"
  # The REGEDIT4 copies of the users' registry entries are checked apart.
  (cd "$c/TOOLS" 2>/dev/null && find . -type f | grep -v '^\./[^/]*\.reg$' | LC_ALL=C sort) \
    >"$work/$machine.files" || true
  expect_same "$name: the files in C:\\TOOLS" "$work/expected.files" "$work/$machine.files"
  [ "$("$c/TOOLS/pendrake/bin/hello" 2>/dev/null)" = "hello from pendrake" ] ||
    fail "$name: the expanded tool does not run"
  cmp -s "$work/manual/pendrake/doc/manual.txt" "$c/TOOLS/pendrake/doc/manual.txt" ||
    fail "$name: manual.txt is not the share's manual.bz2's"
  local file
  for file in install.exe tar.exe bzip2.exe cygwinb19.dll; do
    cmp -s "$dist/$file" "$c/TOOLS/pendrake/bin/$file" || fail "$name: $file was not copied"
  done
  expect_same "$name: setenv.bat" "$work/expected.setenv" "$c/TOOLS/setenv.bat"
  on "$machine" "$wine" reg query "HKCU\\$settings_tree" /s </dev/null >"$work/$machine.registry" ||
    true
  expect_same "$name: the mount table" "$work/expected.registry" "$work/$machine.registry"
  tar_runs "$machine" >"$work/$machine.$round.runs"
  local runs="$work/expected.runs"
  [ -f "$work/$machine.expected.runs" ] && runs="$work/$machine.expected.runs"
  expect_same "$name: the archives expanded so far" "$runs" "$work/$machine.$round.runs"
}

# Logon 1: all four at the same time, each waiting at its first archive
# until all have come that far. Each expands every archive once.
for archive in "${archives[@]}"; do archive_version "$archive"; done >"$work/expected.runs"
mkdir "$PENDRAKE_FLEET_MEET"
for machine in "${machines[@]}"; do logon "$machine" 1 & done
wait
if [ -e "$PENDRAKE_FLEET_MEET.missed" ] ||
  [ "$(find "$PENDRAKE_FLEET_MEET" -type f | wc -l)" != "${#machines[@]}" ]; then
  fail "the runs of the first logon did not all reach their first archive together:" \
    "$(ls "$PENDRAKE_FLEET_MEET")"
fi
rm -rf "$PENDRAKE_FLEET_MEET"
for machine in "${machines[@]}"; do check "$machine" 1 "$work/expected.log"; done
check_log m1:0 m2:0 m3:0 m4:0
listing >"$work/dist.after1"
expect_same "the distribution after the first logons" "$work/dist.before" "$work/dist.after1"

# Logon 2, one machine after another: nothing new on the share. No archive
# is expanded, and nothing of C:\TOOLS changes.
for machine in "${machines[@]}"; do
  tools_state "$machine" >"$work/$machine.tools.1"
  logon "$machine" 2
  check "$machine" 2 "$work/expected.nothing"
  check_log "$machine:0"
  tools_state "$machine" >"$work/$machine.tools.2"
  expect_same "$machine (logon 2): C:\\TOOLS" "$work/$machine.tools.1" "$work/$machine.tools.2"
done

# A logon on m2 while m1 holds the log's lock for longer than a run waits
# (20 seconds), as a machine appending at that moment holds it: the lock
# of one Wine machine keeps another's run out, as a network server's keeps
# another computer's. m2's run ends as it would have, and says that its
# line was not written; the log stays as it was.
cp "$log" "$work/log.before-held"
rm -f "$work/log-held" "$work/log-release"
on m1 "$wine" "$hold_log_lock" '\\SERVER\LOGS\PENDRAKE.LOG' "$work/log-held" "$work/log-release" \
  >"$work/hold-log-lock.out" 2>&1 &
holder=$!
await "m1 to hold the log's lock" test -e "$work/log-held"
logon m2 2b
touch "$work/log-release"
wait "$holder" || fail "m1 could not hold the log's lock: $(cat "$work/hold-log-lock.out")"
{
  cat "$work/expected.nothing"
  crlf "Unable to write this run's line to the log \\\\SERVER\\LOGS\\PENDRAKE.LOG: other runs held it for 20 seconds."
} >"$work/expected.held"
check m2 2b "$work/expected.held"
expect_same "the log while m1 held it" "$work/log.before-held" "$log"
listing >"$work/dist.after2"
expect_same "the distribution after the second logons" "$work/dist.before" "$work/dist.after2"

# A new version of manual.bz2 on the share, under the same name, and the
# list that gives it.
seq 1 200001 >"$work/manual/pendrake/doc/manual.txt"
make_list
listing >"$work/dist.before3"

# Logon 3, all four at once: each expands the new manual.bz2 alone.
archive_version manual.bz2 >>"$work/expected.runs"
{
  head_lines 'C:\TOOLS' manual.bz2
  archive_lines //C/TOOLS manual.bz2 "Completed OK"
  crlf 'Copying install files to C:\TOOLS' 'Install Complete'
} >"$work/expected.log3"
for machine in "${machines[@]}"; do logon "$machine" 3 & done
wait
for machine in "${machines[@]}"; do check "$machine" 3 "$work/expected.log3"; done
check_log m1:0 m2:0 m3:0 m4:0
listing >"$work/dist.after3"
expect_same "the distribution after the third logons" "$work/dist.before3" "$work/dist.after3"

# A second user on the two Windows 95 machines: a prefix holds one
# HKEY_CURRENT_USER, so with the machine's server stopped, the first user's
# registry is set aside and a fresh user's, renamed "second", takes its
# place, with a profile of that name; the user logs on as "second" (Wine
# gives GetUserNameA the Unix USER). Wine gives every user of a prefix the
# same security identifier, so an NT prefix cannot hold two users a program
# tells apart. The second user had an old settings tree of their own. They
# get their own mount table and their own saved tree, and no archive is
# expanded; their next logon changes nothing. Then the first user comes
# back.
crlf "INSTALL - pendrake for Win95/NT Release 4" "" "Creating Registry Entries..." \
  'pendrake is installed in C:\TOOLS: nothing new to install.' >"$work/expected.second"
for machine in m1 m2; do
  prefix="$work/$machine"
  on "$machine" "$wineserver" -k >/dev/null 2>&1 || true
  on "$machine" "$wineserver" -w >/dev/null 2>&1 || true
  mv "$prefix/user.reg" "$prefix/user.reg.first"
  sed -e 's/\\\\users\\\\root/\\\\users\\\\second/g' -e 's/"USERNAME"="root"/"USERNAME"="second"/' \
    "$work/fresh-user.reg" >"$prefix/user.reg"
  [ -d "$prefix/drive_c/users/second" ] || cp -a "$prefix/drive_c/users/root" \
    "$prefix/drive_c/users/second" 2>/dev/null || true
  USER=second on "$machine" "$wine" reg add "HKCU\\$settings_tree\\b14.0" /v owner /d second /f \
    </dev/null >/dev/null 2>&1 || fail "$machine: the second user's old tree could not be made"
  saved_before=$(find "$prefix/drive_c" -name 'registry-before-install*.reg' ! -path '*/TOOLS/*' \
    -exec sha256sum {} +)
  USER=second logon "$machine" 4
  check "$machine" 4 "$work/expected.second"
  USER=second check_log "$machine:0"
  # The second user's tree is saved in a copy of its own, in a profile, and
  # the first user's copies stay as they were; nothing is saved in C:\TOOLS.
  [ -n "$saved_before" ] || fail "$machine: the first user's tree was saved nowhere"
  printf '%s\n' "$saved_before" | sha256sum -c --quiet ||
    fail "$machine: the first user's saved tree changed"
  find "$prefix/drive_c" -name 'registry-before-install*.reg' -exec grep -l '"owner"="second"' {} + \
    >/dev/null 2>&1 ||
    fail "$machine: no saved tree holds the second user's old settings"
  [ "$(find "$prefix/drive_c" -name 'registry-before-install*.reg' \
    -exec grep -l '"owner"="second"' {} + 2>/dev/null | wc -l)" -le 1 ] || fail "$machine: the second user's old settings are in more than one file"
  [ -z "$(find "$prefix/dosdevices/c:/TOOLS" -maxdepth 1 -name 'registry-before-install*')" ] ||
    fail "$machine: a copy was saved in the install directory"
  USER=second logon "$machine" 5
  check "$machine" 5 "$work/expected.nothing"
  USER=second check_log "$machine:0"
  on "$machine" "$wineserver" -k >/dev/null 2>&1 || true
  on "$machine" "$wineserver" -w >/dev/null 2>&1 || true
  mv "$prefix/user.reg" "$prefix/user.reg.second"
  mv "$prefix/user.reg.first" "$prefix/user.reg"
done

# Logon 6, one machine after another: on m3 a tool was deleted, on m4 a
# power cut emptied a file. Each gets the archive that brought it installed
# again, with a line that names the file; m1 and m2 find nothing new.
rm "$work/m3/dosdevices/c:/TOOLS/pendrake/bin/hello"
: >"$work/m4/dosdevices/c:/TOOLS/pendrake/doc/manual.txt"
# again_log ARCHIVE FILE WHAT: what install prints as it installs ARCHIVE again.
again_log() {
  banner
  crlf "Installing $1 again: C:\\TOOLS\\pendrake\\$2 is $3."
  head_lines 'C:\TOOLS' "$1" | tail -n +3
  archive_lines //C/TOOLS "$1" "Completed OK"
  crlf 'Copying install files to C:\TOOLS' 'Install Complete'
}
again_log base.bz2 'bin\hello' missing >"$work/m3.expected.log6"
again_log manual.bz2 'doc\manual.txt' empty >"$work/m4.expected.log6"
for machine in "${machines[@]}"; do cp "$work/expected.runs" "$work/$machine.expected.runs"; done
archive_version base.bz2 >>"$work/m3.expected.runs"
archive_version manual.bz2 >>"$work/m4.expected.runs"
for machine in "${machines[@]}"; do
  printed="$work/expected.nothing"
  [ -f "$work/$machine.expected.log6" ] && printed="$work/$machine.expected.log6"
  logon "$machine" 6
  check "$machine" 6 "$printed"
  check_log "$machine:0"
done

# Logon 7, all four at once: extra.bz2 replaced by another version of the
# same size and last-write time, which only the list tells apart. Every
# machine installs it alone.
old_size=$(stat -c %s "$dist/extra.bz2")
cp -p "$dist/extra.bz2" "$work/extra.bz2.old"
found=no
for i in $(seq 1 400); do
  printf '#!/bin/sh\necho lines %s\n' "$i" >"$work/extra/pendrake/bin/lines"
  touch -d '2001-02-03 04:05:07 UTC' "$work/extra/pendrake/bin/lines"
  (cd "$work/extra" && tar -cjf "$work/extra.bz2.try" pendrake)
  if [ "$(stat -c %s "$work/extra.bz2.try")" = "$old_size" ] &&
    ! cmp -s "$work/extra.bz2.try" "$work/extra.bz2.old"; then
    found=yes
    break
  fi
done
[ "$found" = yes ] || { fail "no other extra.bz2 of $old_size bytes could be made"; finish; }
make_list
touch -r "$work/extra.bz2.old" "$dist/extra.bz2"
[ "$(stat -c '%s %Y' "$dist/extra.bz2")" = "$(stat -c '%s %Y' "$work/extra.bz2.old")" ] ||
  fail "the new extra.bz2 has another size or time than the old one"
listing >"$work/dist.before7"
{
  head_lines 'C:\TOOLS' extra.bz2
  archive_lines //C/TOOLS extra.bz2 "Completed OK"
  crlf 'Copying install files to C:\TOOLS' 'Install Complete'
} >"$work/expected.log7"
for machine in "${machines[@]}"; do archive_version extra.bz2 >>"$work/$machine.expected.runs"; done
for machine in "${machines[@]}"; do logon "$machine" 7 & done
wait
for machine in "${machines[@]}"; do
  check "$machine" 7 "$work/expected.log7"
  cmp -s "$work/extra/pendrake/bin/lines" "$work/$machine/dosdevices/c:/TOOLS/pendrake/bin/lines" ||
    fail "$machine (logon 7): lines is not the new extra.bz2's"
done
check_log m1:0 m2:0 m3:0 m4:0
listing >"$work/dist.after7"
expect_same "the distribution after the seventh logons" "$work/dist.before7" "$work/dist.after7"

# A logon on m3 whose N: is gone (the server cannot be reached, and Wine's
# "net use" connects nothing): the script says so, and C:\PENDRAKE.LOG
# says the same, not what the logon before printed. No line is logged: no
# program ran.
mv "$work/m3/dosdevices/n:" "$work/m3.n"
logon m3 7b
mv "$work/m3.n" "$work/m3/dosdevices/n:"
crlf 'pendrake: N: is not connected to \\SERVER\PENDRAKE; nothing was installed at this logon.' \
  >"$work/expected.noshare"
expect_same "m3 (no share): the script's console" "$work/expected.noshare" "$work/m3.7b.out"
expect_same "m3 (no share): C:\\PENDRAKE.LOG" "$work/expected.noshare" \
  "$work/m3/dosdevices/c:/PENDRAKE.LOG"
check_log

# A logon on m2, where C:\TOOLS is a file of the user's: install refuses
# before any change, with status 4, and the script takes its branch for a
# refusal and shows what install printed.
c="$work/m2/dosdevices/c:"
rm -rf "$c/TOOLS"
printf "the user's own file\r\n" >"$c/TOOLS"
logon m2 8
{
  crlf "pendrake: install changed nothing; mend what is named below:"
  cat "$c/PENDRAKE.LOG"
} >"$work/expected.refused"
expect_same "m2 (C:\\TOOLS a file): the script's console" "$work/expected.refused" "$work/m2.8.out"
tail -n 2 "$c/PENDRAKE.LOG" >"$work/m2.8.last"
crlf 'Unable to create C:\TOOLS directory' 'Nothing was changed.' >"$work/expected.last"
expect_same "m2 (C:\\TOOLS a file): the last lines install printed" "$work/expected.last" \
  "$work/m2.8.last"
[ "$(cat "$c/TOOLS")" = $'the user\'s own file\r' ] || fail "m2: the user's file C:\\TOOLS was changed"
on m2 "$wine" reg query "HKCU\\$settings_tree" /s </dev/null >"$work/m2.8.registry" || true
expect_same "m2 (C:\\TOOLS a file): the mount table of the run before" "$work/expected.registry" \
  "$work/m2.8.registry"
tar_runs m2 >"$work/m2.8.runs"
expect_same "m2 (C:\\TOOLS a file): the archives expanded" "$work/m2.expected.runs" "$work/m2.8.runs"
check_log m2:4
listing >"$work/dist.after8"
expect_same "the distribution after the last logons" "$work/dist.before7" "$work/dist.after8"

# The tools taken off the fleet: the logon script becomes the removing one,
# docs/remove-script.bat, and every user logs on once more. The first user
# of each machine takes the files away and gets their settings back (they
# had none before); the second users on m1 and m2 get theirs back after the
# files are gone. m2's C:\TOOLS, a file of the user's, stays. The
# distribution is as it was.
remove_logon() {
  local machine=$1 round=$2
  (cd "$script_dir" && on "$machine" "$wine" cmd /c remove-script.bat </dev/null \
    >"$work/$machine.$round.out" 2>"$work/$machine.$round.err") || true
}
crlf "pendrake: the tools are removed, and your settings are as they were before them." \
  >"$work/expected.remove-script"
for machine in "${machines[@]}"; do
  c="$work/$machine/dosdevices/c:"
  remove_logon "$machine" 9
  expect_same "$machine (removed): the script's console" "$work/expected.remove-script" \
    "$work/$machine.9.out"
  {
    banner_remove
    [ "$machine" = m2 ] || crlf 'Removing pendrake from C:\TOOLS...'
    crlf 'Your registry entries are back as they were before pendrake was installed.'
    crlf 'pendrake is removed from C:\TOOLS.'
  } >"$work/expected.removed"
  expect_same "$machine (removed): what remove printed" "$work/expected.removed" "$c/PENDRAKE.LOG"
  check_log "$machine:0"
  if [ "$machine" = m2 ]; then
    [ "$(cat "$c/TOOLS")" = $'the user\'s own file\r' ] || fail "m2: the user's file C:\\TOOLS was changed"
  else
    [ ! -e "$c/TOOLS" ] || fail "$machine: C:\\TOOLS is left: $(find "$c/TOOLS")"
  fi
  on "$machine" "$wine" reg query "HKCU\\$settings_tree" </dev/null >/dev/null 2>&1 &&
    fail "$machine: the first user's settings tree is still there"
done
for machine in m1 m2; do
  prefix="$work/$machine"
  on "$machine" "$wineserver" -k >/dev/null 2>&1 || true
  on "$machine" "$wineserver" -w >/dev/null 2>&1 || true
  mv "$prefix/user.reg" "$prefix/user.reg.first"
  mv "$prefix/user.reg.second" "$prefix/user.reg"
  USER=second remove_logon "$machine" 10
  expect_same "$machine (second user, removed): the script's console" \
    "$work/expected.remove-script" "$work/$machine.10.out"
  USER=second check_log "$machine:0"
  on "$machine" "$wine" reg query "HKCU\\$settings_tree" /s </dev/null >"$work/$machine.10.registry" 2>&1 || true
  grep -q 'owner    REG_SZ    second' "$work/$machine.10.registry" ||
    fail "$machine: the second user's old settings are not back: $(cat "$work/$machine.10.registry")"
  ! grep -q 'mounts' "$work/$machine.10.registry" ||
    fail "$machine: the second user keeps the mount table: $(cat "$work/$machine.10.registry")"
done
listing >"$work/dist.after10"
expect_same "the distribution after the tools were taken off" "$work/dist.before7" \
  "$work/dist.after10"

# The README shows the script that was run here.
sed -n '/^    @echo off$/,/^    C:$/s/^    //p' "$repo/README.md" >"$work/readme.bat"
tr -d '\r' <"$script_dir/$script_name" >"$work/shipped.bat"
expect_same "the README's logon script" "$work/shipped.bat" "$work/readme.bat"

stop_all
finish
