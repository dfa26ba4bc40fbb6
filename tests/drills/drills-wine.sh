#!/usr/bin/env bash
# Fault drills of the 32-bit program under 32-bit Wine: a test build of it
# run as a process while it is ended under itself, with what must be true
# afterwards. WINEPREFIX names a prefix whose wineserver runs (CTest's
# fixture, tests/wine/prefix.sh).
#
#   drills-wine.sh DRILL PERSONALITY INSTALL_EXE TAR_SHIM_EXE
#
# INSTALL_EXE is built with crash_at_win32.cc, as it comes (PERSONALITY
# win32) or under Windows 95's personality (win9x); TAR_SHIM_EXE is the
# tests' tar.exe (tests/wine/tar_shim.cc).
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/../e2e/lib.sh"
# shellcheck source=tests/wine/wine-env.sh
source "$repo/tests/wine/wine-env.sh"

drill=$1
personality=$2
program=$3
tar_shim=$4
dist="$work/dist"
"$repo/scripts/make-dist.sh" "$dist" "$program" "$tar_shim"
cp "$repo/tests/wine/tar-unix.sh" "$dist/"

# The install directory, named for this run alone: a killed run's tar is
# found by it.
tools_name=pd-crash-${work##*.}
tools_dir="C:\\$tools_name"
tools="$WINEPREFIX/dosdevices/c:/$tools_name"
bin="$tools/pendrake/bin"
launch() { "$wine" "$dist/install.exe" "$@"; }
reg() { "$wine" reg "$@" </dev/null; }
user_key='HKCU\Software\Cygnus Solutions\Own'
parent_key='HKCU\Software\Cygnus Solutions'
cleanup() {
  reg delete "HKCU\\$settings_tree" /f >/dev/null 2>&1 || true
  reg delete "$user_key" /f >/dev/null 2>&1 || true
  rm -rf "$tools"
}
trap cleanup EXIT

# wait_for_tar: until no tar of this run is left; a run ended while tar
# worked leaves it running, as a kill does on Windows.
wait_for_tar() {
  while pgrep -f "$tools_name" >/dev/null; do sleep 0.02; done
}


case $drill in
crash_every_call)
  # A rerun over an earlier install, ended at each of its file, registry and
  # process calls in turn (crash_at_win32.cc), each time followed by a run
  # that is not. After the end, setenv.bat and each copy are the old file
  # whole or the new one whole, and the user's key and file are there; the
  # next run ends "Install Complete" (or finds no archive when the ended run
  # had marked them all, the last thing it does), and then the install is
  # complete, the mount table exact, and nothing of ours is left beside the
  # user's own.
  cleanup
  mkdir -p "$bin"
  # The user's own: a key beside the settings tree, and a file that looks
  # like a temporary but is no name of ours.
  reg add "$user_key\\deeper" /v keep /d yes /f >/dev/null
  reg add "$user_key" /v top /t REG_DWORD /d 7 /f >/dev/null
  printf 'the user'"'"'s' >"$work/report"
  cp "$work/report" "$bin/report.~pd"
  run "$dist" "$tools_dir"
  expect_status "the earlier install" 0 "$status"
  expect_ending "Install Complete" "the earlier install"
  expect_same "the mount table" <(mount_table_query "$tools_dir") <(reg query "HKCU\\$settings_tree" /s)
  # The mount table and the user's key, as every complete run leaves them.
  reg query "$parent_key" /s >"$work/registry"
  grep -q 'keep    REG_SZ    yes' "$work/registry" || fail "the user's key is not in the listing"
  cp "$bin/cygwinb19.dll" "$work/old-cygwinb19.dll"
  cp "$tools/setenv.bat" "$work/setenv.bat"
  # An earlier release's install files in their place: each as long as the
  # new one and different in every byte, so that a copy cut short, mixing
  # the two or putting the old one back matches neither whole file.
  for file in install.exe tar.exe bzip2.exe; do
    LC_ALL=C tr '\000-\377' '\001-\377\000' <"$dist/$file" >"$work/old-$file"
    cat "$work/old-$file" >"$bin/$file"
    cmp -s "$bin/$file" "$dist/$file" && fail "the old $file is the new one"
  done
  # The rerun copies every install file again, the runtime DLL changed; the
  # install directory's note goes, so that it installs everything again.
  rm "$tools/installed-archives.txt"
  printf 'the next runtime DLL\n' >"$dist/cygwinb19.dll"
  touch -d '+1 hour' "$dist"/install.exe "$dist"/tar.exe "$dist"/bzip2.exe "$dist"/cygwinb19.dll
  restore_archives
  cp -a "$tools" "$work/before"
  [ "$failures" -eq 0 ] || finish

  restore_state() {
    rm -rf "$tools"
    cp -a "$work/before" "$tools"
    restore_archives
  }
  # whole WHEN FILE OLD NEW: FILE is the old file whole or the new one. On
  # Windows 95, which cannot replace a file in one step, the old file is set
  # aside (NAME.~po) before the new one takes its name: between the two
  # moves, the name is free and the old file whole aside, which the next run
  # puts back.
  whole() {
    cmp -s "$2" "$3" || cmp -s "$2" "$4" && return 0
    if [ "$personality" = win9x ] && [ ! -e "$2" ] && cmp -s "${2%.*}.~po" "$3"; then
      return 0
    fi
    fail "$1: $(basename "$2") is neither the old file whole nor the new one"
  }
  # whole_files WHEN: each of our files is one of its whole forms, and the
  # user's file is there. The user's key is checked after the next run
  # alone: no run makes it again, so it was there after the end too.
  whole_files() {
    whole "$1" "$tools/setenv.bat" "$work/setenv.bat" "$work/setenv.bat"
    for file in install.exe tar.exe bzip2.exe cygwinb19.dll; do
      whole "$1" "$bin/$file" "$work/old-$file" "$dist/$file"
    done
    cmp -s "$bin/report.~pd" "$work/report" || fail "$1: the user's report.~pd is not whole"
  }
  # show_point POINT: what a failed point left, for the log.
  show_point() {
    echo "call $1: ended before $(cat "$work/call" 2>/dev/null || echo '?'); its output:"
    sed 's/^/  | /' "$work/crashed"
    echo "the run after it:"
    sed 's/^/  | /' "$work/out"
    local dir
    for dir in "$tools" "$dist"; do
      echo "left in $dir:"
      find "$dir" -mindepth 1 -printf '  %P %s %TY-%Tm-%Td %TH:%TM:%TS\n' | sort
    done
  }

  restore_state
  rm -f "$work/count"
  (cd "$dist" && PENDRAKE_CRASH_COUNT="Z:$work/count" exec "$wine" "$dist/install.exe" "$tools_dir" \
    </dev/null >/dev/null 2>&1) || fail "the counted run failed"
  total=$(cat "$work/count")
  [ "$total" -gt 50 ] || fail "only $total calls counted"
  complete_before=0
  for point in $(seq 1 "$total"); do
    restore_state
    rm -f "$work/call"
    status=0
    (cd "$dist" && PENDRAKE_CRASH_AT=$point PENDRAKE_CRASH_CALL="Z:$work/call" \
      exec "$wine" "$dist/install.exe" "$tools_dir" </dev/null >"$work/crashed" 2>&1) || status=$?
    [ "$status" -eq 137 ] || fail "call $point: the run was not ended (status $status)"
    wait_for_tar
    whole_files "ended at call $point"
    planted=()
    plant_at_left_names "$tools/pendrake.~pr" "$tools_dir" "$tools"
    left=$(find "$dist" -maxdepth 1 -name '*.bz2')
    noted=no
    [ -e "$tools/installed-archives.txt" ] && noted=yes
    run "$dist" "$tools_dir"
    expect_status "the run after call $point" 0 "$status"
    if [ "$noted" = yes ]; then
      # The note comes once everything else is in place, the marks after
      # it: the install was complete, and the rerun has nothing to do.
      expect_ending "pendrake is installed in $tools_dir: nothing new to install." \
        "the run after call $point"
      complete_before=$((complete_before + 1))
    elif [ -n "$left" ]; then
      expect_ending "Install Complete" "the run after call $point"
    else
      fail "after call $point: the archives were marked, yet not noted"
    fi
    for file in setenv.bat pendrake/bin/cygwinb19.dll pendrake/bin/install.exe pendrake/bin/tar.exe \
      pendrake/bin/bzip2.exe; do
      [ -f "$tools/$file" ] || fail "after call $point: $file is missing"
    done
    whole_files "the run after call $point"
    planted_kept "the run after call $point"
    for file in install.exe tar.exe bzip2.exe cygwinb19.dll; do
      cmp -s "$bin/$file" "$dist/$file" || fail "after call $point: $file is not the new one"
    done
    for file in pendrake/bin/hello pendrake/bin/lines pendrake/doc/README; do
      [ -f "$tools/$file" ] || fail "after call $point: $file is missing"
    done
    reg query "$parent_key" /s | cmp -s - "$work/registry" ||
      fail "after call $point: the mount table or the user's key differs"
    # Every shape of name the program gives what it makes beside a target
    # (temporary_names.cc) and its record: NAME.~pd, .~p1 to .~p9, .~po,
    # .~o1 to .~o9, pendrake.~pr.
    beside=$(find "$tools" "$bin" "$dist" -mindepth 1 -maxdepth 1 \
      \( -name '*.~p[d1-9or]' -o -name '*.~o[1-9]' \) ! -path "$bin/report.~pd" -printf '%f\n')
    [ -z "$beside" ] || fail "after call $point: left beside: $beside"
    if [ "$failures" -ne 0 ]; then
      show_point "$point"
      break
    fi
  done
  echo "crash points: $total, $complete_before of them after the note was in place"
  ;;

