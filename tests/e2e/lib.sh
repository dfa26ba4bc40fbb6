# shellcheck shell=bash
# Helpers shared by the end-to-end tests. Sourced, not run.
#
# Each test works in its own temporary directory ($work), which it leaves
# behind only when it fails, and keeps the registry store there too.

set -euo pipefail

# shellcheck disable=SC2034 # used by the scripts that source this file
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/pendrake-e2e.XXXXXX")
export XDG_CONFIG_HOME="$work/config"
failures=0

finish() {
  if [ "$failures" -eq 0 ]; then
    rm -rf "$work"
    echo "PASS"
  else
    echo "FAIL: $failures check(s) failed; files kept in $work"
    exit 1
  fi
}

# launch ARG...: starts the distribution's install.exe ($dist); the Wine tests
# put their own in its place.
# shellcheck disable=SC2154 # dist is the sourcing script's distribution
launch() { "$dist/install.exe" "$@"; }
# launch_remove ARG...: starts the distribution's remove.exe.
launch_remove() { "$dist/remove.exe" "$@"; }

# run DIR [ARG...]: runs the installer from DIR with standard input at its
# end; sets $status and leaves the output in $work/out, errors in $work/err.
# shellcheck disable=SC2034 # status is read by the scripts that source this file
run() {
  local dir=$1
  shift
  status=0
  (cd "$dir" && launch "$@" </dev/null >"$work/out" 2>"$work/err") || status=$?
}

# run_in_background DIR [ARG...]: starts a run as run does, without waiting
# for it; wait_for_run then waits and sets $status.
# shellcheck disable=SC2034 # status is read by the scripts that source this file
run_in_background() {
  local dir=$1
  shift
  (cd "$dir" && launch "$@" </dev/null >"$work/out" 2>"$work/err") &
  background_run=$!
}
# shellcheck disable=SC2034 # status is read by the scripts that source this file
wait_for_run() {
  status=0
  wait "$background_run" || status=$?
}

# await WHAT COMMAND...: waits until COMMAND succeeds, for an event that
# another process signals (a file it makes, a line it prints). The bound
# only keeps a broken run from hanging the suite: it is far beyond what
# the slowest machine takes, so nothing here depends on how fast a machine
# is. Fails, naming WHAT, when it passes.
await() {
  local what=$1 tries
  shift
  for tries in $(seq 1 3000); do
    "$@" && return 0
    sleep 0.1
  done
  fail "waited $((tries / 10)) s in vain for $what"
  return 1
}

