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
# saved_tree [N]: the user's copy number N (1 unless given) of their
# settings tree, in the directory where their copies are kept, named after
# its owner; fails when there is not exactly one.
saved_tree() {
  local found=("$(copies_dir)"/registry-before-install.*."${1:-1}".reg)
  if [ ${#found[@]} -ne 1 ] || [ ! -f "${found[0]}" ]; then
    fail "not one copy number ${1:-1} in $(copies_dir): ${found[*]}"
    return 1
  fi
  printf '%s' "${found[0]}"
}
# has_copy N: whether the user has a copy number N of their settings tree.
has_copy() { compgen -G "$(copies_dir)/registry-before-install.*.$1.reg" >/dev/null; }
# no_saved_tree: the user has no copy of their settings tree.
no_saved_tree() {
  [ -z "$(find "$(copies_dir)" -maxdepth 1 -name 'registry-before-install*' 2>/dev/null)" ]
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
  { banner; crlf "pendrake is installed in $(install_dir tools): nothing new to install."; } \
    >"$work/expected"
  expect_same "second run" "$work/expected" "$work/out"
  expect_status "second run" 0 "$status"

  # Into another directory, where nothing is installed: the marked
  # archives are found no more.
  run "$dist" "$(install_dir other)"
  { banner; crlf "Unable to find install files(*.bz2)!"; } >"$work/expected"
  expect_same "a run into another directory" "$work/expected" "$work/out"
  expect_status "a run into another directory" 0 "$status"
}

case_damaged_archive() {
  printf 'not an archive' >"$dist/base.bz2"
  run "$dist" "$(install_dir tools)"
  # tar's complaint goes to standard error, never into the report.
  transcript tools "Install Incomplete" "base.bz2=$failed" "extra.bz2=$ok" >"$work/expected"
  expect_same transcript "$work/expected" "$work/out"
  expect_status "damaged archive" 3 "$status"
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
  expect_status "no tar.exe" 4 "$status"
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
  expect_status "other directory" 4 "$status"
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
  expect_status "missing parent" 4 "$status"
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
  await "the run lock to be held" test -e "$work/ready"
  run_in_background "$dist" "$(install_dir tools)"
  await "the run to wait" grep -q 'Waiting' "$work/out"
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
  # Before the first install changes the settings tree, the tree is saved in
  # a new copy where only the user writes, and importing that copy brings it
  # back whole; the console says nothing of it. A later run that finds the
  # table as it would write it changes nothing and saves nothing.
  seed_every_kind
  settings_state >"$work/before"
  run "$dist" "$(install_dir tools)"
  transcript tools "Install Complete" "base.bz2=$ok" "extra.bz2=$ok" >"$work/expected"
  expect_same transcript "$work/expected" "$work/out"
  expect_status "install over a saved tree" 0 "$status"
  backup=$(saved_tree 1) || return
  [ "$(head -n 1 "$backup")" = $'REGEDIT4\r' ] || fail "the saved tree has no REGEDIT4 header"
  grep -q $'[^\r]$' "$backup" && fail "a line of the saved tree does not end in CR LF"
  grep -q 'Other' "$backup" && fail "a key beside the settings tree was saved"
  [ -z "$(find "$(unix_dir tools)" -maxdepth 1 -name 'registry-before-install*')" ] ||
    fail "a copy was written in the install directory"
  cp "$backup" "$work/saved.reg"
  registry_dump >"$work/registry"
  expected_registry "$(install_dir tools)" >"$work/expected"
  expect_same registry "$work/expected" "$work/registry"

  # A later run with the table in place leaves the tree and the copy alone.
  restore_archives
  run "$dist" "$(install_dir tools)"
  expect_status "second install" 0 "$status"
  cmp -s "$work/saved.reg" "$backup" || fail "a later run changed the saved tree"
  ! has_copy 2 || fail "an unchanged tree was saved again"

  restore_from 1
  settings_state >"$work/after"
  expect_same "the restored tree" "$work/before" "$work/after"
  outside_key_kept || fail "a key outside the settings tree was lost"

  # Without a tree before the install, the copy says so, and importing it
  # changes nothing.
  clear_registry
  [ "$platform" = wine ] || rm -f "$store"
  restore_archives
  run "$dist" "$(install_dir fresh)"
  expect_status "install without a tree" 0 "$status"
  backup=$(saved_tree 2) || return
  crlf REGEDIT4 "" "; HKEY_CURRENT_USER\\$settings_tree did not exist before the install: to restore, delete that key." \
    >"$work/expected"
  expect_same "the saved absence" "$work/expected" "$backup"
  restore_from 2
  tree_absent || fail "importing the saved absence made a key"
}

case_own_mount_kept() {
  # A mount the user adds beside the table stays while the table is the one
  # the run writes; a change of install directory saves it first, in a copy
  # after the first, which keeps the tree from before the first install.
  seed_old_tree
  run "$dist" "$(install_dir tools)"
  expect_status "first install" 0 "$status"
  add_own_mount
  settings_state >"$work/with-own"
  restore_archives
  run "$dist" "$(install_dir tools)"
  expect_status "install with the user's own mount" 0 "$status"
  settings_state >"$work/registry"
  expect_same "registry with the user's own mount" "$work/with-own" "$work/registry"
  ! has_copy 2 || fail "an unchanged table was saved again"

  restore_archives
  run "$dist" "$(install_dir other)"
  expect_status "install elsewhere" 0 "$status"
  backup=$(saved_tree 2) || return
  grep -qF '/data' "$backup" || fail "the user's own mount was not saved before the change"
  grep -qF 'top' "$(saved_tree 1)" || fail "the first copy no longer holds the tree from before"
  restore_from 2
  settings_state >"$work/registry"
  expect_same "the tree restored from the newest copy" "$work/with-own" "$work/registry"
}

case_planted_copy() {
  # Whatever stands at a copy's name is never taken for a copy: the run saves
  # the tree in a file of its own, at the next free number, and leaves the
  # other as it was.
  seed_old_tree
  run "$dist" "$(install_dir tools)"
  expect_status "first install" 0 "$status"
  local first
  first=$(saved_tree 1) || return
  plant_copy "${first%.1.reg}.2.reg"
  add_own_mount
  settings_state >"$work/before"
  restore_archives
  run "$dist" "$(install_dir other)"
  expect_status "install beside a planted copy" 0 "$status"
  planted_copy_kept "${first%.1.reg}.2.reg" || fail "the file planted at a copy's name was changed"
  restore_from 3
  settings_state >"$work/after"
  expect_same "the tree restored from the run's own copy" "$work/before" "$work/after"
}

case_locked_down_user() {
  # A user who cannot write the install directory, on a machine installed
  # by another: their run gives them the mount table, saves their tree
  # beside their own store, and writes nothing in the install directory.
  run "$dist" "$(install_dir tools)"
  expect_status "the administrator's install" 0 "$status"
  chmod 0755 "$work"
  chmod -R a+rX "$dist" "$(unix_dir tools)"
  local home="$work/locked-home" before after
  mkdir -p "$home/.config/pendrake"
  crlf REGEDIT4 "" "[HKEY_CURRENT_USER\\$settings_tree]" '"top"="mine"' "" \
    >"$home/.config/pendrake/HKEY_CURRENT_USER.reg"
  chown -R 65534:65534 "$home"
  before=$(cd "$(unix_dir tools)" && find . -printf '%y %m %s %T@ %p\n' | LC_ALL=C sort)
  status=0
  (cd "$dist" && HOME="$home" XDG_CONFIG_HOME='' setpriv --reuid=65534 --regid=65534 \
    --clear-groups "$dist/install.exe" "$(install_dir tools)" </dev/null >"$work/out" 2>&1) ||
    status=$?
  expect_status "the locked-down user's run" 0 "$status"
  grep -qF "pendrake is installed in $(install_dir tools): nothing new to install." "$work/out" ||
    fail "the locked-down user's run ended otherwise: $(tail -n 2 "$work/out")"
  after=$(cd "$(unix_dir tools)" && find . -printf '%y %m %s %T@ %p\n' | LC_ALL=C sort)
  [ "$before" = "$after" ] || fail "the locked-down user's run changed the install directory"
  local copies=("$home/.config/pendrake"/registry-before-install.*.1.reg)
  [ -f "${copies[0]}" ] || fail "the locked-down user's tree was not saved beside their store"
  grep -qF '"top"="mine"' "${copies[0]}" || fail "the copy does not hold the user's tree"
  [ "$(stat -c %u "${copies[0]}")" = 65534 ] || fail "the copy is not the user's own"
  grep -qF "$(install_dir tools)" "$home/.config/pendrake/HKEY_CURRENT_USER.reg" ||
    fail "the locked-down user got no mount table"
}

case_registry_refused() {
  refuse_registry
  run "$dist" "$(install_dir tools)"
  if [ "$platform" = wine ]; then
    {
      lines_to_registry "$(install_dir tools)" base.bz2 extra.bz2
      printf 'Exception ERegistryException in module install.exe at XXXXXXXX.\n'
      crlf "Failed to create key '\\$settings_tree\\b15.0\\mounts\\00'."
    } >"$work/expected"
    grep -qE ' at [0-9A-F]{8}\.$' "$work/out" || fail "no code address in the report"
  else
    # A store that cannot be reached is no empty tree: it is named, and
    # nothing is saved as absent.
    {
      lines_to_registry "$(install_dir tools)" base.bz2 extra.bz2
      crlf "Unable to read the registry entries from $XDG_CONFIG_HOME/pendrake/HKEY_CURRENT_USER.reg" \
        "Nothing was changed."
    } >"$work/expected"
    no_saved_tree || fail "a tree was saved from a store that cannot be read"
  fi
  without_address "$work/out" >"$work/report"
  expect_same transcript "$work/expected" "$work/report"
  # The registry's failure report under Windows; a store that cannot be
  # reached refuses the run before any change on Linux.
  if [ "$platform" = wine ]; then
    expect_status "refused registry" 1 "$status"
  else
    expect_status "refused registry" 4 "$status"
  fi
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

# sep: the separator of the world's install directories.
sep() { case $(install_dir x) in *\\*) printf '%s' "\\" ;; *) printf / ;; esac; }

case_planted_record() {
  # A record planted in the install directory names files that are not the
  # run's own: a document by its full path, through "..", a bare name (the
  # distribution's archive), a directory, an aside line onto another file.
  # None of them changes, and the run completes.
  local s tools doc
  s=$(sep)
  tools=$(install_dir tools)
  doc=$(install_dir doc.txt)
  mkdir -p "$(unix_dir tools)/setenv.~pd"
  printf 'a letter' >"$(unix_dir doc.txt)"
  printf 'settings' >"$(unix_dir tools)/win.ini"
  {
    crlf "pendrake record" "$doc" "$tools$s..$s${doc##*"$s"}" extra.bz2 "$tools${s}setenv.~pd" \
      "$doc"$'\t'"$tools${s}win.ini" "$tools${s}win.ini"$'\t'"$doc" \
      "$tools${s}setenv.~po"$'\t'"$doc"
  } >"$(unix_dir tools)/pendrake.~pr"
  run "$dist" "$tools"
  transcript tools "Install Complete" "base.bz2=$ok" "extra.bz2=$ok" >"$work/expected"
  expect_same transcript "$work/expected" "$work/out"
  expect_status "planted record" 0 "$status"
  [ "$(cat "$(unix_dir doc.txt)")" = "a letter" ] || fail "the document was changed"
  [ "$(cat "$(unix_dir tools)/win.ini")" = settings ] || fail "win.ini was changed"
  [ -d "$(unix_dir tools)/setenv.~pd" ] || fail "the directory was removed"
  expect_file "$dist/extra.bz2.installed"
  expect_no_entry "$(unix_dir tools)/pendrake.~pr"

  # A record far larger than a run writes is not ours: it is left alone,
  # and the run stops before it changes anything.
  restore_archives
  { crlf "pendrake record" "$doc"; head -c 2000000 /dev/zero | tr '\0' x; } \
    >"$(unix_dir big)"
  mkdir -p "$(unix_dir again)"
  mv "$(unix_dir big)" "$(unix_dir again)/pendrake.~pr"
  run "$dist" "$(install_dir again)"
  {
    banner
    crlf "Found the following archives:" "  base.bz2" "  extra.bz2" "" \
      "Creating $(install_dir again) directory..." \
      "Unable to keep a record of the install in $(install_dir again)" "Nothing was changed."
  } >"$work/expected"
  expect_same "transcript with a large record" "$work/expected" "$work/out"
  expect_status "large record" 4 "$status"
  [ "$(cat "$(unix_dir doc.txt)")" = "a letter" ] || fail "the document was changed"
  expect_file "$dist/base.bz2"
}

case_started_elsewhere() {
  # Started from a directory with a distribution of its own, the program
  # installs neither: the one it listed is not the one it would install.
  mkdir "$work/old"
  cp -r "$dist"/. "$work/old/"
  run "$work/old" "$(install_dir tools)"
  refused_lines >"$work/expected"
  expect_same transcript "$work/expected" "$work/out"
  expect_status "started elsewhere" 4 "$status"
  expect_file "$work/old/base.bz2"
  expect_file "$dist/base.bz2"
  expect_no_entry "$(unix_dir tools)"

  # An archive-list entry that is a directory is named as one.
  mkdir "$dist/old.bz2"
  run "$dist" "$(install_dir tools)"
  {
    banner
    crlf "Found the following archives:" "  base.bz2" "  extra.bz2" "  old.bz2" "" \
      "old.bz2 is a directory, not a file" "Nothing was changed."
  } >"$work/expected"
  expect_same "transcript with a directory archive" "$work/expected" "$work/out"
  expect_status "directory archive" 4 "$status"
  expect_no_entry "$(unix_dir tools)"
}

case_install_dir_forms() {
  # Forms that cannot work are refused before anything changes.
  local s typed device
  clear_registry
  s=$(sep)
  device='//?/'
  [ "$s" = / ] || device="\\\\?\\"
  for typed in "$(install_dir refused)  " "$device$(install_dir refused)"; do
    run "$dist" "$typed"
    {
      banner
      crlf "Unable to install to $typed: name the directory plainly, such as C:\\TOOLS" \
        "Nothing was changed."
    } >"$work/expected"
    expect_same "transcript for '$typed'" "$work/expected" "$work/out"
    expect_status "'$typed'" 4 "$status"
    expect_no_entry "$(unix_dir refused)"
    registry_untouched || fail "a refused form wrote to the registry"
  done

  # Forms the system rewrites are stored in the one full form; the console
  # shows them as typed.
  local forms
  mkdir -p "$(unix_dir x)"
  forms=("$(install_dir tools)$s" "$(install_dir x)$s..$s$(basename "$(unix_dir tools)")"
    "$(install_dir tools)$s.")
  # Windows also takes "/" for "\" and drops a name's closing period.
  [ "$s" = / ] || forms+=("$(install_dir tools | tr "\\\\" /)" "$(install_dir tools).")
  for typed in "${forms[@]}"; do
    restore_archives
    # Each form installs everything again: the note of what is installed goes.
    rm -f "$(unix_dir tools)/installed-archives.txt"
    run "$dist" "$typed"
    expect_status "'$typed'" 0 "$status"
    grep -qF "Creating $typed directory..." "$work/out" || fail "'$typed' was not shown as typed"
    registry_dump >"$work/registry"
    expected_registry "$(install_dir tools)" >"$work/expected"
    expect_same "registry for '$typed'" "$work/expected" "$work/registry"
    crlf "path=$(install_dir tools)\\pendrake\\bin;%path%" >"$work/expected"
    expect_same "setenv.bat for '$typed'" "$work/expected" "$(unix_dir tools)/setenv.bat"
  done
}

case_unreachable_store() {
  # Without HOME or XDG_CONFIG_HOME the store cannot be reached: that is no
  # empty tree. The run names the store and changes nothing, and the next
  # run, with the store, saves the user's tree as it is.
  seed_old_tree
  HOME='' XDG_CONFIG_HOME='' run "$dist" "$(install_dir tools)"
  {
    lines_to_registry "$(install_dir tools)" base.bz2 extra.bz2
    crlf "Unable to read the registry entries from \$HOME/.config/pendrake/HKEY_CURRENT_USER.reg" \
      "Nothing was changed."
  } >"$work/expected"
  expect_same transcript "$work/expected" "$work/out"
  expect_status "no home" 4 "$status"
  no_saved_tree || fail "a tree was saved from a store that cannot be read"
  expect_file "$dist/base.bz2"

  run "$dist" "$(install_dir tools)"
  expect_status "with the store" 0 "$status"
  backup=$(saved_tree 1) || return
  grep -q '"top"="old"' "$backup" || fail "the user's tree was not saved"
}

# install_dir_state NAME: every entry of the install directory NAME with its
# type, mode, size and time.
install_dir_state() {
  (cd "$(unix_dir "$1")" && find . -printf '%y %m %s %T@ %p\n' | LC_ALL=C sort)
}

case_logon() {
  # Install at every logon: the first run installs, a later one finds
  # nothing new and changes nothing; another user gets the mount table
  # alone; without the note and the marks, everything is installed again.
  local done_line
  done_line="pendrake is installed in $(install_dir tools): nothing new to install."
  run "$dist" "$(install_dir tools)"
  expect_status "first logon" 0 "$status"
  expect_ending "Install Complete" "first logon"
  expect_file "$(unix_dir tools)/installed-archives.txt"
  install_dir_state tools >"$work/files.before"
  registry_dump >"$work/registry.before"

  run "$dist" "$(install_dir tools)"
  { banner; crlf "$done_line"; } >"$work/expected"
  expect_same "second logon" "$work/expected" "$work/out"
  expect_status "second logon" 0 "$status"
  install_dir_state tools >"$work/files.after"
  expect_same "the install directory after the second logon" "$work/files.before" \
    "$work/files.after"
  registry_dump >"$work/registry.after"
  expect_same "the registry after the second logon" "$work/registry.before" "$work/registry.after"

  another_user
  run "$dist" "$(install_dir tools)"
  { banner; crlf "Creating Registry Entries..." "$done_line"; } >"$work/expected"
  expect_same "another user's first logon" "$work/expected" "$work/out"
  expect_status "another user's first logon" 0 "$status"
  registry_dump >"$work/registry"
  expected_registry "$(install_dir tools)" >"$work/expected"
  expect_same "another user's registry" "$work/expected" "$work/registry"
  run "$dist" "$(install_dir tools)"
  { banner; crlf "$done_line"; } >"$work/expected"
  expect_same "another user's second logon" "$work/expected" "$work/out"

  # A full reinstall: the note deleted, the archives' marks taken off.
  rm "$(unix_dir tools)/installed-archives.txt"
  restore_archives
  run "$dist" "$(install_dir tools)"
  transcript tools "Install Complete" "base.bz2=$ok" "extra.bz2=$ok" >"$work/expected"
  expect_same "the logon after the note went" "$work/expected" "$work/out"
  expect_status "the logon after the note went" 0 "$status"

  # A note cut short (a power cut) is said once, everything is installed
  # again, and the note is whole after it: the next logon finds nothing new.
  truncate -s -2 "$(unix_dir tools)/installed-archives.txt"
  restore_archives
  run "$dist" "$(install_dir tools)"
  transcript tools "Install Complete" "base.bz2=$ok" "extra.bz2=$ok" |
    sed "s/^Found the following archives:/The note of installed archives in $(install_dir tools | sed 's/[\\&/]/\\&/g') is damaged: installing everything again.\r\n&/" \
    >"$work/expected"
  expect_same "the logon after the note was cut short" "$work/expected" "$work/out"
  expect_status "the logon after the note was cut short" 0 "$status"
  run "$dist" "$(install_dir tools)"
  { banner; crlf "$done_line"; } >"$work/expected"
  expect_same "the logon after the damaged note was replaced" "$work/expected" "$work/out"
}

case_shared_logon() {
  # A distribution that cannot be marked (read-only here, as a share or a
  # CD-ROM is left): the note alone keeps a later logon from installing it
  # again, and an archive replaced there is installed at the next one.
  if ! { mount --bind "$dist" "$dist" && mount -o remount,bind,ro "$dist" "$dist"; }; then
    fail "could not make the distribution read-only (this test needs root)"
    finish
  fi
  trap 'umount "$dist" 2>/dev/null || true' EXIT
  run_from_medium "$dist" "$(install_dir tools)"
  expect_ending "Install Complete" "first logon"
  run_from_medium "$dist" "$(install_dir tools)"
  { banner; crlf "pendrake is installed in $(install_dir tools): nothing new to install."; } \
    >"$work/expected"
  expect_same "second logon" "$work/expected" "$work/out"
  expect_status "second logon" 0 "$status"
  expect_no_entry "$dist/base.bz2.installed"

  # A new version of extra.bz2, put on the share under its name.
  umount "$dist"
  mkdir -p "$work/new/pendrake/bin"
  printf '#!/bin/sh\necho lines 2\n' >"$work/new/pendrake/bin/lines"
  (cd "$work/new" && tar -cjf "$dist/extra.bz2" pendrake)
  mount --bind "$dist" "$dist" && mount -o remount,bind,ro "$dist" "$dist"
  run_from_medium "$dist" "$(install_dir tools)"
  {
    head_lines "$(install_dir tools)" extra.bz2
    archive_lines "$(runtime_dir tools)" extra.bz2 "$ok"
    crlf "Copying install files to $(install_dir tools)" "Install Complete"
  } >"$work/expected"
  expect_same "the logon after extra.bz2 was replaced" "$work/expected" "$work/out"
  cmp -s "$work/new/pendrake/bin/lines" "$(unix_dir tools)/pendrake/bin/lines" ||
    fail "the new version of extra.bz2 was not installed"
  run_from_medium "$dist" "$(install_dir tools)"
  expect_ending "pendrake is installed in $(install_dir tools): nothing new to install." \
    "the logon after that"
  umount "$dist"
}

case_many_archives() {
  # Twelve archives: a run installs eleven, says that more remain and that
  # running install again installs them, with status 2; the next run
  # installs the twelfth and is complete.
  local i
  for i in $(seq 10 19); do cp "$dist/extra.bz2" "$dist/more$i.bz2"; done
  run "$dist" "$(install_dir tools)"
  expect_status "twelve archives" 2 "$status"
  tail -n 3 "$work/out" >"$work/last"
  crlf "Copying install files to $(install_dir tools)" \
    "More archives remain than one install takes." "Run install again to install them." \
    >"$work/expected"
  expect_same "the end of the run with twelve archives" "$work/expected" "$work/last"
  expect_file "$dist/more18.bz2.installed"
  expect_file "$dist/more19.bz2"
  run "$dist" "$(install_dir tools)"
  {
    head_lines "$(install_dir tools)" more19.bz2
    archive_lines "$(runtime_dir tools)" more19.bz2 "$ok"
    crlf "Copying install files to $(install_dir tools)" "Install Complete"
  } >"$work/expected"
  expect_same "the run after" "$work/expected" "$work/out"
  expect_status "the run after" 0 "$status"
}

case_contents_list() {
  # A distribution with a list of what each archive holds: a logon puts
  # back a tool that was deleted, keeping beside it a file the user changed,
  # and a new version of an archive takes away what only the old one
  # brought, but for a file the user changed.
  local v1="$work/v1" v2="$work/v2" tools dir
  tools=$(unix_dir tools)
  # Fresh, also where another personality ran this case in the same prefix.
  rm -rf "$tools"
  # Paths below the install directory as the program spells them.
  dir="$(install_dir tools)\\pendrake"
  rm -f "$dist/base.bz2" "$dist/extra.bz2"
  mkdir -p "$v1/pendrake/bin" "$v1/pendrake/old" "$v2/pendrake/bin"
  printf '#!/bin/sh\necho hello from pendrake\n' >"$v1/pendrake/bin/hello"
  printf 'old notes\n' >"$v1/pendrake/old/readme.txt"
  printf 'old page\n' >"$v1/pendrake/old/page.txt"
  printf 'a tool\n' >"$v1/pendrake/bin/tool"
  chmod +x "$v1/pendrake/bin/hello"
  cp -p "$v1/pendrake/bin/hello" "$v2/pendrake/bin/hello"
  printf 'a new tool\n' >"$v2/pendrake/bin/new"
  # Odd seconds, which a FAT disk would keep a second off.
  find "$v1" "$v2" -exec touch -d '2001-02-03 04:05:07 UTC' {} +
  list_archive base.bz2 "$v1" >"$dist/CONTENTS.LST"

  run "$dist" "$(install_dir tools)"
  expect_ending "Install Complete" "the first logon"
  expect_status "the first logon" 0 "$status"

  # The tool deleted, another changed by the user: the archive is installed
  # again, with a line naming the one, and the other kept beside.
  rm "$tools/pendrake/bin/hello"
  printf 'my own\n' >"$tools/pendrake/bin/tool"
  restore_archives
  run "$dist" "$(install_dir tools)"
  {
    banner
    crlf "Installing base.bz2 again: $dir\\bin\\hello is missing."
    head_lines "$(install_dir tools)" base.bz2 | tail -n +3
    crlf "Installing : base.bz2" \
      "Your change to $dir\\bin\\tool is kept as $dir\\bin\\tool.mine: base.bz2 puts its own back."
  } >"$work/expected"
  head -c "$(stat -c %s "$work/expected")" "$work/out" >"$work/head"
  expect_same "the logon after the tool was deleted" "$work/expected" "$work/head"
  expect_ending "Install Complete" "the logon after the tool was deleted"
  [ "$("$tools/pendrake/bin/hello")" = "hello from pendrake" ] || fail "the tool was not put back"
  [ "$(cat "$tools/pendrake/bin/tool.mine")" = "my own" ] || fail "the user's change was not kept"
  [ "$(cat "$tools/pendrake/bin/tool")" = "a tool" ] || fail "the archive's tool was not put back"
  restore_archives
  run "$dist" "$(install_dir tools)"
  expect_ending "pendrake is installed in $(install_dir tools): nothing new to install." \
    "the logon after that"

  # A new version without pendrake/old and pendrake/bin/tool: the tool and
  # the page, unchanged, go; the readme, which the user changed, stays with
  # its directory, and a line says so.
  printf 'my notes\n' >>"$tools/pendrake/old/readme.txt"
  list_archive base.bz2 "$v2" >"$dist/CONTENTS.LST"
  restore_archives
  run "$dist" "$(install_dir tools)"
  expect_ending "Install Complete" "the logon with the new version"
  grep -qF "Keeping $dir\\old\\readme.txt: it changed since base.bz2 was installed." "$work/out" ||
    fail "no line says the changed readme stays: $(cat "$work/out")"
  for gone in bin/tool old/page.txt; do
    [ ! -e "$tools/pendrake/$gone" ] || fail "the old version's $gone is still there"
  done
  expect_file "$tools/pendrake/bin/new"
  expect_file "$tools/pendrake/bin/tool.mine"
  grep -q "my notes" "$tools/pendrake/old/readme.txt" || fail "the user's changed readme was taken"
  restore_archives
  run "$dist" "$(install_dir tools)"
  expect_ending "pendrake is installed in $(install_dir tools): nothing new to install." \
    "the logon after the new version"
}

case_remove() {
  # Taking the tools off: remove, from the distribution, takes away what
  # install brought and wrote, keeps and names what the user made or
  # changed, takes the archives' marks off and puts the user's settings
  # back; a second run finds nothing more to do.
  local v1="$work/v1" tools dir other="$work/other-copies"
  tools=$(unix_dir tools)
  rm -rf "$tools"
  clear_registry
  # The copies other cases left in this user's profile are set aside: this
  # case's install makes the user's oldest.
  mkdir -p "$other" "$(copies_dir)"
  find "$(copies_dir)" -maxdepth 1 -name 'registry-before-install*' -exec mv {} "$other/" \;
  cp "$(dirname "$program")/remove.exe" "$dist/"
  dir="$(install_dir tools)\\pendrake"
  rm -f "$dist/base.bz2" "$dist/extra.bz2"
  mkdir -p "$v1/pendrake/bin" "$v1/pendrake/share/doc"
  printf '#!/bin/sh\necho hello from pendrake\n' >"$v1/pendrake/bin/hello"
  printf 'a tool\n' >"$v1/pendrake/bin/tool"
  printf 'read me\n' >"$v1/pendrake/share/doc/README"
  find "$v1" -exec touch -d '2001-02-03 04:05:07 UTC' {} +
  list_archive base.bz2 "$v1" >"$dist/CONTENTS.LST"
  registry_dump >"$work/registry.before" 2>&1 || true

  run "$dist" "$(install_dir tools)"
  expect_ending "Install Complete" "the install"
  printf 'my notes\n' >"$tools/notes.txt"
  printf 'my own tool\n' >"$tools/pendrake/bin/tool"

  status=0
  (cd "$dist" && launch_remove "$(install_dir tools)" </dev/null >"$work/out" 2>"$work/err") ||
    status=$?
  expect_status "remove" 0 "$status"
  {
    banner_remove
    crlf "Removing pendrake from $(install_dir tools)..."
    crlf "Kept $(install_dir tools)\\notes.txt" "Kept $dir\\bin\\tool"
    crlf "Your registry entries are back as they were before pendrake was installed."
    crlf "pendrake is removed from $(install_dir tools); 2 files of yours are left there."
  } >"$work/expected"
  expect_same "what remove printed" "$work/expected" "$work/out"
  (cd "$tools" && find . | LC_ALL=C sort) >"$work/left"
  printf '%s\n' . ./notes.txt ./pendrake ./pendrake/bin ./pendrake/bin/tool >"$work/expected-left"
  expect_same "what is left in the install directory" "$work/expected-left" "$work/left"
  [ "$(cat "$tools/pendrake/bin/tool")" = "my own tool" ] || fail "the user's changed tool was taken"
  expect_file "$dist/base.bz2"
  expect_no_entry "$dist/base.bz2.installed"
  registry_dump >"$work/registry.after" 2>&1 || true
  expect_same "the registry after remove" "$work/registry.before" "$work/registry.after"

  # Again: nothing more to do, nothing changed.
  status=0
  (cd "$dist" && launch_remove "$(install_dir tools)" </dev/null >"$work/out" 2>"$work/err") ||
    status=$?
  expect_status "remove again" 0 "$status"
  expect_ending "pendrake is removed from $(install_dir tools); 2 files of yours are left there." \
    "remove again"
  find "$(copies_dir)" -maxdepth 1 -name 'registry-before-install*' -delete
  find "$other" -maxdepth 1 -name 'registry-before-install*' -exec mv {} "$(copies_dir)/" \;
}

case_statuses() {
  # Each exit status, with the last line it comes with, as a logon script's
  # "if errorlevel" ladder and the log read them: one row for each way a run
  # of install or remove ends. Every run appends its line to the log that
  # PENDRAKE_LOG names, with the same status and last line.
  local log short="$work/short-wait" rows=0 i log_file
  log=$(full_form runs.log)
  export PENDRAKE_LOG="$log"
  cp "$(dirname "$program")/remove.exe" "$dist/"
  clear_registry
  # row NAME STATUS LAST PROGRAM DIR [LOGGED]: the run just made ended with
  # STATUS and the line LAST, and the log's last line says so, for PROGRAM
  # run on DIR; with LOGGED in place of LAST where the last line holds a
  # line feed of its own (the failure report's), which the log gives as a
  # blank.
  row() {
    expect_status "$1" "$2" "$status"
    expect_ending "$3" "$1"
    rows=$((rows + 1))
    local line expected
    line=$(tail -n 1 "$log_file" | tr -d '\r' | cut -f 4-)
    expected=$(printf '%s\t%s\tstatus %s\t%s' "$4" "$5" "$2" "${6:-$3}")
    [ "$line" = "$expected" ] || fail "$1: the log's line ends [$line], expected [$expected]"
    [ "$(wc -l <"$log_file")" = $((rows + 1)) ] ||
      fail "$1: the log holds $(wc -l <"$log_file") lines after $rows runs"
  }
  # remove_run DIR: remove from the distribution.
  remove_run() {
    status=0
    (cd "$dist" && launch_remove "$1" </dev/null >"$work/out" 2>"$work/err") || status=$?
  }
  # The log stays where it was when the busy runs come from another
  # directory.
  log_file="$dist/runs.log"
  local tools
  tools=$(install_dir tools)
  run_failing "$dist" "$tools"
  grep -q '^Exception ' "$work/out" || fail "the failing run wrote no failure report"
  row "failure report" 1 "$(tail -n 1 "$work/out" | tr -d '\r')" install "$tools" \
    "$(tail -n 2 "$work/out" | tr -d '\r' | paste -s -d ' ')"
  run "$dist" "$tools"
  row "complete" 0 "Install Complete" install "$tools"
  run "$dist" "$tools"
  row "nothing new" 0 "pendrake is installed in $tools: nothing new to install." install "$tools"
  run "$dist"
  row "usage screen" 0 "Press return to continue..." install ""
  run "$dist" "$(install_dir elsewhere)"
  row "no archives" 0 "Unable to find install files(*.bz2)!" install "$(install_dir elsewhere)"
  # Twelve archives more: copies of one installed (and marked) already.
  for i in $(seq 10 21); do cp "$dist/extra.bz2.installed" "$dist/more$i.bz2"; done
  run "$dist" "$tools"
  row "more archives remain" 2 "Run install again to install them." install "$tools"
  run "$dist" "$tools"
  row "the rest installed" 0 "Install Complete" install "$tools"
  printf 'not bzip2 data\n' >"$dist/broken.bz2"
  run "$dist" "$tools"
  row "incomplete" 3 "Install Incomplete" install "$tools"
  run "$dist" "$(install_dir missing)/tools"
  row "refused" 4 "Nothing was changed." install "$(install_dir missing)/tools"
  rm "$dist/broken.bz2"
  # Another run holds the machine for longer than the wait: the same
  # programs built with a wait of two seconds.
  mkdir "$short"
  cp -p "$dist"/* "$short/"
  cp "$PENDRAKE_SHORT_WAIT_DIR/install.exe" "$PENDRAKE_SHORT_WAIT_DIR/remove.exe" "$short/"
  rm -f "$work/ready" "$work/release"
  hold_run_lock "$work/ready" "$work/release" &
  local holder=$!
  await "the run lock to be held" test -e "$work/ready"
  local shipped=$dist
  dist=$short
  run "$short" "$tools"
  row "another install busy" 5 "Nothing was changed." install "$tools"
  grep -qF "Another install has not finished after 5 minutes." "$work/out" ||
    fail "the busy run did not say why it gave up"
  remove_run "$tools"
  row "remove while another run is busy" 5 "Nothing was changed." remove "$tools"
  dist=$shipped
  touch "$work/release"
  wait "$holder"

  remove_run "$tools "
  row "remove refused" 4 "Nothing was changed." remove "$tools "
  hold_tool "$(unix_dir tools)/pendrake/bin/tar.exe"
  remove_run "$tools"
  release_tool
  row "remove incomplete" 3 \
    "Remove Incomplete: run remove again once no program runs from $tools." remove "$tools"
  remove_run "$tools"
  local last
  last=$(tail -n 1 "$work/out" | tr -d '\r')
  case $last in
  "pendrake is removed from $tools"*) ;;
  *) fail "remove ended with [$last]" ;;
  esac
  row "removed" 0 "$last" remove "$tools"
  unset PENDRAKE_LOG
}
