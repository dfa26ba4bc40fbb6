#!/usr/bin/env bash
# Fault drills: the Linux program run as a process while its environment
# breaks under it, each with what must be true afterwards.
#
#   drills.sh DRILL INSTALL_EXE STORE_DUMP FAIL_RENAME_LIB CRASH_AT_LIB
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/../e2e/lib.sh"

drill=$1
program=$2
store_read=$3
fail_rename=$4
crash_at=$5
dist="$work/dist"
store="$XDG_CONFIG_HOME/pendrake/HKEY_CURRENT_USER.reg"
# A sanitizer build's runtime must not mind a library preloaded before it.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
"$repo/scripts/make-dist.sh" "$dist" "$program"

# store_values: the values the store holds, one a line; fails when it does
# not parse.
store_values() { "$store_read" "$store"; }
# store_holds LINE: the store holds the value LINE as store_values lists it.
# The list is read whole first: grep -q ends at its first match, and the
# reader, cut off, would fail the pipe.
store_holds() {
  local values
  values=$(store_values) || return 1
  grep -qF "$1" <<<"$values"
}
# ours_beside DIR... [TEST...]: the entries right in each DIR at a name of
# any shape this program gives what it makes beside a target or the record
# (temporary_names.cc): NAME.~pd, .~p1 to .~p9, .~po, .~o1 to .~o9 and
# pendrake.~pr; find's tests after the directories narrow them.
ours_beside() {
  local dirs=()
  while [ $# -gt 0 ] && [ "${1:0:1}" != "!" ] && [ "${1:0:1}" != "-" ]; do dirs+=("$1"); shift; done
  find "${dirs[@]}" -mindepth 1 -maxdepth 1 \( -name '*.~p[d1-9or]' -o -name '*.~o[1-9]' \) "$@" \
    -printf '%f\n'
}
# older_release FILE: FILE as an earlier release's copy of it in the tools
# bin directory: as long as FILE, every byte different, so that a copy cut
# short or mixing the two matches neither the old file nor the new one.
older_release() { LC_ALL=C tr '\000-\377' '\001-\377\000' <"$1"; }


case $drill in
store_write_refused)
  # The store's new form cannot be written (a full disk): the run ends with
  # the registry failure report, the old store stays whole, with the user's
  # key, and nothing is left beside it; nothing after the registry is done.
  mkdir -p "$(dirname "$store")"
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n"keep"="yes"\r\n\r\n' >"$store"
  cp "$store" "$work/store-before"
  status=0
  (cd "$dist" && LD_PRELOAD="$fail_rename" PENDRAKE_FAIL_STORE_WRITE=1 \
    "$dist/install.exe" "$work/tools" </dev/null >"$work/out" 2>"$work/err") || status=$?
  expect_status "store write refused" 1 "$status"
  [ "$(tail -n 1 "$work/out" | tr -d '\r')" = "Failed to flush key '\\$settings_tree'." ] ||
    fail "the report ends with [$(tail -n 1 "$work/out")]"
  cmp -s "$store" "$work/store-before" || fail "the old store was not kept whole"
  beside=$(ours_beside "$(dirname "$store")" "$work/tools")
  [ -z "$beside" ] || fail "left beside: $beside"
  expect_no_entry "$work/tools/setenv.bat"
  expect_file "$dist/base.bz2"
  ;;

killed_while_writing)
  # Killed at random moments, mostly while the store is rewritten: the store
  # always parses, holding the state before or after some whole write.
  for round in $(seq 1 40); do
    restore_archives
    (cd "$dist" && exec "$dist/install.exe" "$work/tools-$((round % 2))" </dev/null >/dev/null 2>&1) &
    sleep "0.0$((RANDOM % 60))"
    kill -KILL $! 2>/dev/null || true
    wait $! 2>/dev/null || true
    # The store is written whole: the old file or the new one, never a cut one.
    store_values >/dev/null || fail "round $round: the store does not parse"
  done
  # A run that finishes leaves the store compact, with nothing beside it.
  restore_archives
  run "$dist" "$work/tools-final"
  expect_status "the run after the kills" 0 "$status"
  settings_sections "$store" >"$work/registry"
  mount_table_export "$work/tools-final" >"$work/expected"
  expect_same "store after the kills" "$work/expected" "$work/registry"
  # The user's copies of their tree stand beside it, each whole.
  beside=$(find "$(dirname "$store")" -mindepth 1 -maxdepth 1 ! -name HKEY_CURRENT_USER.reg \
    ! -name HKEY_CURRENT_USER.reg.lock ! -name 'registry-before-install.*.reg' -printf '%f\n')
  [ -z "$beside" ] || fail "left beside the store: $beside"
  for copy in "$(dirname "$store")"/registry-before-install.*.reg; do
    [ -e "$copy" ] || continue
    [ "$(head -c 9 "$copy")" = $'REGEDIT4\r' ] || fail "a copy is not whole: $copy"
  done
  ;;

