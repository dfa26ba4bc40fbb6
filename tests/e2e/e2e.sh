#!/usr/bin/env bash
# End-to-end tests: the real install.exe run as a process from a distribution
# of real bzip2-compressed tar archives, natively on Linux or under Wine.
#
#   e2e.sh posix CASE INSTALL_EXE STORE_DUMP
#   e2e.sh wine CASE INSTALL_EXE TAR_SHIM_EXE VOLATILE_KEY_EXE HOLD_FILE_EXE REGISTRY_LINK_EXE
#              HOLD_MUTEX_EXE
#
# Under Wine, tar.exe is the tests' shim that runs GNU tar on the Unix side,
# and install directories are drive paths in the test prefix. The expected
# transcripts are built by the same code for both, so the two programs are
# held to the same bytes but for the paths themselves.
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"

platform=$1
case_name=$2
program=$3
dist="$work/dist"

case $platform in
posix)
  "$repo/scripts/make-dist.sh" "$dist" "$program"
  # install_dir NAME, runtime_dir NAME, unix_dir NAME: an install directory
  # as typed, as the runtime names it, and where it lies on this machine.
  install_dir() { printf '%s' "$work/$1"; }
  runtime_dir() { install_dir "$1"; }
  unix_dir() { install_dir "$1"; }
  # full_form NAME: NAME, relative to the distribution, in its full form.
  full_form() { printf '%s/%s' "$dist" "$1"; }
  # hold_run_lock READY RELEASE: another run's hold of the run lock, the
  # store's lock file, from READY's making until RELEASE appears.
  hold_run_lock() {
    mkdir -p "$(dirname "$store")"
    flock "$store.lock" -c "touch '$1'; while [ ! -e '$2' ]; do sleep 0.05; done"
  }
  store="$XDG_CONFIG_HOME/pendrake/HKEY_CURRENT_USER.reg"
  # registry_dump: the settings tree's keys as the store holds them.
  registry_dump() { settings_sections "$store"; }
  expected_registry() { mount_table_export "$1"; }
  seed_old_tree() {
    mkdir -p "$(dirname "$store")"
    {
      crlf REGEDIT4 "" "[HKEY_CURRENT_USER\\$settings_tree]" '"top"="old"' "" \
        "[HKEY_CURRENT_USER\\$settings_tree\\b14.0]" '"x"=dword:00000001' "" \
        "[HKEY_CURRENT_USER\\$settings_tree\\b15.0\\mounts\\00]" '"native"="Q:\\old"' \
        '"extra"="1"' "" "[HKEY_CURRENT_USER\\$settings_tree\\b15.0\\mounts\\05\\deeper]" \
        '"native"="old"' "" '[HKEY_CURRENT_USER\Software\Cygnus Solutions\Other]' \
        '"keep"="yes"' ""
    } >"$store"
  }
  outside_key_kept() { grep -q '"keep"="yes"' "$store"; }
  store_dump=$4
  # seed_every_kind: a settings tree with a value of every kind REGEDIT4
  # writes, and a key beside it.
  seed_every_kind() {
    mkdir -p "$(dirname "$store")"
    {
      crlf REGEDIT4 "" "[HKEY_CURRENT_USER\\$settings_tree]" '@="say \"hi\" to C:\\My Tools\\"' \
        '"count"=dword:12345678' "" "[HKEY_CURRENT_USER\\$settings_tree\\b15.0\\mounts\\00]" \
        '"native"="\\\\.\\tape1:"' '"bin"=hex:00,ff,10' '"expand"=hex(2):25,50,25,00' \
        '"multi"=hex(7):61,00,62,00,00' '"empty"=""' "" "[HKEY_CURRENT_USER\\$settings_tree\\b14.0]" "" \
        '[HKEY_CURRENT_USER\Software\Cygnus Solutions\Other]' '"keep"="yes"' ""
    } >"$store"
  }
  # settings_state: the settings tree as the store reads it.
  settings_state() { "$store_dump" "$store" "$settings_tree"; }
  # restore_from NAME: what a user does to restore the tree saved in the
  # install directory NAME: the key deleted by hand, then the file imported,
  # both as sections of the store.
  restore_from() {
    { crlf "[-HKEY_CURRENT_USER\\$settings_tree]" ""; tail -n +2 "$(unix_dir "$1")/$backup_name"; } \
      >>"$store"
  }
  # tree_absent: the store holds no settings tree.
  tree_absent() { ! settings_state | grep -q '^\['; }
  clear_registry() { :; }  # each test has a store of its own
  # registry_untouched: no store was even made.
  registry_untouched() { [ ! -e "$store" ]; }
  # There is no cmd.exe here to run setenv.bat in; its bytes are checked.
  check_setenv_runs() { :; }
  # run_from_medium DIR ARG...: runs the installer from the read-only
  # distribution DIR, its current directory.
  run_from_medium() { run "$@"; }
  # The store's directory is a file: the registry cannot be written.
  refuse_registry() {
    printf 'not a directory' >"$work/config-file"
    export XDG_CONFIG_HOME="$work/config-file"
  }
  ;;