crash_replacing_archive)
  # An archive replaced by a version without some of its files, over an
  # install where the user changed two: the run ended at each of its calls
  # in turn, then run again. The end is always the one an unbroken run
  # reaches: the old version's unchanged files gone, its emptied directory
  # too, the user's changed file that the new version brings kept as
  # NAME.mine, the one it does not left in place, and nothing of ours
  # beside.
  # Only the calls that change something are crash points here, as on
  # Linux: a crash at a call that only looks is a crash right after the one
  # before.
  export PENDRAKE_CRASH_CHANGES_ONLY=1
  cleanup
  v1="$work/v1"
  v2="$work/v2"
  rm -f "$dist/base.bz2" "$dist/extra.bz2"
  mkdir -p "$v1/pendrake/bin" "$v1/pendrake/old" "$v1/pendrake/man" "$v2/pendrake/bin"
  printf 'hello\n' >"$v1/pendrake/bin/hello"
  printf 'tool 1\n' >"$v1/pendrake/bin/tool"
  printf 'notes\n' >"$v1/pendrake/old/readme.txt"
  printf 'a page\n' >"$v1/pendrake/man/page.1"
  printf 'old\n' >"$v1/pendrake/bin/gone"
  cp -p "$v1/pendrake/bin/hello" "$v2/pendrake/bin/hello"
  printf 'tool 2, longer\n' >"$v2/pendrake/bin/tool"
  printf 'new\n' >"$v2/pendrake/bin/new"
  find "$v1" "$v2" -exec touch -d '2001-02-03 04:05:07 UTC' {} +
  list_archive base.bz2 "$v1" >"$dist/CONTENTS.LST"
  run "$dist" "$tools_dir"
  expect_ending "Install Complete" "the first install"
  printf 'my tool\n' >"$tools/pendrake/bin/tool"
  printf 'my notes\n' >"$tools/pendrake/old/readme.txt"
  restore_archives
  list_archive base.bz2 "$v2" >"$dist/CONTENTS.LST"
  cp -a "$tools" "$work/before"
  restore_state() {
    rm -rf "$tools"
    cp -a "$work/before" "$tools"
    restore_archives
  }
  # tools_state: each entry below pendrake, a file's with its digest.
  tools_state() {
    (cd "$tools" && find pendrake -printf '%y %p\n' && find pendrake -type f -exec md5sum {} +) |
      LC_ALL=C sort
  }
  restore_state
  rm -f "$work/count"
  (cd "$dist" && PENDRAKE_CRASH_COUNT="Z:$work/count" exec "$wine" "$dist/install.exe" "$tools_dir" \
    </dev/null >"$work/out" 2>&1) || fail "the counted run failed: $(cat "$work/out")"
  expect_ending "Install Complete" "the unbroken run"
  tools_state >"$work/expected"
  for want in "d pendrake/old" "f pendrake/bin/tool.mine" "f pendrake/bin/new"; do
    grep -qxF "$want" "$work/expected" || fail "the unbroken run left no $want"
  done
  for gone in "f pendrake/bin/gone" "d pendrake/man"; do
    grep -qxF "$gone" "$work/expected" && fail "the unbroken run left $gone"
  done
  total=$(cat "$work/count")
  [ "$total" -gt 20 ] || fail "only $total calls counted"
  for point in $(seq 1 "$total"); do
    restore_state
    status=0
    (cd "$dist" && PENDRAKE_CRASH_AT=$point exec "$wine" "$dist/install.exe" "$tools_dir" \
      </dev/null >"$work/crashed" 2>&1) || status=$?
    [ "$status" -eq 137 ] || fail "call $point: the run was not ended (status $status)"
    wait_for_tar
    planted=()
    plant_at_left_names "$tools/pendrake.~pr" "$tools_dir" "$tools"
    run "$dist" "$tools_dir"
    expect_status "the run after call $point" 0 "$status"
    planted_kept "the run after call $point"
    tools_state >"$work/after"
    expect_same "the tools after call $point and a rerun" "$work/expected" "$work/after"
    beside=$(find "$tools" "$bin" -mindepth 1 -maxdepth 1 \
      \( -name '*.~p[d1-9or]' -o -name '*.~o[1-9]' \) -printf '%f\n')
    [ -z "$beside" ] || fail "after call $point: left beside: $beside"
    if [ "$failures" -ne 0 ]; then
      sed 's/^/  | /' "$work/crashed" "$work/out"
      break
    fi
  done
  echo "crash points: $total"
  ;;