store_kept)
  # The store keeps what it is: a link stays a link and its target changes;
  # the target keeps its mode and, run by root, its owner. Files of the
  # user's beside it stay, also under the name a temporary would take.
  mkdir -p "$(dirname "$store")" "$work/elsewhere"
  # Saved as editors do, without a final line break: the last line stays.
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n"keep"="yes"' \
    >"$work/elsewhere/user.reg"
  chmod 0640 "$work/elsewhere/user.reg"
  ln -s "$work/elsewhere/user.reg" "$store"
  as_root=false
  if [ "$(id -u)" -eq 0 ]; then
    as_root=true
    chown nobody:nogroup "$work/elsewhere/user.reg"
  fi
  printf 'half' >"$work/elsewhere/user.~pd"
  printf 'not ours' >"$work/elsewhere/user.reg.~pd99999999"
  printf 'the user'"'"'s own' >"$work/elsewhere/user.reg.backup"
  run "$dist" "$work/tools"
  expect_status "store kept" 0 "$status"
  [ -L "$store" ] || fail "the store's link was replaced by a file"
  store_holds 'Software\Other|keep|1|yes' || fail "the store lost a key of its own"
  store_holds "mounts\\04|native|1|$work/tools" || fail "the table went elsewhere"
  [ "$(stat -c %a "$work/elsewhere/user.reg")" = 640 ] ||
    fail "the store's mode became $(stat -c %a "$work/elsewhere/user.reg")"
  if $as_root; then
    [ "$(stat -c %U "$work/elsewhere/user.reg")" = nobody ] ||
      fail "the store's owner became $(stat -c %U "$work/elsewhere/user.reg")"
  fi
  [ "$(cat "$work/elsewhere/user.~pd")" = half ] || fail "a user's user.~pd was changed"
  expect_file "$work/elsewhere/user.reg.~pd99999999"
  expect_file "$work/elsewhere/user.reg.backup"
  ;;

concurrent_installers)
  # Two installers at once against one store: both finish, one table stays.
  cp -a "$dist" "$work/dist2"
  status=0
  (cd "$dist" && "$dist/install.exe" "$work/first" </dev/null >"$work/out1" 2>&1) &
  first=$!
  (cd "$work/dist2" && "$work/dist2/install.exe" "$work/second" </dev/null >"$work/out2" 2>&1) &
  second=$!
  wait $first || fail "the first installer failed: $(cat "$work/out1")"
  wait $second || fail "the second installer failed: $(cat "$work/out2")"
  settings_sections "$store" >"$work/registry"
  mount_table_export "$work/first" >"$work/expected1"
  mount_table_export "$work/second" >"$work/expected2"
  cmp -s "$work/registry" "$work/expected1" || cmp -s "$work/registry" "$work/expected2" ||
    fail "the store holds neither installer's whole table: $(cat "$work/registry")"
  ;;

file_size_limit)
  # Older copies in the tools bin directory, then a file size limit that the
  # larger install files exceed: no cut copy may stand where a whole one did.
  mkdir -p "$work/tools/pendrake/bin"
  for file in install.exe tar.exe bzip2.exe cygwinb19.dll; do
    printf 'an older %s\n' "$file" >"$work/tools/pendrake/bin/$file"
    touch -d '2001-01-01 12:00' "$work/tools/pendrake/bin/$file"
  done
  status=0
  (cd "$dist" && trap '' XFSZ && ulimit -f 200 &&
    "$dist/install.exe" "$work/tools" </dev/null >"$work/out" 2>"$work/err") || status=$?
  # The copies that did not fit are named, and the run is not complete.
  expect_status "size limit" 3 "$status"
  expect_ending "Install Incomplete" "size limit"
  for file in install.exe tar.exe bzip2.exe cygwinb19.dll; do
    copy="$work/tools/pendrake/bin/$file"
    if cmp -s "$copy" "$dist/$file"; then
      ! grep -q "Unable to copy $file" "$work/out" || fail "$file was copied but reported"
    elif [ "$(cat "$copy")" = "an older $file" ]; then
      grep -q "Unable to copy $file"$'\r' "$work/out" || fail "the failed copy of $file was not reported"
    else
      fail "$file is neither the old copy nor the new one"
    fi
  done
  [ -z "$(find "$work/tools/pendrake/bin" -name '*~pd*')" ] || fail "a temporary copy was left behind"
  cmp -s "$work/tools/pendrake/bin/cygwinb19.dll" "$dist/cygwinb19.dll" ||
    fail "a copy within the limit was not made"
  [ "$(cat "$work/tools/pendrake/bin/install.exe")" = "an older install.exe" ] ||
    fail "the copy beyond the limit replaced the old one"
  leftovers=$(ours_beside "$work/tools" "$work/tools/pendrake/bin" | head -n 3)
  [ -z "$leftovers" ] || fail "temporary files left behind: $leftovers"
  store_values >/dev/null || fail "the store does not parse"
  ;;

