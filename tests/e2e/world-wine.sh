# shellcheck shell=bash
# The end-to-end world under Wine: install directories are drive paths in the
# test prefix, the registry is the prefix's, read with reg.exe, and cmd.exe
# tries setenv.bat. Sourced by e2e.sh with its arguments.
# shellcheck disable=SC2154 # work, dist, program and case_name are e2e.sh's
# shellcheck disable=SC2034 # the cases, sourced after this file, read these
# shellcheck source=tests/wine/wine-env.sh
source "$repo/tests/wine/wine-env.sh"
tar_shim=$4
"$repo/scripts/make-dist.sh" "$dist" "$program" "$tar_shim"
cp "$repo/tests/wine/tar-unix.sh" "$dist/"
install_dir() { printf 'C:\\pd-%s-%s' "$case_name" "$1"; }
runtime_dir() { printf '//C/pd-%s-%s' "$case_name" "$1"; }
unix_dir() { printf '%s/dosdevices/c:/pd-%s-%s' "$WINEPREFIX" "$case_name" "$1"; }
launch() { "$wine" "$dist/install.exe" "$@"; }
launch_remove() { "$wine" "$dist/remove.exe" "$@"; }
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
# copies_win_dir: where the user's copies of their settings tree are kept:
# their profile directory, or the Windows directory on Windows 95.
copies_win_dir() {
  case ${PENDRAKE_WINE_VERSION:-} in
  win95) printf 'C:\\windows' ;;
  *) "$wine" cmd /c 'echo %USERPROFILE%' </dev/null 2>/dev/null | tr -d '\r' ;;
  esac
}
copies_dir() { "$wine" winepath -u "$(copies_win_dir)" </dev/null 2>/dev/null | sed 's:/$::'; }
# Each case starts without copies: the prefix is shared by the cases.
rm -f "$(copies_dir)"/registry-before-install*.reg
# restore_from N: the key deleted by hand, then the user's copy number N
# imported with regedit, as the README tells a user.
restore_from() {
  reg delete "HKCU\\$settings_tree" /f >/dev/null 2>&1 || true
  local saved
  saved=$(saved_tree "$1") || return
  "$wine" regedit /s "$(copies_win_dir)\\$(basename "$saved")" </dev/null >/dev/null 2>&1 ||
    fail "regedit refused the saved tree"
}
# add_own_mount: the user's own mount beside the table: D:\DATA as /data.
add_own_mount() {
  reg add "HKCU\\$settings_tree\\b15.0\\mounts\\05" /v native /d 'D:\DATA' /f >/dev/null
  reg add "HKCU\\$settings_tree\\b15.0\\mounts\\05" /v unix /d /data /f >/dev/null
}
# plant_copy PATH: a REGEDIT4 file someone else wrote at a copy's name.
plant_copy() {
  crlf REGEDIT4 "" '[HKEY_CURRENT_USER\Software\Planted]' '"Run"="evil.exe"' "" >"$1"
  cp "$1" "$work/planted"
}
planted_copy_kept() { cmp -s "$1" "$work/planted"; }
tree_absent() { ! reg query "HKCU\\$settings_tree" >/dev/null 2>&1; }
# The prefix's registry is shared by the cases, one at a time.
clear_registry() { reg delete "HKCU\\$settings_tree" /f >/dev/null 2>&1 || true; }
# another_user: the runs from here on are another user's, whose registry has
# no settings tree (the prefix has one user: that user's tree goes).
another_user() { clear_registry; }
# registry_untouched: the prefix's registry has no settings tree.
registry_untouched() { ! reg query "HKCU\\$settings_tree" >/dev/null 2>&1; }
# in_cmd LINE...: runs the lines as a batch file in cmd.exe, from the work
# directory, and prints what it printed, without CRs. The lines are written
# as they are: a caller with letters beyond ASCII gives them in the console's
# code page.
in_cmd() {
  crlf "$@" >"$work/check.bat"
  (cd "$work" && "$wine" cmd /c check.bat </dev/null 2>&1 | tr -d '\r')
}
# check_setenv_runs NAME: runs the install directory's setenv.bat in
# cmd.exe and checks that PATH then starts with the tools bin directory.
check_setenv_runs() {
  local dir path
  dir=$(install_dir "$1")
  # set prints the value as it is, where echo would run what follows a &.
  path=$(in_cmd "@call \"${dir//%/%%}\\setenv.bat\"" "@set PATH" | grep -i '^path=' | head -n 1)
  path=${path:5}
  case $path in
  "$dir\\pendrake\\bin;"?*) ;;
  *) fail "setenv.bat left PATH as: $path" ;;
  esac
}
# tool_found SETENV: whether cmd.exe, after calling the script SETENV (a
# Windows path, in the console's code page), finds the probe tool pdprobe
# that the probe archive puts in the tools bin directory.
tool_found() {
  [[ $(in_cmd "@call \"$1\"" "@pdprobe") == *pdprobe-found* ]]
}
# run_from_medium DIR ARG...: the distribution DIR as a drive of its own,
# of type cdrom, and the installer run from its root as a user types
# "install C:\TOOLS" there.
run_from_medium() {
  local dir=$1
  shift
  map_drive r: "$dir" cdrom
  status=0
  (cd "$work" && "$wine" cmd /c "r: && cd \\ && install $*" </dev/null >"$work/out" \
    2>"$work/err") || status=$?
  unmap_drive r:
}
# shellcheck source=tests/wine/drive-type.sh
source "$repo/tests/wine/drive-type.sh"
drive_type=$(dirname "$tar_shim")/drive_type.exe
# map_drive DRIVE DIR TYPE: DIR as DRIVE (such as "d:") of TYPE (cdrom or
# network), once Windows reports that type: Wine sees a new drive's type
# only some seconds after it is set, and a run before then would take it
# for a fixed disk. unmap_drive DRIVE takes it away again.
map_drive() {
  local code
  case $3 in
  cdrom) code=5 ;;
  network) code=4 ;;
  *) fail "no such drive type: $3" && return 1 ;;
  esac
  ln -sfn "$2" "$WINEPREFIX/dosdevices/$1"
  reg add 'HKLM\Software\Wine\Drives' /v "$1" /d "$3" /f >/dev/null
  wait_drive_type "$drive_type" "${1^^}\\" "$code" 300 || fail "$1 never reported itself as $3"
}
unmap_drive() {
  reg delete 'HKLM\Software\Wine\Drives' /v "$1" /f >/dev/null 2>&1 || true
  rm -f "$WINEPREFIX/dosdevices/$1"
}
# A volatile parent refuses the mount keys, which must not be volatile;
# it lasts while the run's wineserver does, and is removed again after.
refuse_registry() {
  reg delete 'HKCU\Software\Cygnus Solutions' /f >/dev/null 2>&1 || true
  "$wine" "$volatile_key" 'Software\Cygnus Solutions' || fail "could not make a volatile key"
  trap "reg delete 'HKCU\\Software\\Cygnus Solutions' /f >/dev/null 2>&1 || true" EXIT
}
# Each case starts without the settings tree: the prefix's registry outlives
# a case, and one before may have left a tree whose values the code page
# this case runs in cannot hold, which no run would delete unsaved.
clear_registry
# run_failing DIR [ARG...]: a run as run does, in which the registry refuses
# the mount keys (a volatile parent): the run ends with the failure report.
run_failing() {
  refuse_registry
  run "$@"
  reg delete 'HKCU\Software\Cygnus Solutions' /f >/dev/null 2>&1 || true
}
# hold_tool FILE: FILE held open by another program, sharing no deletion,
# until release_tool.
hold_tool() {
  rm -f "$work/held" "$work/release-held"
  "$wine" "$hold_file" "$1" "$work/held" "$work/release-held" &
  held_by=$!
  await "$1 to be held" test -e "$work/held"
}
release_tool() {
  touch "$work/release-held"
  wait "$held_by" || true
}