wine)
  # shellcheck source=tests/wine/wine-env.sh
  source "$repo/tests/wine/wine-env.sh"
  "$repo/scripts/make-dist.sh" "$dist" "$program" "$4"
  cp "$repo/tests/wine/tar-unix.sh" "$dist/"
  install_dir() { printf 'C:\\pd-%s-%s' "$case_name" "$1"; }
  runtime_dir() { printf '//C/pd-%s-%s' "$case_name" "$1"; }
  unix_dir() { printf '%s/dosdevices/c:/pd-%s-%s' "$WINEPREFIX" "$case_name" "$1"; }
  launch() { "$wine" "$dist/install.exe" "$@"; }
  full_form() { printf '%s\\%s' "$("$wine" winepath -w "$dist" </dev/null 2>/dev/null | tr -d '\r')" "$1"; }
  volatile_key=$5
  hold_file=${6:-}
  registry_link=${7:-}
  hold_mutex=${8:-}
  # hold_run_lock READY RELEASE: another run's hold of the run lock, the
  # named mutex, under the name each Windows takes: with "Global\" where
  # sessions have namespaces of their own, and without on Windows 95 and
  # NT 4.0, which take no backslash in the name.
  hold_run_lock() {
    local name='Global\pendrake install'
    case ${PENDRAKE_WINE_VERSION:-} in win95 | nt40) name='pendrake install' ;; esac
    "$wine" "$hold_mutex" "$name" "$1" "$2"
  }
  reg() { "$wine" reg "$@" </dev/null; }
  registry_dump() { reg query "HKCU\\$settings_tree" /s; }
  expected_registry() { mount_table_query "$1"; }
  seed_old_tree() {
    reg add "HKCU\\$settings_tree" /v top /d old /f >/dev/null
    reg add "HKCU\\$settings_tree\\b14.0" /v x /t REG_DWORD /d 1 /f >/dev/null
    reg add "HKCU\\$settings_tree\\b15.0\\mounts\\00" /v native /d 'Q:\old' /f >/dev/null
    reg add "HKCU\\$settings_tree\\b15.0\\mounts\\00" /v extra /d 1 /f >/dev/null
    reg add "HKCU\\$settings_tree\\b15.0\\mounts\\05\\deeper" /v native /d old /f >/dev/null
    reg add 'HKCU\Software\Cygnus Solutions\Other' /v keep /d yes /f >/dev/null
  }
  outside_key_kept() { reg query 'HKCU\Software\Cygnus Solutions\Other' /v keep >/dev/null; }
  seed_every_kind() {
    reg delete "HKCU\\$settings_tree" /f >/dev/null 2>&1 || true
    reg add "HKCU\\$settings_tree" /ve /d "say \"hi\" to C:\\My Tools\\" /f >/dev/null
    reg add "HKCU\\$settings_tree" /v count /t REG_DWORD /d 0x12345678 /f >/dev/null
    local mount="HKCU\\$settings_tree\\b15.0\\mounts\\00"
    reg add "$mount" /v native /d '\\.\tape1:' /f >/dev/null
    reg add "$mount" /v bin /t REG_BINARY /d 00ff10 /f >/dev/null
    reg add "$mount" /v expand /t REG_EXPAND_SZ /d '%P%' /f >/dev/null
    reg add "$mount" /v multi /t REG_MULTI_SZ /d 'a\0b' /f >/dev/null
    reg add "$mount" /v empty /d '' /f >/dev/null
    reg add "HKCU\\$settings_tree\\b14.0" /f >/dev/null
    reg add 'HKCU\Software\Cygnus Solutions\Other' /v keep /d yes /f >/dev/null
  }
  settings_state() { reg query "HKCU\\$settings_tree" /s 2>&1; }
  # restore_from NAME: the key deleted by hand, then the file saved in the
  # install directory NAME imported with regedit, as the README tells a user.
  restore_from() {
    reg delete "HKCU\\$settings_tree" /f >/dev/null 2>&1 || true
    "$wine" regedit /s "$(install_dir "$1")\\$backup_name" </dev/null >/dev/null 2>&1 ||
      fail "regedit refused the saved tree"
  }
  tree_absent() { ! reg query "HKCU\\$settings_tree" >/dev/null 2>&1; }
  # The prefix's registry is shared by the cases, one at a time.
  clear_registry() { reg delete "HKCU\\$settings_tree" /f >/dev/null 2>&1 || true; }
  # registry_untouched: the prefix's registry has no settings tree.
  registry_untouched() { ! reg query "HKCU\\$settings_tree" >/dev/null 2>&1; }
  # check_setenv_runs NAME: runs the install directory's setenv.bat in
  # cmd.exe and checks that PATH then starts with the tools bin directory.
  check_setenv_runs() {
    local dir
    dir=$(install_dir "$1")
    # set prints the value as it is, where echo would run what follows a &.
    crlf "@call \"${dir//%/%%}\\setenv.bat\"" "@set PATH" >"$work/check.bat"
    local path
    path=$(cd "$work" && "$wine" cmd /c check.bat </dev/null | tr -d '\r' | grep -i '^path=' |
      head -n 1)
    path=${path:5}
    case $path in
    "$dir\\pendrake\\bin;"?*) ;;
    *) fail "setenv.bat left PATH as: $path" ;;
    esac
  }
  # run_from_medium DIR ARG...: the distribution DIR as a drive of its own,
  # of type cdrom, and the installer run from its root as a user types
  # "install C:\TOOLS" there.
  run_from_medium() {
    local dir=$1
    shift
    map_cdrom r: "$dir"
    status=0
    (cd "$work" && "$wine" cmd /c "r: && cd \\ && install $*" </dev/null >"$work/out" \
      2>"$work/err") || status=$?
    unmap_cdrom r:
  }
  # map_cdrom DRIVE DIR: DIR as DRIVE (such as "d:"), of type cdrom;
  # unmap_cdrom DRIVE takes it away again.
  map_cdrom() {
    ln -sfn "$2" "$WINEPREFIX/dosdevices/$1"
    reg add 'HKLM\Software\Wine\Drives' /v "$1" /d cdrom /f >/dev/null
  }
  unmap_cdrom() {
    reg delete 'HKLM\Software\Wine\Drives' /v "$1" /f >/dev/null 2>&1 || true
    rm -f "$WINEPREFIX/dosdevices/$1"
  }
  # A volatile parent refuses the mount keys, which must not be volatile;
  # it lasts while the run's wineserver does, and is removed again after.
  refuse_registry() {
    reg delete 'HKCU\Software\Cygnus Solutions' /f >/dev/null 2>&1 || true
    "$wine" "$volatile_key" 'Software\Cygnus Solutions' || fail "could not make a volatile key"
    trap "reg delete 'HKCU\\Software\\Cygnus Solutions' /f >/dev/null 2>&1" EXIT
  }
  ;;
*)
  fail "no such platform: $platform"
  finish
  ;;
esac

expect_expanded() {
  expect_file "$1/pendrake/bin/hello"
  expect_file "$1/pendrake/bin/lines"
  expect_file "$1/pendrake/doc/README"
}

# transcript INSTALL_DIR ENDING NAME=OUTCOME...: the whole console output of
# a run that lists and expands these archives and ends with ENDING.
transcript() {
  local inst=$1 ending=$2 pair names=() runtime
  shift 2
  for pair in "$@"; do names+=("${pair%%=*}"); done
  runtime=$(runtime_dir "$inst")
  case $runtime in *' '*) runtime="\"$runtime\"" ;; esac
  head_lines "$(install_dir "$inst")" "${names[@]}"
  for pair in "$@"; do archive_lines "$runtime" "${pair%%=*}" "${pair#*=}"; done
  crlf "Copying install files to $(install_dir "$inst")" "$ending"
}

ok="Completed OK"
backup_name=registry-before-install.reg
failed="Unable to expand archive"