tool_behaviour)
  # tar.exe that crashes, takes its time, floods the console, or cannot be
  # run: the run goes on, and says what it could not do.
  cases=(crash slow flood not_executable)
  for behaviour in "${cases[@]}"; do
    restore_archives
    rm -rf "$work/tools"
    case $behaviour in
    crash) printf '#!/bin/sh\nkill -SEGV $$\n' >"$dist/tar.exe" ;;
    slow) printf '#!/bin/sh\nsleep 2\nexec tar "$@"\n' >"$dist/tar.exe" ;;
    flood) printf '#!/bin/sh\nhead -c 3000000 /dev/zero | tr "\\0" x\necho\nexec tar "$@"\n' >"$dist/tar.exe" ;;
    not_executable) cp "$(command -v tar)" "$dist/tar.exe" ;;
    esac
    chmod 755 "$dist/tar.exe"
    [ "$behaviour" = not_executable ] && chmod 644 "$dist/tar.exe"
    run "$dist" "$work/tools"
    case $behaviour in
    crash | not_executable)
      expect_status "$behaviour" 3 "$status"
      expect_ending "Install Incomplete" "$behaviour"
      [ "$(grep -c 'Unable to expand archive' "$work/out")" -eq 2 ] ||
        fail "$behaviour: not every archive was reported as not expanded"
      expect_file "$dist/base.bz2"
      ;;
    slow | flood)
      expect_status "$behaviour" 0 "$status"
      expect_ending "Install Complete" "$behaviour"
      [ "$(grep -c 'Completed OK' "$work/out")" -eq 2 ] || fail "$behaviour: not completed"
      expect_file "$work/tools/pendrake/bin/hello"
      expect_file "$dist/extra.bz2.installed"
      ;;
    esac
  done
  ;;

closed_output)
  # Whoever reads the output goes away after the first bytes: the run still
  # does every step, as a line that cannot be written is passed over.
  status=0
  (cd "$dist" && "$dist/install.exe" "$work/tools" </dev/null 2>"$work/err" | head -c 20 >/dev/null
    exit "${PIPESTATUS[0]}") || status=$?
  expect_status "closed output" 0 "$status"
  expect_file "$dist/base.bz2.installed"
  expect_file "$dist/extra.bz2.installed"
  expect_file "$work/tools/setenv.bat"
  expect_file "$work/tools/pendrake/bin/install.exe"
  ;;

