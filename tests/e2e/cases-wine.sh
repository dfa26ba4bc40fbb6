# shellcheck shell=bash
# The end-to-end cases that only Windows has: code pages, files held open,
# registry links, the MAX_PATH limit, a run killed by its process, double-byte
# paths, the release kit's CD image. Sourced by e2e.sh under Wine.
# shellcheck disable=SC2154 # work, dist, status and the world's names are e2e.sh's
case_code_pages() {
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
    # Each row a machine of its own code page, with a tree of its own.
    clear_registry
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
    LANG=$locale LC_ALL=$locale tool_found "$(printf 'C:\\pd-%s\\setenv.bat' "$name" |
      iconv -f UTF-8 -t "$oem")" || fail "$locale: cmd.exe did not find the tool"
  done
}

case_short_names() {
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
    tool_found "$(tr -d '\r' <"$script" | sed -e 's/^path=//' -e 's/\\pendrake\\bin;%path%$/\\setenv.bat/')" ||
      fail "$name: cmd.exe did not find the tool"
  done
}

case_copy_held() {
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
  await "the install file to be held" test -e "$work/ready"
  run "$dist" "$(install_dir tools)"
  touch "$work/release"
  wait "$holder"
  expect_status "held install file" 3 "$status"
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
}

case_killed_copy() {
  # A run killed (SIGKILL to its Wine process) in the middle of a large
  # copy: the earlier copy stays whole, and the next run, which keeps that
  # copy, removes what the killed one left. The signal comes from strace at
  # the run's 20th write to its temporary copy of cygwinb19.dll, so the run
  # is always inside its copy when it gets it, however busy the machine.
  # Named for this test alone: the runs are found by their install
  # directory, and other prefixes run this case at the same time.
  tools=t${work##*.}
  bin=$(unix_dir "$tools")/pendrake/bin
  big() { head -c 96M /dev/zero | tr '\0' "$1"; }
  big a >"$dist/cygwinb19.dll"
  touch -d '2020-01-01 12:00' "$dist/cygwinb19.dll"
  run "$dist" "$(install_dir "$tools")"
  expect_status "first run" 0 "$status"
  big b >"$dist/cygwinb19.dll"
  touch -d '2021-01-01 12:00' "$dist/cygwinb19.dll"
  # signalled_at_copy SIGNAL OUT: a run from the distribution that gets
  # SIGNAL at its 20th write to the temporary copy, named as strace names
  # it, without links.
  signalled_at_copy() {
    (cd "$dist" && exec strace -o /dev/null -f -P "$(realpath "$bin")/cygwinb19.~pd" \
      -e trace=write,pwrite64 \
      -e inject=write,pwrite64:signal="$1":when=20 \
      "$wine" "$dist/install.exe" "$(install_dir "$tools")" </dev/null >"$2" 2>&1)
  }
  # again: the next run installs everything again, as into a new directory.
  again() {
    restore_archives
    rm -f "$(unix_dir "$tools")/installed-archives.txt"
  }
  again
  status=0
  signalled_at_copy KILL /dev/null || status=$?
  expect_status "the killed run" 137 "$status"
  expect_file "$bin/cygwinb19.~pd"
  cmp -s <(big a) "$bin/cygwinb19.dll" || fail "the copy in place is not the old one whole"
  # The copy in place is the newer: it stays, and the leftover goes.
  touch -d '2022-01-01 12:00' "$bin/cygwinb19.dll"
  again
  run "$dist" "$(install_dir "$tools")"
  # What the run printed is shown with its status: a failure here is seen once, in CI.
  [ "$status" = 0 ] || fail "run after the kill: exit status $status, expected 0;" \
    "it printed: $(tr -d '\r' <"$work/out" | tail -n 8) $(cat "$work/err")"
  grep -q $'^Newer cygwinb19.dll exists!\r$' "$work/out" || fail "the newer copy was not kept"
  expect_no_entry "$bin/cygwinb19.~pd"

  # Two runs at once: while the first is held inside its install (its tar
  # waits for a signal file), the second waits on the run lock; then the
  # first copies its newer file in, and the second finds that copy newer
  # than its own file and keeps it. Neither takes the other's temporary.
  touch -d '2020-06-01 12:00' "$bin/cygwinb19.dll"
  again
  cp -a "$dist" "$work/dist2"
  touch -d '2019-01-01 12:00' "$work/dist2/cygwinb19.dll"
  # Its own archive, so that the two expand different files.
  rm "$work/dist2"/*.bz2
  mkdir -p "$work/other/pendrake/doc"
  printf 'other\n' >"$work/other/pendrake/doc/OTHER"
  (cd "$work/other" && tar -cjf "$work/dist2/other.bz2" pendrake)
  (cd "$dist" && PENDRAKE_TAR_SCRIPT="Z:${repo//\//\\}\\tests\\e2e\\held-tar.sh" \
    PENDRAKE_HELD="$work/held" PENDRAKE_RELEASE="$work/release" \
    exec "$wine" "$dist/install.exe" "$(install_dir "$tools")" </dev/null >"$work/out1" 2>&1) &
  first=$!
  await "the first run to reach its tar" test -e "$work/held"
  (cd "$work/dist2" && exec "$wine" "$work/dist2/install.exe" "$(install_dir "$tools")" \
    </dev/null >"$work/out2" 2>&1) &
  second=$!
  await "the second run to wait" grep -q 'Waiting for another install to finish' "$work/out2"
  touch "$work/release"
  status=0
  wait "$first" || status=$?
  expect_status "the copying run" 0 "$status"
  [ "$(tail -n 1 "$work/out1" | tr -d '\r')" = "Install Complete" ] ||
    fail "the copying run ended: $(tail -n 1 "$work/out1")"
  status=0
  wait "$second" || status=$?
  expect_status "the keeping run" 0 "$status"
  grep -q $'^Newer cygwinb19.dll exists!\r$' "$work/out2" || fail "the keeping run did not keep"
  cmp -s "$dist/cygwinb19.dll" "$bin/cygwinb19.dll" || fail "the copying run's copy is not whole"
  [ -z "$(find "$bin" -name '*~p*')" ] || fail "left beside the copies: $(ls "$bin")"
  rm -rf "$(unix_dir "$tools")"
}

case_registry_link() {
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
}

case_cdrom() {
  # The release kit's CD image, as the shipper burns it: extracted, mounted
  # read-only and mapped as drive D: of type cdrom. From D:\ the user types
  # "install C:\TOOLS", later "D:\install C:\TOOLS"; both runs are complete
  # (the second after the note of what is installed was deleted, as an
  # administrator forces a full reinstall) and setenv.bat puts the tools on
  # PATH. A run after them has nothing new to install from the CD.
  command -v xorriso >/dev/null || { fail "xorriso is missing"; finish; }
  "$repo/scripts/make-dist.sh" "$work/shipped" "" "$tar_shim"
  # The kit takes only 32-bit Windows files; the shim's GNU tar runs the
  # system's bzip2, and nothing loads the runtime DLL.
  pe_stand_in exe "$work/shipped/bzip2.exe"
  pe_stand_in dll "$work/shipped/cygwinb19.dll"
  PENDRAKE_INSTALL_EXE=$program PENDRAKE_REMOVE_EXE="$(dirname "$program")/remove.exe" \
    "$repo/scripts/make-release.sh" "$work/shipped" "$work/kit" >/dev/null ||
    fail "the kit refused the sample"
  xorriso -no_rc -osirrox on -indev "$work/kit/pendrake-r4.iso" -extract / "$work/cd" \
    >/dev/null 2>&1 || fail "the CD image could not be extracted"
  if ! { mount --bind "$work/cd" "$work/cd" && mount -o remount,bind,ro "$work/cd" "$work/cd"; }; then
    fail "could not mount the CD read-only (this test needs root)"
    finish
  fi
  tools="$WINEPREFIX/dosdevices/c:/TOOLS"
  cleanup_cdrom() {
    unmap_drive d:
    umount "$work/cd" 2>/dev/null || true
    rm -rf "$tools"
  }
  trap cleanup_cdrom EXIT
  rm -rf "$tools"
  map_drive d: "$work/cd" cdrom
  # The tests' tar.exe runs GNU tar through a script the CD does not hold.
  export PENDRAKE_TAR_SCRIPT="Z:${repo//\//\\}\\tests\\wine\\tar-unix.sh"
  for typed in 'install C:\TOOLS' 'D:\install C:\TOOLS'; do
    rm -f "$tools/installed-archives.txt"
    status=0
    (cd "$work" && "$wine" cmd /c "d: && cd \\ && $typed" </dev/null >"$work/out" 2>"$work/err") ||
      status=$?
    expect_status "$typed" 0 "$status"
    [ "$(tail -n 1 "$work/out" | tr -d '\r')" = "Install Complete" ] ||
      fail "$typed ended: $(tail -n 3 "$work/out")"
    expect_file "$tools/pendrake/bin/hello"
    expect_install_files "$work/cd" "$tools/pendrake/bin" "$typed"
  done
  (cd "$work" && "$wine" cmd /c 'd: && cd \ && install C:\TOOLS' </dev/null >"$work/out" 2>&1) ||
    fail "the run after them ended with a status"
  expect_ending 'pendrake is installed in C:\TOOLS: nothing new to install.' "the run after them"
  path=$(in_cmd '@call C:\TOOLS\setenv.bat' '@set PATH' | grep -i '^path=' | head -n 1)
  case ${path:5} in
  'C:\TOOLS\pendrake\bin;'?*) ;;
  *) fail "setenv.bat left PATH as: ${path:5}" ;;
  esac
  # remove from the same CD takes it all away again.
  (cd "$work" && "$wine" cmd /c 'd: && cd \ && remove C:\TOOLS' </dev/null >"$work/out" 2>&1) ||
    fail "remove from the CD ended with a status: $(cat "$work/out")"
  expect_ending 'pendrake is removed from C:\TOOLS.' "remove from the CD"
  [ ! -e "$tools" ] || fail "remove from the CD left: $(find "$tools")"
  cleanup_cdrom
}

case_shared_drives() {
  # A distribution on a drive that many machines read, a CD-ROM or a
  # network drive, is never marked, also when the drive can be written:
  # its type decides, not whether a mark could be made there. Every
  # archive is installed all the same.
  for type in cdrom network; do
    restore_archives
    map_drive r: "$dist" "$type"
    status=0
    (cd "$work" && "$wine" cmd /c "r: && cd \\ && install $(install_dir "$type")" </dev/null \
      >"$work/out" 2>"$work/err") || status=$?
    unmap_drive r:
    expect_status "a distribution on a $type drive" 0 "$status"
    expect_ending "Install Complete" "$type"
    expect_expanded "$(unix_dir "$type")"
    expect_file "$dist/base.bz2"
    expect_file "$dist/extra.bz2"
    [ -z "$(find "$dist" -name '*.installed')" ] || fail "$type: marked $(ls "$dist")"
    rm -rf "$(unix_dir "$type")"
  done
}

case_long_paths() {
  # Every file whose path fits MAX_PATH (259 characters) is written, through
  # temporaries of the same length. A directory too long for the install
  # files' copies ends incomplete, with nothing marked and no temporary left.
  # long_dir N: an install directory of N characters.
  # Named after this test's own work directory: the prefix outlives it.
  tag=pd-${work##*.}
  long_name() { printf '%s%s' "$tag" "$(head -c $(($1 - 3 - ${#tag})) </dev/zero | tr '\0' 'd')"; }
  long_dir() { printf 'C:\\%s' "$(long_name "$1")"; }
  unix_long() { printf '%s/dosdevices/c:/%s' "$WINEPREFIX" "$(long_name "$1")"; }
  # The longest directory whose tools bin directory's install files fit:
  # 230 characters, and 26 more.
  fits=230
  for length in $fits $((fits + 14)) $((fits + 20)); do
    restore_archives
    dir=$(long_dir "$length")
    unix=$(unix_long "$length")
    run "$dist" "$dir"
    bin="$unix/pendrake/bin"
    case $length in
    "$fits")
      expect_status "$length characters" 0 "$status"
      expect_file "$unix/setenv.bat"
      expect_install_files "$dist" "$bin" "$length"
      # Again with newer install files: each copy is replaced.
      restore_archives
      touch -d '+1 day' "$dist/install.exe" "$dist/tar.exe" "$dist/bzip2.exe" "$dist/cygwinb19.dll"
      run "$dist" "$dir"
      expect_status "$length characters, newer install files" 0 "$status"
      grep -q 'Unable' "$work/out" && fail "$length, newer install files: $(cat "$work/out")"
      ;;
    *)
      expect_status "$length characters" 3 "$status"
      expect_ending "Install Incomplete" "$length characters"
      expect_file "$dist/base.bz2"
      ;;
    esac
    [ -z "$(find "$unix" "$bin" -maxdepth 1 -name '*~p*' 2>/dev/null)" ] ||
      fail "$length: a temporary was left: $(ls "$unix" "$bin")"
  done
}

case_double_byte() {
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
    # Each row a machine of its own code page, with a tree of its own.
    clear_registry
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
    expect_install_files "$dist" "$unix/pendrake/bin" "$locale"
  done
}

case_saved_tree_code_pages() {
  # The saved tree restores every value byte for byte, judged by Wine's own
  # tools: the values set with reg.exe, the tree saved by a run, the key
  # deleted, the file imported with regedit, and every value compared as
  # reg.exe lists it; in code page 1252 and in 932, whose letters may end in
  # 0x5C, the byte of "\". A value with a character outside the code page
  # cannot be saved exactly: the run stops before the tree is touched. (The
  # registry of Windows 9x holds only texts of its code page: no such value
  # can be made there.)
  mkdir -p "$work/locales"
  localedef -i ja_JP -f UTF-8 "$work/locales/ja_JP.UTF-8" 2>/dev/null
  export LOCPATH="$work/locales"
  # Wine takes its code pages from the locale its server started with.
  trap '"$wineserver" -k >/dev/null 2>&1; "$wineserver" -w >/dev/null 2>&1' EXIT
  local key="HKCU\\$settings_tree\\b15.0\\mounts\\00"
  # locale|what is seeded: "name=data" pairs (UTF-8), "|" between them,
  # "@" for the default value|whether the run saves it ("saved", "refused")
  rows=(
    "C.UTF-8|caf"$'\xc3\xa9'"=Stra"$'\xc3\x9f'"e "$'\xe2\x82\xac'" "$'\xc5\x92'" \"q\" C:\\dir\\|@=x\\|saved"
    "ja_JP.UTF-8|"$'\xe8\xa1\xa8\xe7\xa4\xba'"=C:\\"$'\xe8\xa1\xa8'"\\"$'\xe4\xba\x88'"\"|"$'\xe3\x82\xbd'"="$'\xe3\x82\xbd'"|saved"
    "C.UTF-8|greek=Greek "$'\xce\xa9\xce\xb1'" Cyrillic "$'\xd0\x96'" CJK "$'\xe6\xbc\xa2'"|refused"
    "C.UTF-8|name_"$'\xce\xa9'"=x|refused"
    "ja_JP.UTF-8|latin=caf"$'\xc3\xa9'"|refused"
  )
  local n=0 copies=0
  for row in "${rows[@]}"; do
    n=$((n + 1))
    IFS='|' read -r -a fields <<<"$row"
    locale=${fields[0]}
    outcome=${fields[${#fields[@]} - 1]}
    if [ "$outcome" = refused ] && [ "${PENDRAKE_WINE_VERSION:-}" = win95 ]; then continue; fi
    "$wineserver" -k >/dev/null 2>&1 || true  # none may be running
    "$wineserver" -w >/dev/null 2>&1 || true
    export LANG=$locale LC_ALL=$locale
    restore_archives
    reg delete "HKCU\\$settings_tree" /f >/dev/null 2>&1 || true
    reg add "$key" /v plain /d plain /f >/dev/null
    for pair in "${fields[@]:1:${#fields[@]}-2}"; do
      if [ "${pair%%=*}" = @ ]; then
        reg add "$key" /ve /d "${pair#*=}" /f >/dev/null || fail "row $n: reg add refused $pair"
      else
        reg add "$key" /v "${pair%%=*}" /d "${pair#*=}" /f >/dev/null ||
          fail "row $n: reg add refused $pair"
      fi
    done
    reg query "HKCU\\$settings_tree" /s >"$work/before" 2>&1
    run "$dist" "$(install_dir "row$n")"
    case $outcome in
    saved)
      expect_status "row $n ($locale)" 0 "$status"
      tail -n 1 "$work/out" | grep -q 'Install Complete' || fail "row $n: $(tail -n 3 "$work/out")"
      copies=$((copies + 1))
      restore_from "$copies"
      reg query "HKCU\\$settings_tree" /s >"$work/after" 2>&1
      expect_same "row $n ($locale): the restored tree" "$work/before" "$work/after"
      ;;
    refused)
      expect_status "row $n ($locale)" 4 "$status"
      saved=$(tr -d '\r' <"$work/out" |
        sed -n 's/^Unable to save the registry entries to .*\\\(registry-before-install\.[^\\]*\.reg\)$/\1/p')
      [ -n "$saved" ] || fail "row $n: no line for the tree that cannot be saved: $(cat "$work/out")"
      crlf "Creating Registry Entries..." \
        "Unable to save the registry entries to $(copies_win_dir)\\$saved" \
        "Nothing was changed." >"$work/expected"
      tail -n 3 "$work/out" | iconv -f CP1252 -t UTF-8 >"$work/ending"
      expect_same "row $n: the ending" "$work/expected" "$work/ending"
      reg query "HKCU\\$settings_tree" /s >"$work/after" 2>&1
      expect_same "row $n ($locale): the tree left as it was" "$work/before" "$work/after"
      ! has_copy $((copies + 1)) || fail "row $n: a copy of a tree that cannot be saved was left"
      ;;
    esac
  done
  unset LANG LC_ALL
}

case_remove_held() {
  # remove while a program holds one of the tools open: that file is named,
  # the note stays, the run ends saying a rerun finishes, with status 3;
  # once the program lets go, one rerun takes the rest away.
  local v1="$work/v1" tools
  tools=$(unix_dir tools)
  rm -rf "$tools"
  cp "$(dirname "$program")/remove.exe" "$dist/"
  rm -f "$dist/base.bz2" "$dist/extra.bz2"
  mkdir -p "$v1/pendrake/bin"
  printf 'hello\n' >"$v1/pendrake/bin/hello"
  find "$v1" -exec touch -d '2001-02-03 04:05:07 UTC' {} +
  list_archive base.bz2 "$v1" >"$dist/CONTENTS.LST"
  run "$dist" "$(install_dir tools)"
  expect_ending "Install Complete" "the install"
  rm -f "$work/ready" "$work/release"
  "$wine" "$hold_file" "$tools/pendrake/bin/hello" "$work/ready" "$work/release" &
  holder=$!
  await "the tool to be held" test -e "$work/ready"
  status=0
  (cd "$dist" && launch_remove "$(install_dir tools)" </dev/null >"$work/out" 2>"$work/err") ||
    status=$?
  touch "$work/release"
  wait "$holder"
  expect_status "remove while a tool is held" 3 "$status"
  grep -qxF "Unable to remove $(install_dir tools)\\pendrake\\bin\\hello"$'\r' "$work/out" ||
    fail "the held tool was not named: $(cat "$work/out")"
  expect_ending "Remove Incomplete: run remove again once no program runs from $(install_dir tools)." \
    "remove while a tool is held"
  expect_file "$tools/installed-archives.txt"
  status=0
  (cd "$dist" && launch_remove "$(install_dir tools)" </dev/null >"$work/out" 2>"$work/err") ||
    status=$?
  expect_status "remove once the program let go" 0 "$status"
  expect_ending "pendrake is removed from $(install_dir tools)." "remove once the program let go"
  [ ! -e "$tools" ] || fail "left: $(find "$tools")"
}