# refused_lines LINE...: a run that stops before it changes anything, with
# the lines that name what is missing.
refused_lines() {
  banner
  crlf "Found the following archives:" "  base.bz2" "  extra.bz2" "" "$@" \
    "Run install from the directory that holds the install files." "Nothing was changed."
}

case $case_name in
full_run)
  run "$dist" "$(install_dir tools)"
  transcript tools "Install Complete" "base.bz2=$ok" "extra.bz2=$ok" >"$work/expected"
  expect_same transcript "$work/expected" "$work/out"
  expect_status "full run" 0 "$status"
  expect_expanded "$(unix_dir tools)"
  [ "$("$(unix_dir tools)/pendrake/bin/hello")" = "hello from pendrake" ] ||
    fail "the expanded tool does not run"
  expect_file "$dist/base.bz2.installed"
  expect_file "$dist/extra.bz2.installed"
  expect_no_entry "$dist/base.bz2"
  [ ! -s "$work/err" ] || fail "standard error is not empty: $(cat "$work/err")"
  registry_dump >"$work/registry"
  expected_registry "$(install_dir tools)" >"$work/expected"
  expect_same registry "$work/expected" "$work/registry"
  crlf "path=$(install_dir tools)\\pendrake\\bin;%path%" >"$work/expected"
  expect_same setenv.bat "$work/expected" "$(unix_dir tools)/setenv.bat"
  check_setenv_runs tools
  for file in install.exe tar.exe bzip2.exe cygwinb19.dll; do
    cmp -s "$dist/$file" "$(unix_dir tools)/pendrake/bin/$file" || fail "$file was not copied"
  done

  # A second run finds nothing left to install.
  run "$dist" "$(install_dir tools)"
  { banner; crlf "Unable to find install files(*.bz2)!"; } >"$work/expected"
  expect_same "second run" "$work/expected" "$work/out"
  expect_status "second run" 0 "$status"
  ;;

damaged_archive)
  printf 'not an archive' >"$dist/base.bz2"
  run "$dist" "$(install_dir tools)"
  # tar's complaint goes to standard error, never into the report.
  transcript tools "Install Incomplete" "base.bz2=$failed" "extra.bz2=$ok" >"$work/expected"
  expect_same transcript "$work/expected" "$work/out"
  expect_status "damaged archive" 1 "$status"
  expect_file "$dist/base.bz2"
  expect_no_entry "$dist/base.bz2.installed"
  expect_file "$dist/extra.bz2.installed"
  ;;

no_tar)
  # Nothing changes before the run can succeed: a missing tool is named
  # before the install directory, the registry or setenv.bat is touched.
  clear_registry
  rm "$dist/tar.exe"
  run "$dist" "$(install_dir tools)"
  refused_lines "Unable to find tar.exe in the current directory" >"$work/expected"
  expect_same transcript "$work/expected" "$work/out"
  expect_status "no tar.exe" 1 "$status"
  expect_file "$dist/base.bz2"
  expect_file "$dist/extra.bz2"
  expect_no_entry "$(unix_dir tools)"
  registry_untouched || fail "a refused run wrote to the registry"
  ;;

usage)
  clear_registry
  { banner; usage_screen; } >"$work/expected"
  run "$dist"
  expect_same "no argument" "$work/expected" "$work/out"
  expect_status "no argument" 0 "$status"
  run "$dist" "$(install_dir a)" b
  expect_same "two arguments" "$work/expected" "$work/out"
  expect_status "two arguments" 0 "$status"
  run "$dist" ""
  expect_same "an empty argument" "$work/expected" "$work/out"
  expect_status "an empty argument" 0 "$status"
  expect_file "$dist/base.bz2"
  expect_no_entry "$(unix_dir a)"
  registry_untouched || fail "the usage screen wrote to the registry"
  ;;

other_directory)
  # The archives are found beside the program, but used by bare name from
  # the current directory, which holds neither them nor the install files:
  # each is named, and an earlier installation keeps its mount table.
  run "$dist" "$(install_dir tools)"
  expect_status "first run" 0 "$status"
  restore_archives
  registry_dump >"$work/registry-before"
  mkdir "$work/elsewhere"
  run "$work/elsewhere" "$(install_dir other)"
  refused_lines "Unable to find base.bz2 in the current directory" \
    "Unable to find extra.bz2 in the current directory" \
    "Unable to find tar.exe in the current directory" \
    "Unable to find bzip2.exe in the current directory" \
    "Unable to find install.exe in the current directory" \
    "Unable to find cygwinb19.dll in the current directory" >"$work/expected"
  expect_same transcript "$work/expected" "$work/out"
  expect_status "other directory" 1 "$status"
  expect_file "$dist/base.bz2"
  expect_file "$dist/extra.bz2"
  expect_no_entry "$(unix_dir other)"
  registry_dump >"$work/registry"
  expect_same registry "$work/registry-before" "$work/registry"
  ;;

missing_parent)
  # A typing error in the parent: the directory cannot be made, and the run
  # stops before the registry or setenv.bat.
  clear_registry
  run "$dist" "$(install_dir nope)/TOOLS"
  {
    banner
    crlf "Found the following archives:" "  base.bz2" "  extra.bz2" "" \
      "Creating $(install_dir nope)/TOOLS directory..." \
      "Unable to create $(install_dir nope)/TOOLS directory" "Nothing was changed."
  } >"$work/expected"
  expect_same transcript "$work/expected" "$work/out"
  expect_status "missing parent" 1 "$status"
  expect_file "$dist/base.bz2"
  registry_untouched || fail "a refused run wrote to the registry"
  ;;

relative_dir)
  # A relative install directory is written in its full form, so that the
  # tools are found from any directory; the console shows it as typed.
  run "$dist" rel-tools
  expect_status "relative directory" 0 "$status"
  grep -q $'^Creating rel-tools directory...\r$' "$work/out" || fail "the directory was not shown as typed"
  expect_expanded "$dist/rel-tools"
  registry_dump >"$work/registry"
  expected_registry "$(full_form rel-tools)" >"$work/expected"
  expect_same registry "$work/expected" "$work/registry"
  printf 'path=%s\\pendrake\\bin;%%path%%\r\n' "$(full_form rel-tools)" >"$work/expected"
  expect_same setenv.bat "$work/expected" "$dist/rel-tools/setenv.bat"
  ;;