awkward_names)
  # Blanks, a quote, leading dashes, 8-bit bytes and a 300-character
  # install directory: every archive is expanded and renamed, the registry
  # and setenv.bat name the directory as it was given.
  long="$work/$(printf 'long%.0s' $(seq 1 40))/-rf dir \"q\" $(printf '\xe9t\xe9')/$(printf 'x%.0s' $(seq 1 120))"
  # The command line cannot carry a double quote: the directory is taken
  # without it, as on Windows.
  typed=${long//\"/}
  mkdir -p "$(dirname "$typed")"
  for name in '-rf.bz2' 'q"uote.bz2' "$(printf '\xe9t\xe9.bz2')" "$(printf 'n%.0s' $(seq 1 240)).bz2" \
    'two  blanks.bz2'; do
    cp "$dist/base.bz2" "$dist/$name"
  done
  run "$dist" "$long"
  expect_status "awkward names" 0 "$status"
  expect_ending "Install Complete" "awkward names"
  [ "${#typed}" -gt 300 ] || fail "the install directory is only ${#typed} characters"
  expect_file "$typed/pendrake/bin/hello"
  remaining=$(find "$dist" -name '*.bz2' | head -n 3)
  [ -z "$remaining" ] || fail "archives not renamed: $remaining"
  crlf "path=$typed\\pendrake\\bin;%path%" >"$work/expected"
  expect_same setenv.bat "$work/expected" "$typed/setenv.bat"
  store_holds "mounts\\04|native|1|$typed" || fail "the root entry does not name the directory"
  ;;

blocked_paths)
  # The tools bin directory is a file (and no archive brings one in its
  # place); then the install directory is one.
  rm "$dist"/*.bz2
  mkdir -p "$work/doc-only/pendrake/doc"
  printf 'documentation\n' >"$work/doc-only/pendrake/doc/README"
  (cd "$work/doc-only" && tar -cjf "$dist/doc.bz2" pendrake)
  mkdir -p "$work/tools/pendrake"
  printf 'in the way' >"$work/tools/pendrake/bin"
  run "$dist" "$work/tools"
  expect_status "bin is a file" 3 "$status"
  for file in install.exe tar.exe bzip2.exe cygwinb19.dll; do
    grep -q "Unable to copy $file" "$work/out" || fail "the copy of $file was not reported"
  done
  expect_ending "Install Incomplete" "bin is a file"
  [ "$(cat "$work/tools/pendrake/bin")" = "in the way" ] || fail "the file in the way was changed"
  expect_file "$work/tools/pendrake/doc/README"

  restore_archives
  printf 'in the way' >"$work/plain-file"
  store_before=$(cat "$store" 2>/dev/null)
  run "$dist" "$work/plain-file"
  expect_status "install directory is a file" 4 "$status"
  grep -q "^Unable to create $work/plain-file directory"$'\r$' "$work/out" ||
    fail "the install directory was not reported"
  expect_file "$dist/doc.bz2"
  expect_ending "Nothing was changed." "install directory is a file"
  [ "$(cat "$work/plain-file")" = "in the way" ] || fail "the file in the way was changed"
  [ "$(cat "$store" 2>/dev/null)" = "$store_before" ] || fail "the refused run changed the store"
  ;;

sigchld_ignored)
  # Started by a parent that ignores SIGCHLD: the tool's end is still seen.
  status=0
  (cd "$dist" && trap '' CHLD && exec "$dist/install.exe" "$work/tools" </dev/null \
    >"$work/out" 2>"$work/err") || status=$?
  expect_status "SIGCHLD ignored" 0 "$status"
  expect_ending "Install Complete" "SIGCHLD ignored"
  grep -q 'Unable to expand archive' "$work/out" && fail "an archive was reported not expanded"
  expect_file "$dist/base.bz2.installed"
  ;;

special_files)
  # FIFOs where files are expected never hold the run up: setenv.bat, a copy
  # in the tools bin directory, an install file, the registry store.
  # run_bounded LABEL: the run, given 60 seconds.
  run_bounded() {
    status=0
    (cd "$dist" && timeout 60 "$dist/install.exe" "$work/tools" </dev/null >"$work/out" \
      2>"$work/err") || status=$?
    [ "$status" -ne 124 ] || fail "$1: the run hung"
  }
  mkdir -p "$work/tools/pendrake/bin"
  mkfifo "$work/tools/setenv.bat" "$work/tools/pendrake/bin/tar.exe"
  rm "$dist/cygwinb19.dll"
  mkfifo "$dist/cygwinb19.dll"
  run_bounded "FIFOs as files"
  expect_status "FIFOs as files" 3 "$status"
  for file in tar.exe cygwinb19.dll; do
    grep -q "Unable to copy $file" "$work/out" || fail "the copy of $file was not reported"
  done
  expect_ending "Install Incomplete" "FIFOs as files"
  [ -p "$work/tools/setenv.bat" ] || fail "the FIFO in setenv.bat's place was replaced"
  [ -p "$work/tools/pendrake/bin/tar.exe" ] || fail "the FIFO in tar.exe's place was replaced"
  cmp -s "$dist/install.exe" "$work/tools/pendrake/bin/install.exe" || fail "install.exe was not copied"

  restore_archives
  rm -rf "$XDG_CONFIG_HOME"
  mkdir -p "$(dirname "$store")"
  mkfifo "$store"
  run_bounded "FIFO as the store"
  expect_status "FIFO as the store" 4 "$status"
  grep -qF "Unable to read the registry entries from $store" "$work/out" ||
    fail "the unusable store was not reported"
  expect_ending "Nothing was changed." "FIFO as the store"
  [ -p "$store" ] || fail "the FIFO in the store's place was replaced"
  ;;

backslash_names)
  # On Linux a bare name may hold a "\": it is a name, never a path. An
  # unrelated x/y.bz2 must not be taken for the archive x\y.bz2.
  mv "$dist/extra.bz2" "$dist/x\\y.bz2"
  mkdir "$dist/x"
  printf 'not an archive of this run' >"$dist/x/y.bz2"
  run "$dist" "$work/tools"
  expect_status "backslash in a name" 0 "$status"
  expect_ending "Install Complete" "backslash in a name"
  expect_file "$dist/x\\y.bz2.installed"
  expect_no_entry "$dist/x\\y.bz2"
  [ "$(cat "$dist/x/y.bz2")" = "not an archive of this run" ] || fail "x/y.bz2 was changed"
  expect_no_entry "$dist/x/y.bz2.installed"
  ;;

killed_litter)
  # Files under the names this run's temporaries would take, which no run
  # of ours recorded, are the user's: they stay as they are, also a
  # directory, a read-only file and one held open, and the run writes beside
  # them under other names without waiting. What a killed run recorded goes.
  bin="$work/tools/pendrake/bin"
  mkdir -p "$bin" "$bin/bzip2.~pd"
  printf 'a user'"'"'s' >"$bin/tar.~pd"
  printf 'a user'"'"'s' >"$work/tools/setenv.~pd"
  printf 'read-only' >"$bin/tar.~po"
  chmod a-w "$bin/tar.~po"
  users=("$bin/tar.~pd" "$work/tools/setenv.~pd" "$bin/tar.~po" "$bin/report.~pd31000"
         "$work/tools/setenv.bat.~pd1")
  for file in "${users[@]:3}"; do printf 'mine' >"$file"; done
  # A killed run's record and what it names.
  printf 'half a copy' >"$bin/cygwinb19.~pd"
  printf 'pendrake record\r\n%s\t\tmade\r\n' "$bin/cygwinb19.~pd" >"$work/tools/pendrake.~pr"
  exec 7<"$bin/tar.~pd"
  run "$dist" "$work/tools"
  exec 7<&-
  expect_status "litter" 0 "$status"
  expect_ending "Install Complete" "litter"
  for file in "${users[@]}"; do expect_file "$file"; done
  [ -d "$bin/bzip2.~pd" ] || fail "a user's directory bzip2.~pd was taken"
  [ "$(cat "$bin/tar.~pd")" = "a user's" ] || fail "a user's tar.~pd was changed"
  [ "$(stat -c %a "$bin/tar.~po")" = 444 ] || fail "a user's tar.~po was given a new mode"
  expect_no_entry "$bin/cygwinb19.~pd"
  expect_no_entry "$work/tools/pendrake.~pr"
  for file in tar.exe bzip2.exe cygwinb19.dll; do
    cmp -s "$dist/$file" "$bin/$file" || fail "$file was not copied"
  done
  ;;
plain_rename)
  # A file system with neither the no-replace rename nor hard links: names
  # are still never replaced, and what cannot be done is reported.
  export PENDRAKE_NO_RENAMEAT2=1 PENDRAKE_NO_LINK=1
  launch() { LD_PRELOAD="$fail_rename" "$dist/install.exe" "$@"; }
  run "$dist" "$work/tools"
  expect_status "plain rename" 0 "$status"
  expect_ending "Install Complete" "plain rename"
  expect_file "$dist/base.bz2.installed"
  cmp -s "$dist/tar.exe" "$work/tools/pendrake/bin/tar.exe" || fail "tar.exe was not copied"
  # An archive back under its name while the marked one is there.
  cp "$dist/base.bz2.installed" "$dist/base.bz2"
  printf 'marked earlier' >"$dist/base.bz2.installed"
  run "$dist" "$work/tools"
  expect_status "plain rename onto a name" 0 "$status"
  expect_ending "Install Complete" "plain rename onto a name"
  [ "$(cat "$dist/base.bz2.installed")" = "marked earlier" ] || fail "the marked archive was replaced"
  expect_file "$dist/base.bz2"
  ;;

crash_every_call)
  # A rerun over an earlier install, killed at each of its file-system calls
  # in turn (crash_at.cc), each time followed by a run that is not. After
  # the kill, setenv.bat, each copy and the store are the old file whole or
  # the new one whole, and every key of the user's is there; after the next
  # run, the install is whole and nothing of ours is left beside it.
  tools="$work/tools"
  bin="$tools/pendrake/bin"
  mkdir -p "$(dirname "$store")" "$bin"
  # The user's own: a key in a store saved without a final line break, and
  # a file that looks like a temporary but is no name of ours.
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n"keep"="yes"' >"$store"
  printf 'the user'"'"'s' >"$bin/report.~pd"
  # A first install: each file made at a free name, ordered for a power cut
  # as a rerun's are (below).
  rm -f "$work/unflushed"
  (cd "$dist" && LD_PRELOAD="$crash_at" PENDRAKE_UNFLUSHED="$work/unflushed" \
    "$dist/install.exe" "$tools" </dev/null >/dev/null 2>&1) || fail "the earlier install failed"
  [ ! -s "$work/unflushed" ] || fail "the first install, for a power cut: $(cat "$work/unflushed")"
  # Another user at the up-to-date install gets the mount table alone: the
  # store is the run's last name, and is on disk before the run ends.
  (cd "$dist" && XDG_CONFIG_HOME="$work/another-user" LD_PRELOAD="$crash_at" \
    PENDRAKE_UNFLUSHED="$work/unflushed" "$dist/install.exe" "$tools" </dev/null >/dev/null 2>&1) ||
    fail "another user's run at the installed directory failed"
  [ -f "$work/another-user/pendrake/HKEY_CURRENT_USER.reg" ] || fail "another user has no store"
  [ ! -s "$work/unflushed" ] || fail "another user's run, for a power cut: $(cat "$work/unflushed")"
  cp "$bin/cygwinb19.dll" "$work/old-cygwinb19.dll"
  cp "$tools/setenv.bat" "$work/setenv.bat"
  # An earlier release's install files in their place, each old copy
  # different from the new one in every byte.
  for file in install.exe tar.exe bzip2.exe; do
    older_release "$dist/$file" >"$work/old-$file"
    cat "$work/old-$file" >"$bin/$file"
    cmp -s "$bin/$file" "$dist/$file" && fail "the old $file is the new one"
  done
  # The rerun copies every install file again, the runtime DLL changed; the
  # install directory's note goes, so that it installs everything again.
  rm "$tools/installed-archives.txt"
  printf 'the next runtime DLL\n' >"$dist/cygwinb19.dll"
  touch -d '+1 hour' "$dist"/install.exe "$dist"/tar.exe "$dist"/bzip2.exe "$dist"/cygwinb19.dll
  restore_archives
  rm -rf "$work/before"
  mkdir "$work/before"
  cp -a "$tools" "$XDG_CONFIG_HOME" "$work/before/"
  expected_table=$(mount_table_export "$tools")

  restore_state() {
    rm -rf "$tools" "$XDG_CONFIG_HOME"
    cp -a "$work/before/tools" "$tools"
    cp -a "$work/before/$(basename "$XDG_CONFIG_HOME")" "$XDG_CONFIG_HOME"
    restore_archives
  }
  # whole_files WHEN: each of our files is one of its whole forms, and the
  # user's key is in the store.
  whole_files() {
    cmp -s "$tools/setenv.bat" "$work/setenv.bat" || fail "$1: setenv.bat is not whole"
    for file in install.exe tar.exe bzip2.exe cygwinb19.dll; do
      cmp -s "$bin/$file" "$work/old-$file" || cmp -s "$bin/$file" "$dist/$file" ||
        fail "$1: the copy of $file is neither the old one nor the new one whole"
    done
    store_holds 'Software\Other|keep|1|yes' || fail "$1: the user's key is gone"
  }

  restore_state
  rm -f "$work/count" "$work/unflushed"
  (cd "$dist" && LD_PRELOAD="$crash_at" PENDRAKE_CRASH_COUNT="$work/count" \
    PENDRAKE_UNFLUSHED="$work/unflushed" "$dist/install.exe" "$tools" </dev/null >/dev/null 2>&1) ||
    fail "the counted run failed"
  # Each new file (setenv.bat, the store, each copy) is on disk before it
  # takes its name, each temporary in the record on disk before it is made,
  # and each name on disk before the next is given.
  [ ! -s "$work/unflushed" ] || fail "for a power cut: $(cat "$work/unflushed")"
  total=$(cat "$work/count")
  [ "$total" -gt 20 ] || fail "only $total calls counted"
  for point in $(seq 1 "$total"); do
    restore_state
    status=0
    (cd "$dist" && LD_PRELOAD="$crash_at" PENDRAKE_CRASH_AT=$point \
      exec "$dist/install.exe" "$tools" </dev/null >/dev/null 2>&1) || status=$?
    [ "$status" -eq 137 ] || fail "call $point: the run was not killed (status $status)"
    whole_files "killed at call $point"
    planted=()
    plant_at_left_names "$tools/pendrake.~pr"
    plant_at_left_names "$(dirname "$store")/pendrake.~pr"
    left=$(ls "$dist"/*.bz2 2>/dev/null || true)
    noted=no
    [ -e "$tools/installed-archives.txt" ] && noted=yes
    run "$dist" "$tools"
    if [ "$noted" = yes ]; then
      # The note comes once everything else is in place, the marks after
      # it: the install was complete, and the rerun has nothing to do.
      expect_status "the run after call $point" 0 "$status"
      expect_ending "pendrake is installed in $tools: nothing new to install." \
        "the run after call $point"
      cmp -s "$bin/cygwinb19.dll" "$dist/cygwinb19.dll" ||
        fail "after call $point: the archives were noted before the DLL was copied"
    elif [ -n "$left" ]; then
      expect_status "the run after call $point" 0 "$status"
      expect_ending "Install Complete" "the run after call $point"
    else
      fail "after call $point: the archives were marked, yet not noted"
    fi
    # Either way every copy is the new one: an archive is marked only after
    # every copy is made, and the rerun makes those the kill left old.
    for file in install.exe tar.exe bzip2.exe cygwinb19.dll; do
      cmp -s "$bin/$file" "$dist/$file" || fail "after call $point: $file is not the new one"
    done
    whole_files "the run after call $point"
    planted_kept "the run after call $point"
    [ "$(settings_sections "$store")" = "$expected_table" ] ||
      fail "after call $point: the mount table is not whole"
    beside=$(ours_beside "$tools" "$bin" "$(dirname "$store")" ! -name 'report.~pd')
    [ -z "$beside" ] || fail "after call $point: left beside: $beside"
    [ "$failures" -eq 0 ] || break
  done
  echo "crash points: $total"
  ;;

crash_replacing_archive)
  # An archive replaced by a version without some of its files, over an
  # install where the user changed two: the run killed at each of its
  # file-system calls in turn, then run again. The end is always the one an
  # unbroken run reaches: the old version's unchanged files gone, its
  # emptied directory too, the user's changed file that the new version
  # brings kept as NAME.mine, the one it does not left in place, the new
  # version whole, and nothing of ours beside.
  tools="$work/tools"
  v1="$work/v1"
  v2="$work/v2"
  rm -f "$dist/base.bz2" "$dist/extra.bz2"
  mkdir -p "$v1/pendrake/bin" "$v1/pendrake/old" "$v1/pendrake/man" "$v2/pendrake/bin"
  printf '#!/bin/sh\necho hello\n' >"$v1/pendrake/bin/hello"
  printf 'tool 1\n' >"$v1/pendrake/bin/tool"
  printf 'notes\n' >"$v1/pendrake/old/readme.txt"
  printf 'a page\n' >"$v1/pendrake/man/page.1"
  printf 'old\n' >"$v1/pendrake/bin/gone"
  cp -p "$v1/pendrake/bin/hello" "$v2/pendrake/bin/hello"
  printf 'tool 2, longer\n' >"$v2/pendrake/bin/tool"
  printf 'new\n' >"$v2/pendrake/bin/new"
  find "$v1" "$v2" -exec touch -d '2001-02-03 04:05:07 UTC' {} +
  list_archive base.bz2 "$v1" >"$dist/CONTENTS.LST"
  (cd "$dist" && "$dist/install.exe" "$tools" </dev/null >/dev/null 2>&1) ||
    fail "the first install failed"
  printf 'my tool\n' >"$tools/pendrake/bin/tool"
  printf 'my notes\n' >"$tools/pendrake/old/readme.txt"
  restore_archives
  list_archive base.bz2 "$v2" >"$dist/CONTENTS.LST"
  rm -rf "$work/before"
  mkdir "$work/before"
  cp -a "$tools" "$XDG_CONFIG_HOME" "$work/before/"
  restore_state() {
    rm -rf "$tools" "$XDG_CONFIG_HOME"
    cp -a "$work/before/tools" "$tools"
    cp -a "$work/before/$(basename "$XDG_CONFIG_HOME")" "$XDG_CONFIG_HOME"
    restore_archives
  }
  # tools_state: each entry below pendrake, a file's with its digest.
  tools_state() {
    (cd "$tools" && find pendrake -printf '%y %p\n' && find pendrake -type f -exec md5sum {} +) |
      LC_ALL=C sort
  }
  restore_state
  rm -f "$work/count" "$work/unflushed"
  (cd "$dist" && LD_PRELOAD="$crash_at" PENDRAKE_CRASH_COUNT="$work/count" \
    PENDRAKE_UNFLUSHED="$work/unflushed" "$dist/install.exe" "$tools" </dev/null >"$work/out" 2>&1) ||
    fail "the counted run failed: $(cat "$work/out")"
  [ ! -s "$work/unflushed" ] || fail "for a power cut: $(cat "$work/unflushed")"
  expect_ending "Install Complete" "the unbroken run"
  tools_state >"$work/expected"
  for want in "d pendrake/old" "f pendrake/bin/tool.mine" "f pendrake/bin/new"; do
    grep -qxF "$want" "$work/expected" || fail "the unbroken run left no $want"
  done
  for gone in "f pendrake/bin/gone" "d pendrake/man" "f pendrake/man/page.1"; do
    grep -qxF "$gone" "$work/expected" && fail "the unbroken run left $gone"
  done
  total=$(cat "$work/count")
  [ "$total" -gt 20 ] || fail "only $total calls counted"
  for point in $(seq 1 "$total"); do
    restore_state
    status=0
    (cd "$dist" && LD_PRELOAD="$crash_at" PENDRAKE_CRASH_AT=$point \
      exec "$dist/install.exe" "$tools" </dev/null >/dev/null 2>&1) || status=$?
    [ "$status" -eq 137 ] || fail "call $point: the run was not killed (status $status)"
    planted=()
    plant_at_left_names "$tools/pendrake.~pr"
    run "$dist" "$tools"
    expect_status "the run after call $point" 0 "$status"
    planted_kept "the run after call $point"
    tools_state >"$work/after"
    expect_same "the tools after call $point and a rerun" "$work/expected" "$work/after"
    beside=$(ours_beside "$tools" "$tools/pendrake/bin")
    [ -z "$beside" ] || fail "after call $point: left beside: $beside"
    [ "$failures" -eq 0 ] || break
  done
  echo "crash points: $total"
  ;;

crash_removing)
  # remove, killed at each of its file-system calls in turn over an install
  # the user added to and changed, then run again: the end is always the
  # one an unbroken run reaches (the user's files alone left, the store as
  # before the install), and nothing of ours is left beside.
  tools="$work/tools"
  v1="$work/v1"
  cp "$(dirname "$program")/remove.exe" "$dist/"
  rm -f "$dist/base.bz2" "$dist/extra.bz2"
  mkdir -p "$v1/pendrake/bin" "$v1/pendrake/share/doc" "$(dirname "$store")"
  printf 'hello\n' >"$v1/pendrake/bin/hello"
  printf 'tool 1\n' >"$v1/pendrake/bin/tool"
  printf 'read me\n' >"$v1/pendrake/share/doc/README"
  find "$v1" -exec touch -d '2001-02-03 04:05:07 UTC' {} +
  list_archive base.bz2 "$v1" >"$dist/CONTENTS.LST"
  # The user's own key, in the tree the install replaces.
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\%s\\b14.0]\r\n"keep"="yes"\r\n\r\n' \
    "$settings_tree" >"$store"
  store_values >"$work/store.before"
  (cd "$dist" && "$dist/install.exe" "$tools" </dev/null >/dev/null 2>&1) ||
    fail "the install failed"
  printf 'my notes\n' >"$tools/notes.txt"
  printf 'my tool\n' >"$tools/pendrake/bin/tool"
  rm -rf "$work/before"
  mkdir "$work/before"
  cp -a "$tools" "$XDG_CONFIG_HOME" "$dist" "$work/before/"
  restore_state() {
    rm -rf "$tools" "$XDG_CONFIG_HOME" "$dist"
    cp -a "$work/before/tools" "$tools"
    cp -a "$work/before/$(basename "$XDG_CONFIG_HOME")" "$XDG_CONFIG_HOME"
    cp -a "$work/before/dist" "$dist"
  }
  # state: what is left of the install and the distribution, each file
  # with its digest, and the store's values.
  state() {
    (cd "$work" && find tools dist -printf '%y %p\n' && find tools dist -type f -exec md5sum {} +) |
      LC_ALL=C sort
    store_values
  }
  restore_state
  rm -f "$work/count" "$work/unflushed"
  (cd "$dist" && LD_PRELOAD="$crash_at" PENDRAKE_CRASH_COUNT="$work/count" \
    PENDRAKE_UNFLUSHED="$work/unflushed" "$dist/remove.exe" "$tools" </dev/null >"$work/out" 2>&1) ||
    fail "the counted run failed: $(cat "$work/out")"
  [ ! -s "$work/unflushed" ] || fail "for a power cut: $(cat "$work/unflushed")"
  expect_ending "pendrake is removed from $tools; 2 files of yours are left there." "the unbroken run"
  store_values >"$work/store.after"
  expect_same "the store after the unbroken run" "$work/store.before" "$work/store.after"
  state >"$work/expected"
  total=$(cat "$work/count")
  [ "$total" -gt 20 ] || fail "only $total calls counted"
  for point in $(seq 1 "$total"); do
    restore_state
    status=0
    (cd "$dist" && LD_PRELOAD="$crash_at" PENDRAKE_CRASH_AT=$point \
      exec "$dist/remove.exe" "$tools" </dev/null >/dev/null 2>&1) || status=$?
    [ "$status" -eq 137 ] || fail "call $point: the run was not killed (status $status)"
    status=0
    (cd "$dist" && "$dist/remove.exe" "$tools" </dev/null >"$work/out" 2>&1) || status=$?
    expect_status "the run after call $point" 0 "$status"
    state >"$work/after"
    expect_same "what is left after call $point and a rerun" "$work/expected" "$work/after"
    beside=$(ours_beside "$tools" "$(dirname "$store")")
    [ -z "$beside" ] || fail "after call $point: left beside: $beside"
    [ "$failures" -eq 0 ] || { sed 's/^/  | /' "$work/out"; break; }
  done
  echo "crash points: $total"
  ;;

*)
  fail "no such drill: $drill"
  ;;
esac
finish