crash_removing)
  # remove, ended at each of its file, registry and process calls in turn
  # (crash_at_win32.cc) over an install the user added to and changed, then
  # run again: the end is always the one an unbroken run reaches (the
  # user's files alone left, the settings tree as before the install), and
  # nothing of ours is left beside.
  # Only the calls that change something are crash points here, as on
  # Linux: a crash at a call that only looks is a crash right after the one
  # before.
  export PENDRAKE_CRASH_CHANGES_ONLY=1
  cleanup
  v1="$work/v1"
  cp "$(dirname "$program")/remove.exe" "$dist/"
  rm -f "$dist/base.bz2" "$dist/extra.bz2"
  mkdir -p "$v1/pendrake/bin" "$v1/pendrake/share/doc"
  printf 'hello\n' >"$v1/pendrake/bin/hello"
  printf 'tool 1\n' >"$v1/pendrake/bin/tool"
  printf 'read me\n' >"$v1/pendrake/share/doc/README"
  find "$v1" -exec touch -d '2001-02-03 04:05:07 UTC' {} +
  list_archive base.bz2 "$v1" >"$dist/CONTENTS.LST"
  # The copies other runs left in this prefix are set aside: this drill's
  # install makes the user's oldest.
  mkdir -p "$work/other-copies"
  find "$WINEPREFIX/drive_c" -name 'registry-before-install*' -printf '%h/%f\n' >"$work/other-list"
  while IFS= read -r copy; do
    mkdir -p "$work/other-copies$(dirname "$copy")"
    mv "$copy" "$work/other-copies$copy"
  done <"$work/other-list"
  restore_copies() {
    find "$WINEPREFIX/drive_c" -name 'registry-before-install*' -delete
    while IFS= read -r copy; do mv "$work/other-copies$copy" "$copy"; done <"$work/other-list"
  }
  # The user's own value in the tree the install replaces.
  reg add "HKCU\\$settings_tree\\b14.0" /v keep /d yes /f >/dev/null
  reg query "HKCU\\$settings_tree" /s >"$work/registry.before" 2>&1 || true
  run "$dist" "$tools_dir"
  expect_ending "Install Complete" "the install"
  printf 'my notes\n' >"$tools/notes.txt"
  printf 'my tool\n' >"$tools/pendrake/bin/tool"
  reg export "HKCU\\$settings_tree" 'Z:'"${work//\//\\}"'\installed.reg' /y >/dev/null ||
    fail "the installed tree could not be exported"
  cp -a "$tools" "$work/before"
  restore_state() {
    rm -rf "$tools"
    cp -a "$work/before" "$tools"
    reg delete "HKCU\\$settings_tree" /f >/dev/null 2>&1 || true
    reg import 'Z:'"${work//\//\\}"'\installed.reg' >/dev/null 2>&1 ||
      fail "the installed tree could not be imported"
    find "$WINEPREFIX/drive_c" -name 'registry-before-install*.restoring' -delete
    # The copy a restore used and renamed is the install's copy again.
    find "$WINEPREFIX/drive_c" -name 'registry-before-install*.reg.restored*' -print0 |
      while IFS= read -r -d '' used; do mv "$used" "${used%.restored*}"; done
  }
  # state: what is left of the install, each file with its digest, and the
  # settings tree.
  state() {
    (cd "$tools" 2>/dev/null && find . -printf '%y %p\n' && find . -type f -exec md5sum {} +) |
      LC_ALL=C sort
    reg query "HKCU\\$settings_tree" /s 2>&1 || true
  }
  restore_state
  rm -f "$work/count"
  (cd "$dist" && PENDRAKE_CRASH_COUNT="Z:$work/count" exec "$wine" "$dist/remove.exe" "$tools_dir" \
    </dev/null >"$work/out" 2>&1) || fail "the counted run failed: $(cat "$work/out")"
  expect_ending "pendrake is removed from $tools_dir; 2 files of yours are left there." \
    "the unbroken run"
  reg query "HKCU\\$settings_tree" /s >"$work/registry.after" 2>&1 || true
  expect_same "the settings tree after the unbroken run" "$work/registry.before" \
    "$work/registry.after"
  state >"$work/expected"
  total=$(cat "$work/count")
  [ "$total" -gt 20 ] || fail "only $total calls counted"
  for point in $(seq 1 "$total"); do
    restore_state
    status=0
    (cd "$dist" && PENDRAKE_CRASH_AT=$point exec "$wine" "$dist/remove.exe" "$tools_dir" \
      </dev/null >"$work/crashed" 2>&1) || status=$?
    [ "$status" -eq 137 ] || fail "call $point: the run was not ended (status $status)"
    status=0
    (cd "$dist" && "$wine" "$dist/remove.exe" "$tools_dir" </dev/null >"$work/out" 2>&1) ||
      status=$?
    expect_status "the run after call $point" 0 "$status"
    state >"$work/after"
    expect_same "what is left after call $point and a rerun" "$work/expected" "$work/after"
    beside=$(find "$tools" -mindepth 1 -maxdepth 1 \( -name '*.~p[d1-9or]' -o -name '*.~o[1-9]' \) \
      -printf '%f\n' 2>/dev/null)
    [ -z "$beside" ] || fail "after call $point: left beside: $beside"
    if [ "$failures" -ne 0 ]; then
      sed 's/^/  | /' "$work/crashed" "$work/out"
      break
    fi
  done
  restore_copies
  echo "crash points: $total"
  ;;

*)
  fail "no such drill: $drill"
  ;;
esac
finish
