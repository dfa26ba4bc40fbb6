# shellcheck shell=bash
# The end-to-end world on Linux: install directories are POSIX paths, the
# registry is the store file, and there is no cmd.exe. Sourced by e2e.sh.
# shellcheck disable=SC2154 # work, dist and program are e2e.sh's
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
store_read=$4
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
# settings_state: the settings tree as a reader written apart from the
# program reads the store; fails when the store does not parse.
settings_state() { "$store_read" "$store" "$settings_tree"; }
# copies_dir: where the user's copies of their settings tree are kept:
# beside their store.
copies_dir() { printf '%s' "$XDG_CONFIG_HOME/pendrake"; }
# restore_from N: what a user does to restore the tree saved in their copy
# number N: the key deleted by hand, then the file imported, both as
# sections of the store.
restore_from() {
  local saved
  saved=$(saved_tree "$1") || return
  { crlf "[-HKEY_CURRENT_USER\\$settings_tree]" ""; tail -n +2 "$saved"; } >>"$store"
}
# add_own_mount: the user's own mount beside the table: D:\DATA as /data.
add_own_mount() {
  crlf "[HKEY_CURRENT_USER\\$settings_tree\\b15.0\\mounts\\05]" '"native"="D:\\DATA"' \
    '"unix"="/data"' "" >>"$store"
}
# plant_copy PATH: another user's link at a copy's name, naming nothing.
plant_copy() { ln -s "$work/planted-target" "$1"; }
planted_copy_kept() { [ -L "$1" ] && [ ! -e "$work/planted-target" ]; }
# tree_absent: the store parses and holds no settings tree. A store that
# does not parse is no proof of absence: it fails, and says so.
tree_absent() {
  local state
  state=$(settings_state) || { fail "the store does not parse"; return 1; }
  [ -z "$state" ]
}
clear_registry() { :; }  # each test has a store of its own
# another_user: the runs from here on are another user's, with a registry
# of their own.
another_user() {
  export XDG_CONFIG_HOME="$work/config-another"
  store="$XDG_CONFIG_HOME/pendrake/HKEY_CURRENT_USER.reg"
}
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
# run_failing DIR [ARG...]: a run as run does, whose registry store cannot be
# written (a full disk): the run ends with the failure report. The store is
# there already, so that its new form is written beside it.
run_failing() {
  mkdir -p "$(dirname "$store")"
  [ -e "$store" ] || printf 'REGEDIT4\r\n\r\n' >"$store"
  # A sanitizer build's runtime must not mind the library preloaded
  # before it.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    LD_PRELOAD="$PENDRAKE_FAIL_RENAME_LIB" PENDRAKE_FAIL_STORE_WRITE=1 run "$@"
}
# hold_tool FILE: FILE cannot be removed until release_tool, as a file that
# a running program holds on Windows: Linux has no such files, so its
# directory is a read-only bind mount of itself meanwhile.
hold_tool() {
  held_dir=$(dirname "$1")
  if ! mount --bind "$held_dir" "$held_dir" || ! mount -o remount,bind,ro "$held_dir" "$held_dir"; then
    fail "$held_dir could not be made read-only"
  fi
}
release_tool() { umount "$held_dir" || fail "$held_dir could not be made writable again"; }
