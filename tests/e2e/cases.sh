# shellcheck shell=bash
# The end-to-end cases that every platform runs, one function each
# (case_NAME), over the world that e2e.sh has set up. Sourced by e2e.sh.
# shellcheck disable=SC2154 # work, dist, status and the world's names are e2e.sh's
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
# saved_tree NAME: the one copy of the user's settings tree in the install
# directory NAME, named after its owner; fails when there is not exactly
# one, or the shared name is used.
saved_tree() {
  local found=("$(unix_dir "$1")"/registry-before-install*.reg)
  if [ ${#found[@]} -ne 1 ] || [ ! -f "${found[0]}" ]; then
    fail "not one saved tree in $1: ${found[*]}"
    return 1
  fi
  case $(basename "${found[0]}") in
  registry-before-install-*.reg) printf '%s' "${found[0]}" ;;
  *) fail "the saved tree in $1 is not named after its owner: ${found[0]}"; return 1 ;;
  esac
}
failed="Unable to expand archive"

# refused_lines LINE...: a run that stops before it changes anything, with
# the lines that name what is missing.
refused_lines() {
  banner
  crlf "Found the following archives:" "  base.bz2" "  extra.bz2" "" "$@" \
    "Run install from the directory that holds the install files." "Nothing was changed."
}

case_full_run() {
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
  expect_install_files "$dist" "$(unix_dir tools)/pendrake/bin"

  # A second run finds nothing left to install.
  run "$dist" "$(install_dir tools)"
  { banner; crlf "Unable to find install files(*.bz2)!"; } >"$work/expected"
  expect_same "second run" "$work/expected" "$work/out"
  expect_status "second run" 0 "$status"
}

case_damaged_archive() {
  printf 'not an archive' >"$dist/base.bz2"
  run "$dist" "$(install_dir tools)"
  # tar's complaint goes to standard error, never into the report.
  transcript tools "Install Incomplete" "base.bz2=$failed" "extra.bz2=$ok" >"$work/expected"
  expect_same transcript "$work/expected" "$work/out"
  expect_status "damaged archive" 1 "$status"
  expect_file "$dist/base.bz2"
  expect_no_entry "$dist/base.bz2.installed"
  expect_file "$dist/extra.bz2.installed"
}

case_no_tar() {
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
}

case_usage() {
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
}

case_other_directory() {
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
}

case_missing_parent() {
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
}

case_relative_dir() {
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
}

case_run_lock() {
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
}

case_awkward_names() {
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
}

case_special_directory() {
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
}

case_registry_rerun() {
  # A second install to another directory changes only the root entry.
  run "$dist" "$(install_dir first)"
  for archive in "$dist"/*.installed; do mv "$archive" "${archive%.installed}"; done
  run "$dist" "$(install_dir second)"
  expect_status "second install" 0 "$status"
  registry_dump >"$work/registry"
  expected_registry "$(install_dir second)" >"$work/expected"
  expect_same registry "$work/expected" "$work/registry"
}

case_registry_old_tree() {
  # Whatever an older install left in the settings tree goes; the rest of
  # the user's registry stays.
  seed_old_tree
  run "$dist" "$(install_dir tools)"
  expect_status "install over an old tree" 0 "$status"
  registry_dump >"$work/registry"
  expected_registry "$(install_dir tools)" >"$work/expected"
  expect_same registry "$work/expected" "$work/registry"
  outside_key_kept || fail "a key outside the settings tree was lost"
}

case_registry_backup() {
  # The settings tree as it was before the first install is saved in the
  # install directory, and importing that file brings it back whole; the
  # console says nothing of it, and a later run keeps the file.
  seed_every_kind
  settings_state >"$work/before"
  run "$dist" "$(install_dir tools)"
  transcript tools "Install Complete" "base.bz2=$ok" "extra.bz2=$ok" >"$work/expected"
  expect_same transcript "$work/expected" "$work/out"
  expect_status "install over a saved tree" 0 "$status"
  backup=$(saved_tree tools) || return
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
  backup=$(saved_tree fresh) || return
  crlf REGEDIT4 "" "; HKEY_CURRENT_USER\\$settings_tree did not exist before the install: to restore, delete that key." \
    >"$work/expected"
  expect_same "the saved absence" "$work/expected" "$backup"
  restore_from fresh
  tree_absent || fail "importing the saved absence made a key"
}

case_registry_refused() {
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
}

case_read_only_dist() {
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
  expect_install_files "$dist" "$(unix_dir tools)/pendrake/bin"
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
}