# restore_archives: the distribution's archives ($dist) back under their
# names, for another run.
restore_archives() {
  local archive
  for archive in "$dist"/*.installed; do
    [ -e "$archive" ] && mv "$archive" "${archive%.installed}"
  done
  return 0
}

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# crlf LINE...: the lines, each ended by CR LF.
crlf() {
  local line
  for line in "$@"; do printf '%s\r\n' "$line"; done
}

banner() { crlf "INSTALL - pendrake for Win95/NT Release 4" ""; }
banner_remove() { crlf "REMOVE - pendrake for Win95/NT Release 4" ""; }

usage_screen() {
  crlf "Usage:" "  install install-directory" "" \
    "This program will install pendrake Release 4" \
    "to the install-directory from the current directory." "" "Press return to continue..."
}

# archive_lines RUNTIME_DIR NAME OUTCOME: the lines of one archive's expansion.
archive_lines() {
  crlf "Installing : $2" "tar -xvf$2 --use-compress-program=./bzip2 --directory=$1" "$3"
}

# lines_to_registry INSTALL_DIR NAME...: the lines up to "Creating Registry
# Entries...".
lines_to_registry() {
  local dir=$1 name
  shift
  banner
  crlf "Found the following archives:"
  for name in "$@"; do crlf "  $name"; done
  crlf "" "Creating $dir directory..." "Creating Registry Entries..."
}

# head_lines INSTALL_DIR NAME...: the lines up to "Uncompressing to".
head_lines() {
  lines_to_registry "$@"
  crlf "Creating SETENV.BAT..." "Uncompressing to $1"
}

settings_tree='Software\Cygnus Solutions\CYGWIN.DLL setup'

# settings_sections STORE: the settings tree's keys as a Linux store holds them.
settings_sections() {
  awk 'BEGIN { RS = "\r\n\r\n"; ORS = "\r\n\r\n" }
       index($0, "[HKEY_CURRENT_USER\\Software\\Cygnus Solutions\\CYGWIN.DLL setup") == 1' \
    "$1" 2>/dev/null
}

# mount_rows NATIVE: the mount table, a row a line: key|fsilent|native|unix.
mount_rows() {
  printf '%s\n' '00|1|\\.\tape1:|/dev/st1' '01|1|\\.\tape0:|/dev/st0' '02|1|\\.\b:|/dev/fd1' \
    '03|1|\\.\a:|/dev/fd0' "04|0|$1|/"
}

# export_text TEXT: TEXT as REGEDIT4 writes it between quotes.
export_text() { printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e 's/"/\\"/g'; }

# mount_table_export NATIVE: the settings tree's keys as the Linux store
# holds them after a run.
mount_table_export() {
  local key fsilent native unix
  crlf "[HKEY_CURRENT_USER\\$settings_tree]" "" "[HKEY_CURRENT_USER\\$settings_tree\\b15.0]" "" \
    "[HKEY_CURRENT_USER\\$settings_tree\\b15.0\\mounts]" ""
  while IFS='|' read -r key fsilent native unix; do
    crlf "[HKEY_CURRENT_USER\\$settings_tree\\b15.0\\mounts\\$key]" '"fbinary"=dword:00000000' \
      "\"fsilent\"=dword:0000000$fsilent" "\"native\"=\"$(export_text "$native")\"" \
      "\"unix\"=\"$unix\"" ""
  done < <(mount_rows "$1")
}

# mount_table_query NATIVE: the settings tree as Wine's reg query /s lists it.
mount_table_query() {
  local key fsilent native unix
  crlf "" "HKEY_CURRENT_USER\\$settings_tree\\b15.0" "" \
    "HKEY_CURRENT_USER\\$settings_tree\\b15.0\\mounts" ""
  while IFS='|' read -r key fsilent native unix; do
    crlf "HKEY_CURRENT_USER\\$settings_tree\\b15.0\\mounts\\$key" \
      "    fbinary    REG_DWORD    0x0" "    fsilent    REG_DWORD    0x$fsilent" \
      "    native    REG_SZ    $native" "    unix    REG_SZ    $unix" ""
  done < <(mount_rows "$1")
}

# without_address FILE: the file with the failure report's code address
# blanked, as it differs from build to build.
without_address() { sed -E 's/^(Exception [A-Za-z]+ in module .* at )[0-9A-F]{8}\./\1XXXXXXXX./' "$1"; }

# expect_same NAME EXPECTED_FILE ACTUAL_FILE: byte-for-byte comparison.
expect_same() {
  if ! cmp -s "$2" "$3"; then
    fail "$1 differs (expected, then actual, with line ends shown):"
    cat -A "$2" | sed 's/^/  - /'
    cat -A "$3" | sed 's/^/  + /'
  fi
}

expect_status() {
  [ "$2" = "$3" ] || fail "$1: exit status $3, expected $2"
}

# expect_ending LINE WHEN: the run's output ($work/out) ends with LINE.
expect_ending() {
  local last
  last=$(tail -n 1 "$work/out" | tr -d '\r')
  [ "$last" = "$1" ] || fail "$2: the run ended with [$last], expected [$1]"
}

# install_files: the four files every run copies into the tools bin directory.
install_files=(install.exe tar.exe bzip2.exe cygwinb19.dll)

# expect_install_files FROM BIN [WHEN]: each install file in BIN is FROM's.
expect_install_files() {
  local file
  for file in "${install_files[@]}"; do
    cmp -s "$1/$file" "$2/$file" || fail "${3:+$3: }$file was not copied"
  done
}

# plant_at_left_names RECORD [FROM TO]: a user's file at each name the run
# record RECORD names where nothing stands after a kill: a name its run had
# left (a temporary renamed, or not yet made), which the next run must leave
# to the user. A Windows record's names are read on Linux with the prefix
# FROM as TO and every "\" as "/"; a name without the prefix is skipped.
# Each file made is added to the array planted.
plant_at_left_names() {
  local record=$1 from=${2:-} to=${3:-} name
  [ -f "$record" ] || return 0
  while IFS= read -r name; do
    if [ -n "$from" ]; then
      [ "${name#"$from"}" != "$name" ] || continue
      name=$to${name#"$from"}
      name=${name//\\//}
    fi
    if [ -z "$name" ] || [ ! -d "$(dirname "$name")" ] || [ -e "$name" ] || [ -L "$name" ]; then
      continue
    fi
    printf 'a user'"'"'s, made after the kill' >"$name"
    planted+=("$name")
  done < <(tail -n +2 "$record" | tr -d '\r' | cut -f1 | sort -u)
}
# planted_kept WHEN: each file plant_at_left_names made is as it was made;
# they then go, and planted is emptied.
planted_kept() {
  local name
  for name in "${planted[@]}"; do
    [ "$(cat "$name" 2>/dev/null)" = "a user's, made after the kill" ] ||
      fail "$1: a user's $(basename "$name"), made after the kill at a name the run had left, was taken"
    rm -f "$name"
  done
  planted=()
}
expect_file() { [ -f "$1" ] || fail "missing file $1"; }
expect_no_entry() { [ ! -e "$1" ] || fail "unexpected $1"; }

# pe_stand_in exe|dll FILE: a stand-in for a 32-bit Windows program or DLL
# that holds only the headers that say so (MZ, the PE signature, machine
# i386, a PE32 optional header, the DLL flag for a DLL). The tests' tar.exe
# never runs bzip2.exe (GNU tar finds the system's bzip2) nor loads
# cygwinb19.dll, so their headers are all the release kit can check.
pe_stand_in() { "$repo/scripts/pe-stand-in.sh" "$1" "$2" "for the tests"; }

# list_archive NAME DIR: DIR's "pendrake" made into the archive NAME in the
# distribution, and its section of a list as the release kit writes one,
# made here from sha256sum, stat and find alone.
list_archive() {
  local name=$1 dir=$2 kind size path stamp
  (cd "$dir" && tar -cjf "$dist/$name" pendrake)
  crlf "archive $(stat -c %s "$dist/$name") $(sha256sum <"$dist/$name" | cut -c1-64) $name"
  (cd "$dir" && find pendrake -printf '%y %s %T@ %p\n' | LC_ALL=C sort -k4) |
    while read -r kind size stamp path; do
      stamp=$(date -u -d "@${stamp%.*}" '+%F %T')
      if [ "$kind" = d ]; then crlf "d - $stamp $path/"; else crlf "f $size $stamp $path"; fi
    done
}