run_lock)
  # One run at a time: a run that finds another holding the lock says that
  # it waits, and goes on once the other has ended.
  rm -f "$work/ready" "$work/release"
  hold_run_lock "$work/ready" "$work/release" &
  holder=$!
  for _ in $(seq 1 200); do [ -e "$work/ready" ] && break; sleep 0.05; done
  [ -e "$work/ready" ] || fail "the run lock could not be held"
  run_in_background "$dist" "$(install_dir tools)"
  for _ in $(seq 1 200); do grep -q 'Waiting' "$work/out" 2>/dev/null && break; sleep 0.05; done
  { banner; crlf "Waiting for another install to finish..."; } >"$work/expected"
  expect_same "the waiting run" "$work/expected" "$work/out"
  expect_file "$dist/base.bz2"
  touch "$work/release"
  wait "$holder"
  wait_for_run
  expect_status "the run after the wait" 0 "$status"
  {
    banner
    crlf "Waiting for another install to finish..."
    transcript tools "Install Complete" "base.bz2=$ok" "extra.bz2=$ok" | tail -n +3
  } >"$work/expected"
  expect_same transcript "$work/expected" "$work/out"
  ;;

awkward_names)
  # Blanks in the archive name and in the install directory reach tar whole.
  mv "$dist/extra.bz2" "$dist/more tools.bz2"
  run "$dist" "$(install_dir "My Tools")"
  {
    head_lines "$(install_dir "My Tools")" base.bz2 "more tools.bz2"
    archive_lines "\"$(runtime_dir "My Tools")\"" base.bz2 "$ok"
    crlf "Installing : more tools.bz2" \
      "tar -xvf\"more tools.bz2\" --use-compress-program=./bzip2 --directory=\"$(runtime_dir "My Tools")\"" \
      "$ok" "Copying install files to $(install_dir "My Tools")" "Install Complete"
  } >"$work/expected"
  expect_same transcript "$work/expected" "$work/out"
  expect_status "awkward names" 0 "$status"
  expect_expanded "$(unix_dir "My Tools")"
  expect_file "$dist/more tools.bz2.installed"
  ;;

special_directory)
  # cmd.exe acts on & and %: setenv.bat puts the directory in literally.
  name='a&b 100%'
  run "$dist" "$(install_dir "$name")"
  transcript "$name" "Install Complete" "base.bz2=$ok" "extra.bz2=$ok" >"$work/expected"
  expect_same transcript "$work/expected" "$work/out"
  expect_status "special directory" 0 "$status"
  dir=$(install_dir "$name")
  crlf "set \"path=${dir//%/%%}\\pendrake\\bin;%path%\"" >"$work/expected"
  expect_same setenv.bat "$work/expected" "$(unix_dir "$name")/setenv.bat"
  check_setenv_runs "$name"
  expect_file "$(unix_dir "$name")/pendrake/bin/tar.exe"
  ;;

registry_rerun)
  # A second install to another directory changes only the root entry.
  run "$dist" "$(install_dir first)"
  for archive in "$dist"/*.installed; do mv "$archive" "${archive%.installed}"; done
  run "$dist" "$(install_dir second)"
  expect_status "second install" 0 "$status"
  registry_dump >"$work/registry"
  expected_registry "$(install_dir second)" >"$work/expected"
  expect_same registry "$work/expected" "$work/registry"
  ;;

registry_old_tree)
  # Whatever an older install left in the settings tree goes; the rest of
  # the user's registry stays.
  seed_old_tree
  run "$dist" "$(install_dir tools)"
  expect_status "install over an old tree" 0 "$status"
  registry_dump >"$work/registry"
  expected_registry "$(install_dir tools)" >"$work/expected"
  expect_same registry "$work/expected" "$work/registry"
  outside_key_kept || fail "a key outside the settings tree was lost"
  ;;

registry_backup)
  # The settings tree as it was before the first install is saved in the
  # install directory, and importing that file brings it back whole; the
  # console says nothing of it, and a later run keeps the file.
  seed_every_kind
  settings_state >"$work/before"
  run "$dist" "$(install_dir tools)"
  transcript tools "Install Complete" "base.bz2=$ok" "extra.bz2=$ok" >"$work/expected"
  expect_same transcript "$work/expected" "$work/out"
  expect_status "install over a saved tree" 0 "$status"
  backup="$(unix_dir tools)/$backup_name"
  expect_file "$backup"
  [ "$(head -n 1 "$backup")" = $'REGEDIT4\r' ] || fail "the saved tree has no REGEDIT4 header"
  grep -q $'[^\r]$' "$backup" && fail "a line of the saved tree does not end in CR LF"
  grep -q 'Other' "$backup" && fail "a key beside the settings tree was saved"
  cp "$backup" "$work/saved.reg"
  registry_dump >"$work/registry"
  expected_registry "$(install_dir tools)" >"$work/expected"
  expect_same registry "$work/expected" "$work/registry"

  # A later run, however the registry has changed since, keeps the file.
  restore_archives
  run "$dist" "$(install_dir tools)"
  expect_status "second install" 0 "$status"
  cmp -s "$work/saved.reg" "$backup" || fail "a later run changed the saved tree"

  restore_from tools
  settings_state >"$work/after"
  expect_same "the restored tree" "$work/before" "$work/after"
  outside_key_kept || fail "a key outside the settings tree was lost"

  # Without a tree before the install, the file says so, and importing it
  # changes nothing.
  clear_registry
  [ "$platform" = wine ] || rm -f "$store"
  restore_archives
  run "$dist" "$(install_dir fresh)"
  expect_status "install without a tree" 0 "$status"
  backup="$(unix_dir fresh)/$backup_name"
  crlf REGEDIT4 "" "; HKEY_CURRENT_USER\\$settings_tree did not exist before the install: to restore, delete that key." \
    >"$work/expected"
  expect_same "the saved absence" "$work/expected" "$backup"
  restore_from fresh
  tree_absent || fail "importing the saved absence made a key"
  ;;

registry_refused)
  refuse_registry
  run "$dist" "$(install_dir tools)"
  {
    lines_to_registry "$(install_dir tools)" base.bz2 extra.bz2
    printf 'Exception ERegistryException in module install.exe at XXXXXXXX.\n'
    crlf "Failed to create key '\\$settings_tree\\b15.0\\mounts\\00'."
  } >"$work/expected"
  without_address "$work/out" >"$work/report"
  expect_same transcript "$work/expected" "$work/report"
  expect_status "refused registry" 1 "$status"
  grep -qE ' at [0-9A-F]{8}\.$' "$work/out" || fail "no code address in the report"
  [ -d "$(unix_dir tools)" ] || fail "the install directory was not created first"
  expect_no_entry "$(unix_dir tools)/setenv.bat"
  expect_no_entry "$(unix_dir tools)/pendrake"
  expect_file "$dist/base.bz2"
  expect_file "$dist/extra.bz2"
  ;;

code_pages)
  # setenv.bat in the console's code page: cmd.exe, after calling it, finds
  # a tool in a tools bin directory whose name has letters beyond ASCII, in
  # three pairs of code pages (ANSI/OEM): 1252/437, 1252/850, 1251/866.
  mkdir -p "$work/probe/pendrake/bin" "$work/locales"
  printf '@echo pdprobe-found\r\n' >"$work/probe/pendrake/bin/pdprobe.bat"
  (cd "$work/probe" && tar -cjf "$dist/probe.bz2" pendrake)
  localedef -i de_DE -f ISO-8859-1 "$work/locales/de_DE.ISO-8859-1" 2>/dev/null
  localedef -i ru_RU -f CP1251 "$work/locales/ru_RU.CP1251" 2>/dev/null
  export LOCPATH="$work/locales"
  # Wine takes its code pages from the locale its server started with.
  trap '"$wineserver" -k >/dev/null 2>&1; "$wineserver" -w >/dev/null 2>&1' EXIT
  # locale|its charset|the OEM code page|the directory's name (UTF-8 bytes)
  cases=(
    "C.UTF-8|UTF-8|CP437|cp437 caf"$'\xc3\xa9'" tools"
    "de_DE.ISO-8859-1|ISO-8859-1|CP850|cp850 Stra"$'\xc3\x9f'"e f"$'\xc3\xbc'"r Werkzeuge"
    "ru_RU.CP1251|CP1251|CP866|cp866 "$'\xd0\xb8\xd0\xbd\xd1\x81\xd1\x82\xd1\x80\xd1\x83\xd0\xbc'
  )
  for row in "${cases[@]}"; do
    IFS='|' read -r locale charset oem name <<<"$row"
    "$wineserver" -k >/dev/null 2>&1 || true  # none may be running
    "$wineserver" -w >/dev/null 2>&1 || true
    restore_archives
    typed=$(printf 'C:\\pd-%s' "$name" | iconv -f UTF-8 -t "$charset")
    status=0
    (cd "$dist" && LANG=$locale LC_ALL=$locale "$wine" "$dist/install.exe" "$typed" </dev/null \
      >"$work/out" 2>"$work/err") || status=$?
    expect_status "$locale install" 0 "$status"
    tail -n 1 "$work/out" | grep -q 'Install Complete' || fail "$locale: $(tail -n 3 "$work/out")"
    expected_line=$(printf 'path=C:\\pd-%s\\pendrake\\bin;%%path%%\r\n' "$name" | iconv -f UTF-8 -t "$oem")
    dir=$(find "$WINEPREFIX/dosdevices/c:/" -maxdepth 1 -name "pd-${name%% *} *" -print -quit)
    [ -n "$dir" ] || { fail "$locale: no install directory pd-$name"; continue; }
    [ "$(cat "$dir/setenv.bat")" = "$expected_line" ] ||
      fail "$locale: setenv.bat holds $(od -c "$dir/setenv.bat" | head -3)"
    printf '@call "C:\\pd-%s\\setenv.bat"\r\n@pdprobe\r\n' "$name" | iconv -f UTF-8 -t "$oem" \
      >"$work/check.bat"
    found=$(cd "$work" && LANG=$locale LC_ALL=$locale "$wine" cmd /c check.bat </dev/null 2>&1 | tr -d '\r')
    [[ $found == *pdprobe-found* ]] || fail "$locale: cmd.exe did not find the tool: $found"
  done
  ;;

short_names)
  # A directory whose name has no exact form in the console's code page (a
  # euro sign; an S with caron, whose only form there is a look-alike "S"):
  # setenv.bat names it by its 8.3 form, in plain letters, and cmd.exe finds
  # the tools through it, never in a directory with a look-alike name.
  mkdir -p "$work/probe/pendrake/bin"
  printf '@echo pdprobe-found\r\n' >"$work/probe/pendrake/bin/pdprobe.bat"
  (cd "$work/probe" && tar -cjf "$dist/probe.bz2" pendrake)
  for name in "pd-"$'\xe2\x82\xac'"uro tools" "pd-"$'\xc5\xa0'"ibenik tools"; do
    restore_archives
    mkdir -p "$WINEPREFIX/dosdevices/c:/pd-Sibenik tools/pendrake/bin"
    run "$dist" "C:\\$name"
    expect_status "$name" 0 "$status"
    tail -n 1 "$work/out" | grep -q 'Install Complete' || fail "$name: $(tail -n 3 "$work/out")"
    script="$WINEPREFIX/dosdevices/c:/$name/setenv.bat"
    LC_ALL=C grep -q $'^path=C:\\\\[ -~]*\\\\pendrake\\\\bin;%path%\r$' "$script" ||
      fail "$name: setenv.bat holds $(od -c "$script" | head -3)"
    grep -qi 'sibenik' "$script" && fail "$name: setenv.bat names a look-alike directory"
    printf '@call "%s"\r\n@pdprobe\r\n' "$(tr -d '\r' <"$script" | sed -e 's/^path=//' -e 's/\\pendrake\\bin;%path%$/\\setenv.bat/')" \
      >"$work/check.bat"
    found=$(cd "$work" && "$wine" cmd /c check.bat </dev/null 2>&1 | tr -d '\r')
    [[ $found == *pdprobe-found* ]] || fail "$name: cmd.exe did not find the tool: $found"
  done
  ;;

copy_held)
  # An older copy that cannot be replaced (another program holds it open):
  # it stays whole, the file is named as in use with what mends it, the run
  # is incomplete, nothing is left beside it and no archive is marked; once
  # the program lets go, one rerun completes the install.
  bin=$(unix_dir tools)/pendrake/bin
  mkdir -p "$bin"
  printf 'an older bzip2\n' >"$bin/bzip2.exe"
  touch -d '2001-01-01 12:00' "$bin/bzip2.exe"
  rm -f "$work/ready" "$work/release"
  "$wine" "$hold_file" "$bin/bzip2.exe" "$work/ready" "$work/release" &
  holder=$!
  for _ in $(seq 1 200); do [ -e "$work/ready" ] && break; sleep 0.05; done
  [ -e "$work/ready" ] || fail "the install file could not be held"
  run "$dist" "$(install_dir tools)"
  touch "$work/release"
  wait "$holder"
  expect_status "held install file" 1 "$status"
  grep -q $'^bzip2.exe is in use: close the programs that use it and run install again.\r$' \
    "$work/out" || fail "the copy in use was not named"
  [ "$(tail -n 1 "$work/out" | tr -d '\r')" = "Install Incomplete" ] || fail "the run did not end incomplete"
  [ "$(cat "$bin/bzip2.exe")" = "an older bzip2" ] || fail "the earlier copy was lost"
  cmp -s "$dist/tar.exe" "$bin/tar.exe" || fail "tar.exe was not copied"
  [ -z "$(find "$bin" -name '*~pd*')" ] || fail "a temporary copy was left: $(ls "$bin")"
  expect_file "$dist/base.bz2"
  expect_file "$dist/extra.bz2"
  run "$dist" "$(install_dir tools)"
  expect_status "rerun after the program let go" 0 "$status"
  cmp -s "$dist/bzip2.exe" "$bin/bzip2.exe" || fail "the rerun did not copy bzip2.exe"
  expect_file "$dist/base.bz2.installed"
  ;;

killed_copy)
  # A run killed (SIGKILL to its Wine process) in the middle of a large
  # copy: the earlier copy stays whole, and the next run, which keeps that
  # copy, removes what the killed one left. Two live runs at once, one
  # copying and one keeping, both end whole, and nothing is left beside.
  # Named for this test alone: the kill finds the run by its install
  # directory, and other prefixes run this case at the same time.
  tools=t${work##*.}
  bin=$(unix_dir "$tools")/pendrake/bin
  big() { head -c 96M /dev/zero | tr '\0' "$1"; }
  big 'a' >"$dist/cygwinb19.dll"
  touch -d '2020-01-01 12:00' "$dist/cygwinb19.dll"
  run "$dist" "$(install_dir "$tools")"
  expect_status "first run" 0 "$status"
  big 'b' >"$dist/cygwinb19.dll"
  touch -d '2021-01-01 12:00' "$dist/cygwinb19.dll"
  caught=false
  for _ in 1 2 3 4 5; do
    rm -f "$bin/cygwinb19.~pd"
    restore_archives
    (cd "$dist" && exec "$wine" "$dist/install.exe" "$(install_dir "$tools")" </dev/null \
      >/dev/null 2>&1) &
    killed=$!
    while [ ! -e "$bin/cygwinb19.~pd" ] && kill -0 "$killed" 2>/dev/null; do :; done
    # The run's Windows process, named by its install directory.
    pkill -KILL -f "pd-$case_name-$tools" || true
    wait "$killed" 2>/dev/null || true
    if [ -e "$bin/cygwinb19.~pd" ]; then
      caught=true
      break
    fi
    touch -d '2020-01-01 12:00' "$bin/cygwinb19.dll"  # copy again next time
  done
  $caught || fail "no run was killed while it copied"
  cmp -s <(big 'a') "$bin/cygwinb19.dll" || cmp -s "$dist/cygwinb19.dll" "$bin/cygwinb19.dll" ||
    fail "the copy in place is neither the old one nor the new one whole"
  # The copy in place is the newer: it stays, and the leftover goes.
  touch -d '2022-01-01 12:00' "$bin/cygwinb19.dll"
  restore_archives
  run "$dist" "$(install_dir "$tools")"
  expect_status "run after the kill" 0 "$status"
  grep -q $'^Newer cygwinb19.dll exists!\r$' "$work/out" || fail "the newer copy was not kept"
  expect_no_entry "$bin/cygwinb19.~pd"

  # Two live runs: one copies a newer file in, one finds that file newer
  # than its own and keeps it, never taking the first run's temporary.
  touch -d '2020-06-01 12:00' "$bin/cygwinb19.dll"
  restore_archives
  cp -a "$dist" "$work/dist2"
  touch -d '2019-01-01 12:00' "$work/dist2/cygwinb19.dll"
  # Its own archive, so that the two expand different files.
  rm "$work/dist2"/*.bz2
  mkdir -p "$work/other/pendrake/doc"
  printf 'other\n' >"$work/other/pendrake/doc/OTHER"
  (cd "$work/other" && tar -cjf "$work/dist2/other.bz2" pendrake)
  (cd "$dist" && exec "$wine" "$dist/install.exe" "$(install_dir "$tools")" </dev/null \
    >"$work/out1" 2>&1) &
  first=$!
  while [ ! -e "$bin/cygwinb19.~pd" ] && kill -0 "$first" 2>/dev/null; do :; done
  status=0
  (cd "$work/dist2" && "$wine" "$work/dist2/install.exe" "$(install_dir "$tools")" </dev/null \
    >"$work/out2" 2>&1) || status=$?
  expect_status "the keeping run" 0 "$status"
  grep -q $'^Newer cygwinb19.dll exists!\r$' "$work/out2" || fail "the keeping run did not keep"
  status=0
  wait "$first" || status=$?
  expect_status "the copying run" 0 "$status"
  [ "$(tail -n 1 "$work/out1" | tr -d '\r')" = "Install Complete" ] ||
    fail "the copying run ended: $(tail -n 1 "$work/out1")"
  cmp -s "$dist/cygwinb19.dll" "$bin/cygwinb19.dll" || fail "the copying run's copy is not whole"
  [ -z "$(find "$bin" -name '*~p*')" ] || fail "left beside the copies: $(ls "$bin")"
  rm -rf "$(unix_dir "$tools")"
  ;;

registry_link)
  # A registry link inside the settings tree names an unrelated key: the
  # link goes, the key it names keeps all it holds.
  reg delete "HKCU\\$settings_tree" /f >/dev/null 2>&1 || true
  reg delete 'HKCU\Software\pendrake-victim' /f >/dev/null 2>&1 || true
  reg add 'HKCU\Software\pendrake-victim\deep' /v keep /d yes /f >/dev/null
  reg add 'HKCU\Software\pendrake-victim' /v top /d yes /f >/dev/null
  reg add "HKCU\\$settings_tree\\b15.0" /v old /d x /f >/dev/null
  "$wine" "$registry_link" "$settings_tree\\b15.0\\mounts" 'Software\pendrake-victim' ||
    fail "could not make the link"
  run "$dist" "$(install_dir tools)"
  expect_status "link in the tree" 0 "$status"
  reg query 'HKCU\Software\pendrake-victim' /v top >/dev/null || fail "the linked key lost its value"
  reg query 'HKCU\Software\pendrake-victim\deep' /v keep >/dev/null ||
    fail "the linked key lost its subkey"
  reg query 'HKCU\Software\pendrake-victim\00' >/dev/null 2>&1 &&
    fail "the mount table was written into the linked key"
  registry_dump >"$work/registry"
  expected_registry "$(install_dir tools)" >"$work/expected"
  expect_same registry "$work/expected" "$work/registry"

  # The settings tree itself a link.
  restore_archives
  reg delete "HKCU\\$settings_tree" /f >/dev/null 2>&1 || true
  "$wine" "$registry_link" "$settings_tree" 'Software\pendrake-victim' || fail "could not make the link"
  run "$dist" "$(install_dir tools)"
  expect_status "the tree a link" 0 "$status"
  reg query 'HKCU\Software\pendrake-victim' /v top >/dev/null || fail "the linked key lost its value"
  registry_dump >"$work/registry"
  expect_same "registry, the tree a link" "$work/expected" "$work/registry"
  reg delete 'HKCU\Software\pendrake-victim' /f >/dev/null 2>&1
  ;;

read_only_dist)
  # A distribution on a read-only medium (a CD-ROM): no archive can be
  # marked, yet every archive is installed and the run is complete. A later
  # run expands them again.
  if ! { mount --bind "$dist" "$dist" && mount -o remount,bind,ro "$dist" "$dist"; }; then
    fail "could not make the distribution read-only (this test needs root)"
    finish
  fi
  trap 'umount "$dist" 2>/dev/null || true' EXIT
  touch "$dist/probe" 2>/dev/null && fail "the distribution is writable"
  run_from_medium "$dist" "$(install_dir tools)"
  umount "$dist"
  transcript tools "Install Complete" "base.bz2=$ok" "extra.bz2=$ok" >"$work/expected"
  expect_same "transcript from a read-only medium" "$work/expected" "$work/out"
  expect_status "read-only medium" 0 "$status"
  expect_expanded "$(unix_dir tools)"
  expect_file "$dist/base.bz2"
  expect_file "$dist/extra.bz2"
  expect_no_entry "$dist/base.bz2.installed"
  for file in install.exe tar.exe bzip2.exe cygwinb19.dll; do
    cmp -s "$dist/$file" "$(unix_dir tools)/pendrake/bin/$file" || fail "$file was not copied"
  done
  crlf "path=$(install_dir tools)\\pendrake\\bin;%path%" >"$work/expected"
  expect_same setenv.bat "$work/expected" "$(unix_dir tools)/setenv.bat"

  # An archive whose ".installed" name is taken keeps its name and that file.
  printf 'an earlier run' >"$dist/extra.bz2.installed"
  run "$dist" "$(install_dir again)"
  expect_status "an .installed name taken" 0 "$status"
  [ "$(tail -n 1 "$work/out" | tr -d '\r')" = "Install Complete" ] ||
    fail "with an .installed name taken the run ended: $(tail -n 3 "$work/out")"
  expect_expanded "$(unix_dir again)"
  [ "$(cat "$dist/extra.bz2.installed")" = "an earlier run" ] || fail "the marked file was replaced"
  expect_file "$dist/extra.bz2"
  ;;

cdrom)
  # The release kit's CD image, as the shipper burns it: extracted, mounted
  # read-only and mapped as drive D: of type cdrom. From D:\ the user types
  # "install C:\TOOLS", later "D:\install C:\TOOLS"; both runs are complete
  # and setenv.bat puts the tools on PATH.
  command -v xorriso >/dev/null || { fail "xorriso is missing"; finish; }
  "$repo/scripts/make-dist.sh" "$work/shipped" "" "$4"
  # The kit takes only 32-bit Windows files; the shim's GNU tar runs the
  # system's bzip2, and nothing loads the runtime DLL.
  pe_stand_in exe "$work/shipped/bzip2.exe"
  pe_stand_in dll "$work/shipped/cygwinb19.dll"
  PENDRAKE_INSTALL_EXE=$program "$repo/scripts/make-release.sh" "$work/shipped" "$work/kit" \
    >/dev/null || fail "the kit refused the sample"
  xorriso -no_rc -osirrox on -indev "$work/kit/pendrake-r4.iso" -extract / "$work/cd" \
    >/dev/null 2>&1 || fail "the CD image could not be extracted"
  if ! { mount --bind "$work/cd" "$work/cd" && mount -o remount,bind,ro "$work/cd" "$work/cd"; }; then
    fail "could not mount the CD read-only (this test needs root)"
    finish
  fi
  tools="$WINEPREFIX/dosdevices/c:/TOOLS"
  cleanup_cdrom() {
    unmap_cdrom d:
    umount "$work/cd" 2>/dev/null || true
    rm -rf "$tools"
  }
  trap cleanup_cdrom EXIT
  rm -rf "$tools"
  map_cdrom d: "$work/cd"
  # The tests' tar.exe runs GNU tar through a script the CD does not hold.
  export PENDRAKE_TAR_SCRIPT="Z:${repo//\//\\}\\tests\\wine\\tar-unix.sh"
  for typed in 'install C:\TOOLS' 'D:\install C:\TOOLS'; do
    status=0
    (cd "$work" && "$wine" cmd /c "d: && cd \\ && $typed" </dev/null >"$work/out" 2>"$work/err") ||
      status=$?
    expect_status "$typed" 0 "$status"
    [ "$(tail -n 1 "$work/out" | tr -d '\r')" = "Install Complete" ] ||
      fail "$typed ended: $(tail -n 3 "$work/out")"
    expect_file "$tools/pendrake/bin/hello"
    for file in install.exe tar.exe bzip2.exe cygwinb19.dll; do
      cmp -s "$work/cd/$file" "$tools/pendrake/bin/$file" || fail "$typed: $file was not copied"
    done
  done
  crlf '@call C:\TOOLS\setenv.bat' '@set PATH' >"$work/check.bat"
  path=$(cd "$work" && "$wine" cmd /c check.bat </dev/null | tr -d '\r' | grep -i '^path=' |
    head -n 1)
  case ${path:5} in
  'C:\TOOLS\pendrake\bin;'?*) ;;
  *) fail "setenv.bat left PATH as: ${path:5}" ;;
  esac
  cleanup_cdrom
  ;;

long_paths)
  # Every file whose path fits MAX_PATH (259 characters) is written, through
  # temporaries of the same length. A directory too long to hold the saved
  # registry tree (28 characters more) ends the run before the registry is
  # touched: its tools bin directory could not hold the install files either.
  # long_dir N: an install directory of N characters.
  # Named after this test's own work directory: the prefix outlives it.
  tag=pd-${work##*.}
  long_name() { printf '%s%s' "$tag" "$(head -c $(($1 - 3 - ${#tag})) </dev/zero | tr '\0' 'd')"; }
  long_dir() { printf 'C:\\%s' "$(long_name "$1")"; }
  unix_long() { printf '%s/dosdevices/c:/%s' "$WINEPREFIX" "$(long_name "$1")"; }
  unable_all=(install.exe tar.exe bzip2.exe cygwinb19.dll)
  for length in 230 244 250; do
    restore_archives
    dir=$(long_dir $length)
    unix=$(unix_long $length)
    run "$dist" "$dir"
    bin="$unix/pendrake/bin"
    case $length in
    230)
      expect_status "$length characters" 0 "$status"
      expect_file "$unix/setenv.bat"
      for file in "${unable_all[@]}"; do cmp -s "$dist/$file" "$bin/$file" || fail "$length: $file"; done
      # Again with newer install files: each copy is replaced.
      restore_archives
      touch -d '+1 day' "$dist/install.exe" "$dist/tar.exe" "$dist/bzip2.exe" "$dist/cygwinb19.dll"
      run "$dist" "$dir"
      expect_status "$length characters, newer install files" 0 "$status"
      grep -q 'Unable' "$work/out" && fail "$length, newer install files: $(cat "$work/out")"
      ;;
    244 | 250)
      expect_status "$length characters" 1 "$status"
      crlf "Creating Registry Entries..." \
        "Unable to save the registry entries to $dir\\registry-before-install.reg" \
        "The registry was not changed and nothing was installed." >"$work/expected"
      tail -n 3 "$work/out" >"$work/ending"
      expect_same "$length: the ending" "$work/expected" "$work/ending"
      expect_no_entry "$unix/setenv.bat"
      expect_no_entry "$unix/pendrake"
      expect_file "$dist/base.bz2"
      # The mount table is still the one the 230-character run wrote.
      registry_dump >"$work/registry"
      expected_registry "$(long_dir 230)" >"$work/expected"
      expect_same "$length: registry" "$work/expected" "$work/registry"
      ;;
    esac
    [ -z "$(find "$unix" "$bin" -maxdepth 1 -name '*~p*' 2>/dev/null)" ] ||
      fail "$length: a temporary was left: $(ls "$unix" "$bin")"
  done
  ;;

double_byte)
  # Japanese (932) and Simplified Chinese (936) Windows: letters whose second
  # byte is 0x5C, the byte of "\", in the program's own directory and in the
  # install directory reach the tool, the registry and setenv.bat whole.
  mkdir -p "$work/locales"
  localedef -i ja_JP -f UTF-8 "$work/locales/ja_JP.UTF-8" 2>/dev/null
  localedef -i zh_CN -f UTF-8 "$work/locales/zh_CN.UTF-8" 2>/dev/null
  export LOCPATH="$work/locales"
  trap '"$wineserver" -k >/dev/null 2>&1; "$wineserver" -w >/dev/null 2>&1' EXIT
  # The program's own directory: katakana "so-fu-to", 83 5C 83 74 83 67.
  mv "$dist" "$work/"$'\xe3\x82\xbd\xe3\x83\x95\xe3\x83\x88'
  dist="$work/"$'\xe3\x82\xbd\xe3\x83\x95\xe3\x83\x88'
  # locale|its code page|the directory (UTF-8)
  rows=(
    "ja_JP.UTF-8|CP932|"$'\xe8\xa1\xa8'
    "ja_JP.UTF-8|CP932|"$'\xe3\x82\xbd\xe3\x83\x95\xe3\x83\x88'"\\tools"
    "ja_JP.UTF-8|CP932|"$'\xe8\x83\xbd\xe5\x8a\x9b'
    "zh_CN.UTF-8|CP936|"$'\xe4\xb9\x97'"\\tools"
  )
  for row in "${rows[@]}"; do
    IFS='|' read -r locale codepage name <<<"$row"
    "$wineserver" -k >/dev/null 2>&1 || true  # none may be running
    "$wineserver" -w >/dev/null 2>&1 || true
    restore_archives
    typed="C:\\pd-$name"
    unix="$WINEPREFIX/dosdevices/c:/pd-${name//\\//}"
    mkdir -p "$(dirname "$unix")"
    status=0
    (cd "$dist" && LANG=$locale LC_ALL=$locale "$wine" "$dist/install.exe" "$typed" </dev/null \
      >"$work/out" 2>"$work/err") || status=$?
    expect_status "$locale $name" 0 "$status"
    {
      banner
      crlf "Found the following archives:" "  base.bz2" "  extra.bz2" "" "Creating $typed directory..." \
        "Creating Registry Entries..." "Creating SETENV.BAT..." "Uncompressing to $typed"
      runtime="//C/pd-${name//\\//}"
      archive_lines "$runtime" base.bz2 "$ok"
      archive_lines "$runtime" extra.bz2 "$ok"
      crlf "Copying install files to $typed" "Install Complete"
    } | iconv -f UTF-8 -t "$codepage" >"$work/expected"
    expect_same "$locale transcript" "$work/expected" "$work/out"
    expect_expanded "$unix"
    printf 'path=%s\\pendrake\\bin;%%path%%\r\n' "$typed" | iconv -f UTF-8 -t "$codepage" \
      >"$work/expected"
    expect_same "$locale setenv.bat" "$work/expected" "$unix/setenv.bat"
    native=$(LANG=$locale LC_ALL=$locale "$wine" reg query "HKCU\\$settings_tree\\b15.0\\mounts\\04" \
      /v native </dev/null | tr -d '\r' | grep -a native | iconv -f "$codepage" -t UTF-8)
    [ "$native" = "    native    REG_SZ    $typed" ] || fail "$locale: the root entry holds [$native]"
    for file in install.exe tar.exe bzip2.exe cygwinb19.dll; do
      cmp -s "$dist/$file" "$unix/pendrake/bin/$file" || fail "$locale: $file was not copied"
    done
  done
  ;;

*)
  fail "no such case: $case_name"
  ;;
esac
finish
