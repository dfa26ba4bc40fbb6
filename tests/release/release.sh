#!/usr/bin/env bash
# The release kit (scripts/make-release.sh) over sample shipper's files.
#
#   release.sh CASE INSTALL_EXE
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/../e2e/lib.sh"

case_name=$1
# The Linux program: the kit must refuse to ship it.
linux_install_exe=$2
kit="$repo/scripts/make-release.sh"
good="$work/good"
"$repo/scripts/make-dist.sh" "$good" ""

# The shipper's tar.exe, bzip2.exe and cygwinb19.dll: 32-bit Windows files
# by their headers, as the kit wants them.
pe_stand_in exe "$good/tar.exe"
pe_stand_in exe "$good/bzip2.exe"
pe_stand_in dll "$good/cygwinb19.dll"
# The install.exe the kit ships, unless a case says otherwise: a stand-in
# by its headers (release.try builds the real one).
export PENDRAKE_INSTALL_EXE="$work/install.exe"
pe_stand_in exe "$PENDRAKE_INSTALL_EXE"
export PENDRAKE_REMOVE_EXE="$work/remove.exe"
pe_stand_in exe "$PENDRAKE_REMOVE_EXE"

# archive NAME MEMBER...: a bzip2-compressed tar of the given members, made
# from files under $work/tree.
archive() {
  local name=$1
  shift
  (cd "$work/tree" && tar -cjf "$work/src/$name" --absolute-names "$@")
}

# raw_header FILE NAME TYPE SIZE: a POSIX ustar header block, as today's GNU
# tar would not write it by itself.
raw_header() {
  local out=$1 sum
  put() { printf '%s' "$2" | dd of="$out" bs=1 seek="$1" conv=notrunc status=none; }
  head -c 512 /dev/zero >"$out"
  put 0 "$2"
  put 100 0000644
  put 108 0000000
  put 116 0000000
  put 124 "$(printf '%011o' "$4")"
  put 136 "$(printf '%011o' 315532800)"
  put 148 '        '
  put 156 "$3"
  put 257 ustar
  put 263 00
  sum=$(od -An -v -tu1 "$out" | tr -s ' ' '\n' | awk '{ s += $1 } END { print s }')
  put 148 "$(printf '%06o' "$sum")"
}

# pax_archive NAME PLAIN PAX_PATH: a bzip2-compressed tar of one member
# named PLAIN in its ustar header and PAX_PATH in the pax extended header
# before it.
pax_archive() {
  local record="path=$3" pad="$work/pad"
  record="$((${#record} + 4)) $record"$'\n'
  head -c 512 /dev/zero >"$pad"
  {
    raw_header "$work/h1" PaxHeaders/x x "${#record}" && cat "$work/h1"
    printf '%s' "$record"
    head -c $((512 - ${#record})) "$pad"
    raw_header "$work/h2" "$2" 0 2 && cat "$work/h2"
    printf 'x\n'
    head -c 510 "$pad"
    cat "$pad" "$pad"
  } | bzip2 >"$work/src/$1"
}

# The package definition's reader, written from the published description
# of the format apart from the kit (tests/release/check-pdf.py).
checker="$repo/tests/release/check-pdf.py"

# pdf_settings DIST: the settings of DIST's PENDRAKE.PDF as the reader lists
# them ("section|key=value"), which must pass its checks against DIST.
pdf_settings() {
  python3 "$checker" --list "$1/PENDRAKE.PDF" "$1" 2>&1 ||
    fail "check-pdf.py refused $1/PENDRAKE.PDF"
}

# expect_programs SETTINGS DIR: both programs take DIR as their one
# argument and run unattended as the logged-on user, each user, with the
# package's files on a drive letter.
expect_programs() {
  local settings=$1 dir=$2 program key
  for program in Install Remove; do
    for key in "CommandLine=${program,,}.exe $dir" CanRunWhen=UserLoggedOn UserInputRequired=False \
      AdminRightsRequired=False UseInstallAccount=False DriveLetterConnection=True Assignment=EveryUser; do
      grep -qxF "$program|$key" <<<"$settings" || fail "PENDRAKE.PDF: no [$program] $key in: $settings"
    done
  done
  for key in 'PDF|Version=2.0' 'Package Definition|Name=pendrake' 'Package Definition|Version=Release 4' \
    'Package Definition|Publisher=pendrake' 'Package Definition|Language=English' \
    'Package Definition|Programs=Install, Remove'; do
    grep -qxF "$key" <<<"$settings" || fail "PENDRAKE.PDF: no $key in: $settings"
  done
  grep -qxE 'Install\|EstimatedDiskSpace=[1-9][0-9]*MB' <<<"$settings" ||
    fail "PENDRAKE.PDF: install's disk space in: $settings"
}

case $case_name in
refusals)
  # Each fault alone in an otherwise good source: status 1, a line naming
  # the file and the reason (the whole line; its start where it gives this
  # run's own time), and nothing in OUT_DIR.
  faults=(damaged not_tar outside absolute dotdot no_tar_exe no_archives bad_name non_ascii device long twelve
    date_early date_future date_garbage file_early file_future member_early member_future
    symlink symlink_up hard_link char_device block_device fifo setuid sticky backslash colon
    control_char wildcard trailing_dot device_member case_twins dot_slash flood files_too_big image_too_big elf_tar dos_bzip2 text_tar
    x86_64_dll dll_as_tar exe_as_dll not_text unknown_file same_name
    linux_install semicolon device_blank device_clock device_conin device_conout device_text device_file
    file_then_dir dir_then_file file_dir_archives long_path long_dir long_short_promise bad_promise
    latin1_member latin1_twins trailing_garbage pax_path pax_format ustar_prefix base256_owner
    install_dir_unc install_dir_percent install_dir_device install_dir_promise install_dir_command)
  for fault in "${faults[@]}"; do
    rm -rf "$work/src" "$work/out" "$work/tree"
    cp -a "$good" "$work/src"
    mkdir -p "$work/tree/pendrake/bin" "$work/tree/other"
    printf 'x\n' >"$work/tree/pendrake/bin/tool"
    printf 'x\n' >"$work/tree/other/file"
    whole=yes options=() date="" expect_status=1 install_exe=$PENDRAKE_INSTALL_EXE
    case $fault in
    damaged)
      head -c 100 "$good/base.bz2" >"$work/src/base.bz2"
      expected='base.bz2: bzip2 -t finds damaged data' ;;
    not_tar)
      printf '%.0splain text, no tar\n' $(seq 1 200) | bzip2 >"$work/src/base.bz2"
      expected='base.bz2: tar cannot list it' ;;
    outside)
      archive base.bz2 pendrake other
      expected='base.bz2: member other/ lies outside pendrake/' ;;
    absolute)
      archive base.bz2 "$work/tree/pendrake/bin/tool"
      expected="base.bz2: member $work/tree/pendrake/bin/tool has an absolute name" ;;
    dotdot)
      archive base.bz2 pendrake/bin/../bin/tool
      expected='base.bz2: member pendrake/bin/../bin/tool climbs out with ..' ;;
    no_tar_exe)
      rm "$work/src/tar.exe"
      expected="tar.exe: missing from $work/src" ;;
    no_archives)
      rm "$work/src/"*.bz2
      expected="$work/src: holds no archives (*.bz2); make one from a directory holding the tools' files under pendrake/ with: tar --format=gnu -cjf $work/src/NAME.bz2 pendrake" ;;
    bad_name)
      cp "$good/base.bz2" "$work/src/a:b.bz2"
      expected='a:b.bz2: the name holds a character Windows does not allow in names' ;;
    non_ascii)
      cp "$good/base.bz2" "$work/src/café.bz2"
      expected='café.bz2: the name holds a byte outside printable ASCII' ;;
    device)
      cp "$good/base.bz2" "$work/src/aux.bz2"
      expected='aux.bz2: the name is a DOS device name' ;;
    long)
      long=$(printf 'a%.0s' $(seq 1 61)).bz2
      cp "$good/base.bz2" "$work/src/$long"
      expected="$long: the name is longer than the 64 characters a Joliet CD carries" ;;
    twelve)
      for n in $(seq 1 10); do cp "$good/base.bz2" "$work/src/more$n.bz2"; done
      expected="$work/src: 12 archives; install.exe installs 11 a run, so ship at most 11" ;;
    date_early)
      date=100000000
      expected='SOURCE_DATE_EPOCH: 100000000 (1973-03-03 09:46:40) lies outside 1980-01-01 to this run; give one from 315532800 to '
      whole=no ;;
    date_future)
      date=4102444800
      expected='SOURCE_DATE_EPOCH: 4102444800 (2100-01-01 00:00:00) lies outside 1980-01-01 to this run; give one from 315532800 to '
      whole=no ;;
    date_garbage)
      date=yesterday
      expected='SOURCE_DATE_EPOCH: yesterday is no time in seconds since 1970; give one from 315532800 (1980-01-01) to '
      whole=no ;;
    file_early)
      touch -d '1975-06-01 12:00:00 UTC' "$work/src/base.bz2"
      expected="base.bz2: dated 1975-06-01 12:00:00, before 1980-01-01; give it its real date (touch -d 'YYYY-MM-DD HH:MM' FILE)" ;;
    file_future)
      touch -d '2099-01-01 00:00:00 UTC' "$work/src/tar.exe"
      expected='tar.exe: dated 2099-01-01 00:00:00, after this run ('
      whole=no ;;
    member_early)
      touch -d '1975-06-01 12:00:00 UTC' "$work/tree/pendrake/bin/tool"
      archive base.bz2 pendrake/bin/tool
      expected="base.bz2: member pendrake/bin/tool is dated 1975-06-01 12:00:00, before 1980-01-01; give it its real date (touch -d 'YYYY-MM-DD HH:MM' FILE), then remake the archive" ;;
    member_future)
      touch -d '2099-01-01 00:00:00 UTC' "$work/tree/pendrake/bin/tool"
      archive base.bz2 pendrake/bin/tool
      expected='base.bz2: member pendrake/bin/tool is dated 2099-01-01 00:00:00, after this run ('
      whole=no ;;
    symlink)
      ln -s /etc/passwd "$work/tree/pendrake/passwd"
      archive base.bz2 pendrake/passwd
      expected='base.bz2: member pendrake/passwd -> /etc/passwd is a symbolic link; links are not shipped: put the file itself in (tar -h follows links)' ;;
    symlink_up)
      ln -s ../.. "$work/tree/pendrake/up"
      archive base.bz2 pendrake/up
      expected='base.bz2: member pendrake/up -> ../.. is a symbolic link; links are not shipped: put the file itself in (tar -h follows links)' ;;
    hard_link)
      ln "$work/tree/pendrake/bin/tool" "$work/tree/pendrake/bin/again"
      archive base.bz2 pendrake/bin/tool pendrake/bin/again
      expected='base.bz2: member pendrake/bin/again link to pendrake/bin/tool is a hard link; links are not shipped: put the file itself in (tar --hard-dereference)' ;;
    char_device)
      mknod "$work/tree/pendrake/null" c 1 3
      archive base.bz2 pendrake/null
      expected='base.bz2: member pendrake/null is a character device; ship regular files and directories only' ;;
    block_device)
      mknod "$work/tree/pendrake/loop" b 7 200
      archive base.bz2 pendrake/loop
      expected='base.bz2: member pendrake/loop is a block device; ship regular files and directories only' ;;
    fifo)
      mkfifo "$work/tree/pendrake/pipe"
      archive base.bz2 pendrake/pipe
      expected='base.bz2: member pendrake/pipe is a FIFO; ship regular files and directories only' ;;
    setuid)
      chmod 4755 "$work/tree/pendrake/bin/tool"
      archive base.bz2 pendrake/bin/tool
      expected='base.bz2: member pendrake/bin/tool has a set-id or sticky bit (-rwsr-xr-x); ship it without (chmod u-s,g-s,o-t)' ;;
    sticky)
      mkdir "$work/tree/pendrake/tmp"
      chmod 1777 "$work/tree/pendrake/tmp"
      archive base.bz2 --no-recursion pendrake/tmp
      expected='base.bz2: member pendrake/tmp/ has a set-id or sticky bit (drwxrwxrwt); ship it without (chmod u-s,g-s,o-t)' ;;
    backslash)
      printf 'x\n' >"$work/tree/pendrake/..\..\X"
      archive base.bz2 'pendrake/..\..\X'
      expected='base.bz2: member pendrake/..\\..\\X holds a \, which Windows takes as a directory separator' ;;
    colon)
      mkdir "$work/tree/pendrake/C:"
      printf 'x\n' >"$work/tree/pendrake/C:/AUTOEXEC.BAT"
      archive base.bz2 pendrake/C:/AUTOEXEC.BAT
      expected='base.bz2: member pendrake/C:/AUTOEXEC.BAT holds a character Windows does not allow in names (: * ? " < > |)' ;;
    control_char)
      printf 'x\n' >"$work/tree/pendrake/new"$'\n'"line"
      archive base.bz2 "pendrake/new"$'\n'"line"
      expected='base.bz2: member pendrake/new\nline holds a control character, which Windows does not allow in names' ;;
    wildcard)
      printf 'x\n' >"$work/tree/pendrake/what?"
      archive base.bz2 'pendrake/what?'
      expected='base.bz2: member pendrake/what? holds a character Windows does not allow in names (: * ? " < > |)' ;;
    trailing_dot)
      printf 'x\n' >"$work/tree/pendrake/bin/tool."
      archive base.bz2 pendrake/bin/tool.
      expected='base.bz2: member pendrake/bin/tool. has a part ending in a dot or a space, which Windows drops' ;;
    device_member)
      mkdir "$work/tree/pendrake/Aux.d"
      archive base.bz2 pendrake/Aux.d
      expected='base.bz2: member pendrake/Aux.d/ has a part named as a DOS device, which Windows opens in its place' ;;
    case_twins)
      printf 'y\n' >"$work/tree/pendrake/bin/TOOL"
      archive base.bz2 pendrake/bin/tool pendrake/bin/TOOL
      expected='base.bz2: members pendrake/bin/tool and pendrake/bin/TOOL are one name to Windows, which ignores case; keep one' ;;
    dot_slash)
      rm -r "$work/tree/other"
      (cd "$work/tree" && tar -cjf "$work/src/base.bz2" .)
      expected='base.bz2: members start with ./ (such as ./pendrake/); install.exe needs pendrake/ first: make the archive as tar -cjf base.bz2 -C DIR pendrake' ;;
    flood)
      for n in $(seq 1 8); do ln -s tool "$work/tree/pendrake/bin/link$n"; done
      archive base.bz2 pendrake
      expected='base.bz2: 3 more member problem(s) not shown' ;;
    files_too_big)
      head -c 1200000 /dev/urandom >"$work/tree/pendrake/bin/big"
      archive base.bz2 pendrake
      options=(--cd-size=1)
      expected="$work/src: the files come to "
      whole=no ;;
    image_too_big)
      # The files fit; with install.exe and the image's own tables they do not.
      head -c 700000 /dev/urandom >"$work/tree/pendrake/bin/big"
      archive base.bz2 pendrake
      options=(--cd-size=1)
      expected="pendrake-r4.iso: the image is "
      whole=no ;;
    elf_tar)
      cp "$(command -v tar)" "$work/src/tar.exe"
      expected='tar.exe: an ELF (Linux) file, not a 32-bit Windows program; ship the one built for Windows' ;;
    dos_bzip2)
      { printf 'MZ'; head -c 200 /dev/zero; } >"$work/src/bzip2.exe"
      expected='bzip2.exe: no PE signature where its MZ header points: a DOS program, not a 32-bit Windows program' ;;
    text_tar)
      printf 'tar\n' >"$work/src/tar.exe"
      expected='tar.exe: no MZ header: not a 32-bit Windows program' ;;
    x86_64_dll)
      # The machine field (after "PE\0\0" at 64) says x86-64, 0x8664.
      printf '\144\206' | dd of="$work/src/cygwinb19.dll" bs=1 seek=68 conv=notrunc status=none
      expected='cygwinb19.dll: a 64-bit (x86-64) Windows file, not a 32-bit Windows DLL; Windows 95 and NT 4.0 run only the 32-bit build' ;;
    dll_as_tar)
      cp "$good/cygwinb19.dll" "$work/src/tar.exe"
      expected='tar.exe: a DLL, not a 32-bit Windows program' ;;
    exe_as_dll)
      cp "$good/tar.exe" "$work/src/cygwinb19.dll"
      expected='cygwinb19.dll: a program, not a 32-bit Windows DLL' ;;
    not_text)
      printf 'licence\0\1\2' >"$work/src/LICENSE"
      expected='LICENSE: not plain text (it holds control bytes); beside the archives ship only text files and the install files' ;;
    unknown_file)
      printf 'notes' >"$work/src/notes.doc"
      expected='notes.doc: not an archive (*.bz2), an install file nor a text file (*.txt, README, LICENSE, LICENCE, COPYING)' ;;
    same_name)
      cp "$good/tar.exe" "$work/src/TAR.EXE"
      expected='tar.exe: one name with TAR.EXE to Windows, which ignores case; keep one' ;;
    linux_install)
      install_exe=$linux_install_exe
      expected="$linux_install_exe: an ELF (Linux) file, not a 32-bit Windows program; ship the one built for Windows" ;;
    semicolon)
      cp "$good/base.bz2" "$work/src/base;1.bz2"
      expected='base;1.bz2: the name holds a ;, which a Joliet CD does not allow in names (Windows may take what follows it for a version number)' ;;
    device_blank)
      printf 'x\n' >"$work/tree/pendrake/con .txt"
      archive base.bz2 'pendrake/con .txt'
      expected='base.bz2: member pendrake/con .txt has a part named as a DOS device, which Windows opens in its place' ;;
    device_clock)
      printf 'x\n' >"$work/tree/pendrake/CLOCK$"
      archive base.bz2 'pendrake/CLOCK$'
      expected='base.bz2: member pendrake/CLOCK$ has a part named as a DOS device, which Windows opens in its place' ;;
    device_conin)
      mkdir "$work/tree/pendrake/CONIN\$"
      printf 'x\n' >"$work/tree/pendrake/CONIN\$/x"
      archive base.bz2 'pendrake/CONIN$/x'
      expected='base.bz2: member pendrake/CONIN$/x has a part named as a DOS device, which Windows opens in its place' ;;
    device_conout)
      printf 'x\n' >"$work/tree/pendrake/bin/conout\$. .log"
      archive base.bz2 'pendrake/bin/conout$. .log'
      expected='base.bz2: member pendrake/bin/conout$. .log has a part named as a DOS device, which Windows opens in its place' ;;
    device_text)
      printf 'notes\n' >"$work/src/con .txt"
      expected='con .txt: the name is a DOS device name' ;;
    device_file)
      cp "$good/base.bz2" "$work/src/Clock\$.bz2"
      expected='Clock$.bz2: the name is a DOS device name' ;;
    file_then_dir)
      printf 'x\n' >"$work/tree/pendrake/x"
      mkdir "$work/tree/pendrake/X"
      printf 'y\n' >"$work/tree/pendrake/X/y"
      archive base.bz2 pendrake/x pendrake/X/y
      expected='base.bz2: member pendrake/X/y needs a directory pendrake/X where member pendrake/x is a file (one name to Windows, which ignores case); rename one' ;;
    dir_then_file)
      mkdir "$work/tree/pendrake/X"
      printf 'y\n' >"$work/tree/pendrake/X/y"
      printf 'x\n' >"$work/tree/pendrake/x"
      archive base.bz2 pendrake/X pendrake/x
      expected='base.bz2: member pendrake/x is a file where member pendrake/X/ needs a directory (one name to Windows, which ignores case); rename one' ;;
    file_dir_archives)
      # base.bz2 holds the file pendrake/bin/hello.
      mkdir "$work/tree/pendrake/bin/Hello"
      printf 'x\n' >"$work/tree/pendrake/bin/Hello/z"
      archive extra.bz2 pendrake/bin/Hello/z
      expected='extra.bz2: member pendrake/bin/Hello/z needs a directory pendrake/bin/Hello where member pendrake/bin/hello of base.bz2 is a file (one name to Windows, which ignores case); rename one' ;;
    long_path)
      # 195 characters: 260 under an install directory of 64.
      long="pendrake/$(printf 'a%.0s' $(seq 1 100))/$(printf 'b%.0s' $(seq 1 85))"
      mkdir -p "$work/tree/${long%/*}"
      printf 'x\n' >"$work/tree/$long"
      archive base.bz2 "$long"
      expected="base.bz2: member $long is 260 characters under an install directory of 64, more than the 259 of a Windows path; shorten it, or promise shorter install directories (--install-dir-length=N)" ;;
    long_dir)
      # A directory of 183 characters: 248 under an install directory of 64.
      long="pendrake/$(printf 'a%.0s' $(seq 1 100))/$(printf 'b%.0s' $(seq 1 73))"
      mkdir -p "$work/tree/$long"
      printf 'x\n' >"$work/tree/$long/x"
      archive base.bz2 "$long/x"
      expected="base.bz2: member $long/x needs a directory of 248 characters under an install directory of 64, more than the 247 Windows makes; shorten it, or promise shorter install directories (--install-dir-length=N)" ;;
    long_short_promise)
      # 251 characters: 260 under C:\TOOLS.
      long="pendrake/$(printf 'a%.0s' $(seq 1 150))/$(printf 'b%.0s' $(seq 1 91))"
      mkdir -p "$work/tree/${long%/*}"
      printf 'x\n' >"$work/tree/$long"
      archive base.bz2 "$long"
      options=(--install-dir-length=8)
      expected="base.bz2: member $long is 260 characters under an install directory of 8, more than the 259 of a Windows path; shorten it, or promise shorter install directories (--install-dir-length=N)" ;;
    bad_promise)
      options=(--install-dir-length=3)
      expect_status=2
      expected='--install-dir-length=3: give the longest install directory the release promises, in characters from 4 to 200, such as 8 for C:\TOOLS' ;;
    install_dir_unc)
      # The package definition's command lines name a directory on a drive.
      options=('--install-dir=\\server\tools')
      expect_status=2
      expected='--install-dir=\\server\tools: give the install directory as a drive letter and a path, such as C:\TOOLS' ;;
    install_dir_percent)
      options=('--install-dir=C:\100%\tools')
      expect_status=2
      expected='--install-dir=C:\100%\tools: 100% holds a character Windows does not allow in names, or one of % & ^' ;;
    install_dir_device)
      options=('--install-dir=C:\tools\Con.d')
      expect_status=2
      expected='--install-dir=C:\tools\Con.d: Con.d is a DOS device name' ;;
    install_dir_promise)
      options=(--install-dir-length=8 '--install-dir=C:\My Tools')
      expect_status=2
      expected='--install-dir=C:\My Tools: 11 characters, longer than the 8 of the longest install directory the release promises; promise it (--install-dir-length=11) or name a shorter one' ;;
    install_dir_command)
      # A command line holds 127 characters: "install.exe " and a directory
      # of 116 are 128.
      long="C:\\$(printf 'a%.0s' $(seq 1 113))"
      options=(--install-dir-length=200 "--install-dir=$long")
      expect_status=2
      expected="--install-dir=$long: the command line install.exe $long is 128 characters, more than the 127 a package definition holds; name a shorter one" ;;
    latin1_member)
      printf 'x\n' >"$work/tree/pendrake/caf"$'\xe9'".txt"
      archive base.bz2 "pendrake/caf"$'\xe9'".txt"
      expected='base.bz2: member pendrake/caf\351.txt holds a byte outside ASCII, which each machine shows as the character of its own code page; name it in ASCII' ;;
    latin1_twins)
      printf 'x\n' >"$work/tree/pendrake/"$'\xe9'
      printf 'y\n' >"$work/tree/pendrake/"$'\xc9'
      archive base.bz2 "pendrake/"$'\xe9' "pendrake/"$'\xc9'
      expected='base.bz2: member pendrake/\311 holds a byte outside ASCII, which each machine shows as the character of its own code page; name it in ASCII' ;;
    trailing_garbage)
      printf 'garbage' >>"$work/src/base.bz2"
      expected='base.bz2: bytes follow the end of its bzip2 data; remake the archive, or cut them off' ;;
    pax_path)
      # Today's tar takes the pax path; the runtime's tar the plain name.
      pax_archive base.bz2 ../../evil.txt pendrake/ok.txt
      expected="base.bz2: member ../../evil.txt comes with a pax extended header (path pendrake/ok.txt), which the runtime's tar does not read: it takes the plain name; make the archive with tar --format=gnu" ;;
    pax_format)
      archive base.bz2 --format=pax pendrake/bin/tool
      expected="base.bz2: member pendrake/bin/tool comes with a pax extended header, which the runtime's tar does not read: it takes the plain name; make the archive with tar --format=gnu" ;;
    ustar_prefix)
      long="pendrake/$(printf 'a%.0s' $(seq 1 60))/$(printf 'b%.0s' $(seq 1 60))"
      mkdir -p "$work/tree/${long%/*}"
      printf 'x\n' >"$work/tree/$long"
      archive base.bz2 --format=ustar "$long"
      expected="base.bz2: member $long is stored as a POSIX ustar prefix and name, which the runtime's tar reads as ${long##*/} alone; make the archive with tar --format=gnu" ;;
    base256_owner)
      archive base.bz2 --owner=3000000 --group=0 pendrake/bin/tool
      expected="base.bz2: member pendrake/bin/tool has its owner as a base-256 number, which the runtime's tar does not read; make the archive with tar --format=gnu --owner=0 --group=0" ;;
    esac
    status=0
    variables=("PENDRAKE_INSTALL_EXE=$install_exe" "PENDRAKE_REMOVE_EXE=$PENDRAKE_REMOVE_EXE")
    [ -z "$date" ] || variables+=("SOURCE_DATE_EPOCH=$date")
    env "${variables[@]}" "$kit" "${options[@]}" "$work/src" "$work/out" >"$work/stdout" \
      2>"$work/stderr" || status=$?
    expect_status "$fault" "$expect_status" "$status"
    if [ "$whole" = yes ]; then
      grep -qxF "make-release.sh: $expected" "$work/stderr" ||
        fail "$fault: no line [$expected] in: $(cat "$work/stderr")"
    else
      LINE="make-release.sh: $expected" \
        awk 'index($0, ENVIRON["LINE"]) == 1 { found = 1 } END { exit !found }' "$work/stderr" || fail "$fault: no line starting [$expected] in: $(cat "$work/stderr")"
    fi
    expect_no_entry "$work/out"
    # A flood of member problems is cut: five shown, then the count.
    if [ "$fault" = flood ]; then
      shown=$(grep -c 'is a symbolic link' "$work/stderr" || true)
      [ "$shown" = 5 ] || fail "flood: $shown member problems shown"
    fi
  done
  # A good source is taken, and the kit never writes into a full OUT_DIR.
  mkdir "$work/full"
  printf 'the shipper'"'"'s' >"$work/full/notes"
  status=0
  "$kit" "$good" "$work/full" >/dev/null 2>&1 || status=$?
  expect_status "a full OUT_DIR" 1 "$status"
  [ "$(ls "$work/full")" = notes ] || fail "the kit wrote into a full OUT_DIR"
  ;;

accepted)
  # What ships beside the archives and how Windows names it: install files
  # named in capitals, a readme and a licence; a date given as it may be.
  cp -a "$good" "$work/src"
  mv "$work/src/tar.exe" "$work/src/TAR.EXE"
  mv "$work/src/cygwinb19.dll" "$work/src/CygwinB19.DLL"
  crlf 'pendrake Release 4' 'Run: install C:\TOOLS' >"$work/src/README.TXT"
  printf 'Permission is granted to copy.\n' >"$work/src/LICENSE"
  # An archive named with a blank, in the v7 format; one in GNU's own
  # format with a long name (which the runtime's tar reads) of 195
  # characters, a path of 207 under C:\My Tools, the longest install
  # directory the shipper promises, and 260 under one of 64; names that
  # only start like a device's. The package definition's programs install
  # into C:\My Tools, quoted.
  long="pendrake/$(printf 'a%.0s' $(seq 1 100))/$(printf 'b%.0s' $(seq 1 85))"
  mkdir -p "$work/tree/${long%/*}" "$work/tree/pendrake/doc"
  printf 'x\n' >"$work/tree/$long"
  printf 'x\n' >"$work/tree/pendrake/doc/console.txt"
  printf 'x\n' >"$work/tree/pendrake/doc/com10"
  printf 'x\n' >"$work/tree/pendrake/doc/nul-device"
  touch -d '2001-02-03 04:05:06 UTC' "$work/tree/pendrake/doc" "$work/tree/pendrake/doc"/*
  (cd "$work/tree" && tar -cjf "$work/src/my tools.bz2" --format=v7 pendrake/doc &&
    tar -cjf "$work/src/long.bz2" --format=gnu "$long")
  SOURCE_DATE_EPOCH=315532800 "$kit" --install-dir-length=11 '--install-dir=C:\My Tools' \
    "$work/src" "$work/out" >/dev/null \
    2>"$work/stderr" || fail "the kit refused: $(cat "$work/stderr")"
  expected=$(printf 'pendrake-r4/%s\n' CONTENTS.LST LICENSE PENDRAKE.PDF README.TXT base.bz2 \
    bzip2.exe cygwinb19.dll extra.bz2 install.exe long.bz2 'my tools.bz2' remove.exe tar.exe)
  listed=$(unzip -Z1 "$work/out/pendrake-r4.zip" | sort)
  [ "$listed" = "$expected" ] || fail "the zip holds: $listed"
  (cd "$work/out" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not check out"
  grep -qF ' pendrake-r4/my tools.bz2' "$work/out/SHA256SUMS" || fail "SHA256SUMS: $(cat "$work/out/SHA256SUMS")"
  cmp -s "$work/src/TAR.EXE" "$work/out/pendrake-r4/tar.exe" || fail "TAR.EXE did not ship as tar.exe"
  # The list names each archive by its size and SHA-256 digest and each of
  # its members by kind, size, time (UTC) and path, in CR LF lines.
  list="$work/out/pendrake-r4/CONTENTS.LST"
  digest=$(sha256sum <"$work/src/my tools.bz2")
  size=$(stat -c %s "$work/src/my tools.bz2")
  section=$(tr -d '\r' <"$list" | sed -n '/ my tools\.bz2$/,/^archive /p' | grep -v '^archive ' | sort)
  grep -qxF "archive $size ${digest%% *} my tools.bz2"$'\r' "$list" ||
    fail "the list does not name my tools.bz2 by its size and digest: $(cat "$list")"
  [ "$section" = "$(printf '%s\n' 'd - 2001-02-03 04:05:06 pendrake/doc/' \
    'f 2 2001-02-03 04:05:06 pendrake/doc/com10' 'f 2 2001-02-03 04:05:06 pendrake/doc/console.txt' \
    'f 2 2001-02-03 04:05:06 pendrake/doc/nul-device')" ] ||
    fail "the list's members of my tools.bz2: $section"
  [ "$(grep -c '^archive ' "$list")" = 4 ] || fail "the list does not name the four archives once each"
  [ "$(tr -d '\r' <"$list" | wc -l)" = "$(grep -c $'\r$' "$list")" ] || fail "a line of the list does not end in CR LF"
  [ "$(stat -c %Y "$work/out/pendrake-r4/README.TXT")" = 315532800 ] ||
    fail "README.TXT is not dated SOURCE_DATE_EPOCH"
  # The package definition, as the reader takes it.
  settings=$(pdf_settings "$work/out/pendrake-r4")
  expect_programs "$settings" '"C:\My Tools"'

  # The reader itself: a definition written by hand from the description
  # passes, and each fault put into it is named.
  mkdir "$work/package"
  : >"$work/package/SETUP.EXE"
  crlf '; a sample package' '[PDF]' 'Version=2.0' '' '[Package Definition]' 'Name=Sample' \
    'Publisher=Someone' 'Language=English' 'Programs=Typical, Uninstall' '' '[Typical]' \
    'Name=Typical' 'CommandLine=setup.exe /typical' 'CanRunWhen=UserLoggedOn' \
    'UserInputRequired=False' 'SupportedClients=Win NT (I386)' \
    'Win NT (I386) MinVersion1=4.00.1381.0' 'Win NT (I386) MaxVersion1=4.00.1381.9999' '' \
    '[Uninstall]' 'Name=Uninstall' 'CommandLine="SETUP.EXE" /remove' 'DependentProgram=Typical' \
    >"$work/sample.pdf"
  python3 "$checker" "$work/sample.pdf" "$work/package" >"$work/pdf-check" 2>&1 ||
    fail "check-pdf.py refused the sample: $(cat "$work/pdf-check")"
  # pdf_fault NAME PROBLEM EDIT: the sample with the perl substitution EDIT
  # made (over the whole file) is refused, with a line holding PROBLEM.
  pdf_fault() {
    local status=0
    perl -0pe "$3" "$work/sample.pdf" >"$work/bad.pdf"
    if cmp -s "$work/sample.pdf" "$work/bad.pdf"; then
      fail "pdf_fault $1: the edit changed nothing"
      return
    fi
    python3 "$checker" "$work/bad.pdf" "$work/package" >"$work/pdf-check" 2>&1 || status=$?
    expect_status "check-pdf.py, $1" 1 "$status"
    grep -qF "$2" "$work/pdf-check" || fail "check-pdf.py, $1: no [$2] in: $(cat "$work/pdf-check")"
  }
  # shellcheck disable=SC2016 # $1 in an edit is perl's, not the shell's
  {
  pdf_fault lf_only 'a line does not end in CR LF' 's/\r\n/\n/g'
  pdf_fault no_last_line_end 'the last line does not end in CR LF' 's/\r\n\z//'
  pdf_fault latin1 'is not printable ASCII' 's/Someone/Someon\xe9/'
  pdf_fault utf8 'is not printable ASCII' 's/Someone/Someon\xc3\xa9/'
  pdf_fault no_pdf 'no [PDF] section' 's/\[PDF\]\r\nVersion=2\.0\r\n//'
  pdf_fault pdf_version '[PDF] Version=two: not a version number' 's/Version=2\.0/Version=two/'
  pdf_fault no_package 'no [Package Definition] section' 's/\[Package Definition\]/[Package]/'
  pdf_fault no_publisher '[Package Definition] Publisher: missing or empty' 's/Publisher=Someone\r\n//'
  pdf_fault empty_language '[Package Definition] Language: missing or empty' 's/Language=English/Language=/'
  pdf_fault long_name '[Package Definition] Name: 51 characters, more than 50' 's/Name=Sample/"Name=" . "n" x 51/e'
  pdf_fault long_publisher '[Package Definition] Publisher: 33 characters, more than 32' 's/Someone/"p" x 33/e'
  pdf_fault long_version '[Package Definition] Version: 33 characters, more than 32' 's/(Language=)/"Version=" . "v" x 33 . "\r\n$1"/e'
  pdf_fault long_comment '[Typical] Comment: 128 characters, more than 127' 's/(Name=Typical\r\n)/$1 . "Comment=" . "c" x 128 . "\r\n"/e'
  pdf_fault long_command '[Typical] CommandLine: 128 characters, more than 127' 's/\/typical/"\/" . "t" x 117/e'
  pdf_fault unnamed_program 'Programs names Custom, which has no section' 's/Programs=Typical, Uninstall/Programs=Typical, Uninstall, Custom/'
  pdf_fault stray_section '[Uninstall]: a section that Programs does not name' 's/Programs=Typical, Uninstall/Programs=Typical/'
  pdf_fault named_twice 'Programs names typical twice' 's/Programs=Typical, Uninstall/Programs=Typical, Uninstall, typical/'
  pdf_fault can_run_when '[Typical] CanRunWhen=Always: not one of UserLoggedOn, NoUserLoggedOn, AnyUserStatus' 's/CanRunWhen=UserLoggedOn/CanRunWhen=Always/'
  pdf_fault boolean '[Typical] UserInputRequired=No: not one of True, False' 's/UserInputRequired=False/UserInputRequired=No/'
  pdf_fault lower_case_boolean '[Typical] UserInputRequired=false: not one of True, False' 's/UserInputRequired=False/UserInputRequired=false/'
  pdf_fault input_with_nobody '[Typical] UserInputRequired=True: with CanRunWhen=NoUserLoggedOn it is taken as False' 's/UserLoggedOn\r\nUserInputRequired=False/NoUserLoggedOn\r\nUserInputRequired=True/'
  pdf_fault no_rights_with_nobody '[Typical] AdminRightsRequired=False: with CanRunWhen=AnyUserStatus it is taken as True' 's/CanRunWhen=UserLoggedOn/CanRunWhen=AnyUserStatus\r\nAdminRightsRequired=False/'
  pdf_fault every_user_with_nobody '[Typical] Assignment=EveryUser: with CanRunWhen=NoUserLoggedOn it is taken as FirstUser' 's/CanRunWhen=UserLoggedOn/CanRunWhen=NoUserLoggedOn\r\nAssignment=EveryUser/'
  pdf_fault install_account '[Typical] UseInstallAccount=True: with CanRunWhen=UserLoggedOn it is taken as False' 's/(CanRunWhen=UserLoggedOn\r\n)/$1UseInstallAccount=True\r\n/'
  pdf_fault run '[Typical] Run=Normal: not one of Minimized, Maximized, Hidden' 's/(Name=Typical\r\n)/$1Run=Normal\r\n/'
  pdf_fault after_running '[Typical] AfterRunning=Reboot: not one of SMSRestart, ProgramRestart, SMSLogoff' 's/(Name=Typical\r\n)/$1AfterRunning=Reboot\r\n/'
  pdf_fault assignment '[Uninstall] Assignment=AllUsers: not one of FirstUser, EveryUser' 's/(Name=Uninstall\r\n)/$1Assignment=AllUsers\r\n/'
  pdf_fault drive_letter '[Uninstall] DriveLetterConnection=Yes: not one of True, False' 's/(Name=Uninstall\r\n)/$1DriveLetterConnection=Yes\r\n/'
  pdf_fault disk_space '[Typical] EstimatedDiskSpace=38: not Unknown nor a whole number and its unit' 's/(Name=Typical\r\n)/$1EstimatedDiskSpace=38\r\n/'
  pdf_fault run_time '[Typical] EstimatedRunTime=0: not Unknown nor a whole number of minutes above zero' 's/(Name=Typical\r\n)/$1EstimatedRunTime=0\r\n/'
  pdf_fault misspelt '[Typical] CommandLne: no such entry' 's/CommandLine=setup/CommandLne=setup/'
  pdf_fault no_command '[Typical] CommandLine: missing or empty' 's/CommandLine=setup\.exe \/typical\r\n//'
  pdf_fault key_twice 'line 13: [Typical] Name given again' 's/(Name=Typical\r\n)/$1Name=Other\r\n/'
  pdf_fault section_twice 'section [Typical] again (first on line 11)' 's/\z/[Typical]\r\nName=Again\r\n/'
  pdf_fault same_name '[Uninstall] Name=Typical: the name of [Typical] too' 's/Name=Uninstall/Name=Typical/'
  pdf_fault dependent '[Uninstall] DependentProgram=Custom: no other program of that name' 's/DependentProgram=Typical/DependentProgram=Custom/'
  pdf_fault unpaired_range 'range 1: a MinVersion without its MaxVersion, or the reverse' 's/Win NT \(I386\) MaxVersion1=[^\r]*\r\n//'
  pdf_fault unlisted_platform '[Typical] Win 9x MinVersion1: Win 9x is not in SupportedClients' 's/Win NT \(I386\) M(in|ax)/Win 9x M$1/g'
  pdf_fault missing_program '[Typical] CommandLine: install.exe is not in' 's/setup\.exe \/typical/install.exe \/typical/'
  pdf_fault absolute_program 'CommandLine: C:\SETUP.EXE is not relative to the package'"'"'s folder' 's/setup\.exe \/typical/C:\\SETUP.EXE \/typical/'
  pdf_fault outside_section 'line 1: Name outside any section' 's/\A/Name=Early\r\n/'
  pdf_fault stray_text 'line 4: neither a section, a key=value nor a comment: just text' 's/(Version=2\.0\r\n)/$1just text\r\n/'
  }
  ;;

reproducible)
  # Two runs, the second later and from a copy elsewhere, make the same
  # bytes; the outputs hold what ships and check out against SHA256SUMS.
  "$kit" "$good" "$work/one" >/dev/null || fail "the kit refused a good source"
  cp -a "$good" "$work/elsewhere"
  sleep 1
  "$kit" "$work/elsewhere" "$work/two" >/dev/null || fail "the kit refused the copy"
  for file in pendrake-r4.zip pendrake-r4.iso SHA256SUMS; do
    cmp -s "$work/one/$file" "$work/two/$file" || fail "$file differs between two runs"
  done
  (cd "$work/one" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not check out"
  expected=$(printf 'pendrake-r4/%s\n' CONTENTS.LST PENDRAKE.PDF base.bz2 bzip2.exe cygwinb19.dll \
    extra.bz2 install.exe remove.exe tar.exe)
  listed=$(unzip -Z1 "$work/one/pendrake-r4.zip" | sort)
  [ "$listed" = "$expected" ] || fail "the zip holds: $listed"
  # The image's Joliet names are the files' own; its ISO 9660 names 8.3,
  # the kit's own files' whole.
  joliet=$(xorriso -no_rc -indev "$work/one/pendrake-r4.iso" -find / -type f 2>/dev/null |
    tr -d "'" | sort)
  [ "$joliet" = "$(printf '/%s\n' CONTENTS.LST PENDRAKE.PDF base.bz2 bzip2.exe cygwinb19.dll extra.bz2 \
    install.exe remove.exe tar.exe)" ] ||
    fail "the CD image holds: $joliet"
  plain=$(xorriso -no_rc -read_fs ecma119 -indev "$work/one/pendrake-r4.iso" -find / -type f \
    2>/dev/null | tr -d "'")
  for file in CONTENTS.LST PENDRAKE.PDF; do
    grep -qxF "/$file" <<<"$plain" || fail "the CD's ISO 9660 names do not hold $file: $plain"
  done
  # The package definition: the same bytes from both runs, checked out by
  # SHA256SUMS, and as the reader takes it, the default install directory.
  cmp -s "$work/one/pendrake-r4/PENDRAKE.PDF" "$work/two/pendrake-r4/PENDRAKE.PDF" ||
    fail "PENDRAKE.PDF differs between two runs"
  grep -qF ' pendrake-r4/PENDRAKE.PDF' "$work/one/SHA256SUMS" || fail "SHA256SUMS: $(cat "$work/one/SHA256SUMS")"
  settings=$(pdf_settings "$work/one/pendrake-r4")
  expect_programs "$settings" 'C:\TOOLS'
  cmp -s "$PENDRAKE_INSTALL_EXE" "$work/one/pendrake-r4/install.exe" ||
    fail "the distribution's install.exe is not the one given"
  ;;

try)
  # The kit's own image, with the program that ships (the kit builds it),
  # and the stand-ins a shipper makes with one command, tried as a user
  # would: under Windows NT 4.0 from the image, under Windows 95 from the
  # distribution directory into a path with a space, and from the image
  # into a path with an &. The stand-in tar.exe runs GNU tar through a
  # script the CD does not hold, which try-release.sh names.
  unset PENDRAKE_INSTALL_EXE PENDRAKE_REMOVE_EXE PENDRAKE_TAR_SCRIPT
  "$repo/scripts/make-dist.sh" "$work/shipped" ""
  bash "$repo/scripts/make-standins.sh" "$work/shipped" >/dev/null ||
    { fail "make-standins.sh failed"; finish; }
  "$kit" "$work/shipped" "$work/kit" >/dev/null 2>"$work/stderr" ||
    { fail "the kit refused the sample: $(cat "$work/stderr")"; finish; }
  # The kit says, for each stand-in, that the release is not for shipping.
  for file in tar.exe bzip2.exe cygwinb19.dll; do
    grep -qxF "make-release.sh: warning: $file is a stand-in from make-standins.sh; this release is for trying, not for shipping" "$work/stderr" ||
      fail "no warning that $file is a stand-in in: $(cat "$work/stderr")"
  done
  # section TITLE: the lines of the try's output under "=== TITLE".
  # (The title through the environment: awk -v would take its \b for an escape.)
  section() { TITLE="=== $1" awk '/^=== / { on = ($0 == ENVIRON["TITLE"]); next } on' "$work/try"; }
  for row in 'nt40|pendrake-r4.iso|C:\TOOLS' '95|pendrake-r4|C:\My Tools' 'nt40|pendrake-r4.iso|C:\A&B'; do
    IFS='|' read -r windows release dir <<<"$row"
    status=0
    bash "$repo/scripts/try-release.sh" --windows "$windows" "$work/kit/$release" "$dir" \
      >"$work/try" 2>&1 || status=$?
    expect_status "$windows, $release" 0 "$status"
    typed="\"$dir\""
    runtime="//C/${dir:3}"
    runtime=${runtime//\\//}
    case $dir in *' '*) runtime="\"$runtime\"" ;; esac
    {
      head_lines "$dir" base.bz2 extra.bz2
      archive_lines "$runtime" base.bz2 "Completed OK"
      archive_lines "$runtime" extra.bz2 "Completed OK"
      crlf "Copying install files to $dir" "Install Complete"
    } | tr -d '\r' >"$work/expected"
    section "D:\\> install $typed" >"$work/actual"
    expect_same "$windows, $release: the transcript" "$work/expected" "$work/actual"
    mount_table_query "$dir" | tr -d '\r' >"$work/expected"
    section "the runtime's mount table (HKEY_CURRENT_USER)" >"$work/actual"
    expect_same "$windows, $release: the mount table" "$work/expected" "$work/actual"
    line="path=$dir\\pendrake\\bin;%path%"
    case $dir in *'&'*) line="set \"$line\"" ;; esac
    [ "$(section "$dir\\setenv.bat")" = "$line" ] ||
      fail "$windows, $release: setenv.bat: $(section "$dir\\setenv.bat")"
    # D: reported as a CD-ROM before the run, and its archives were left
    # unmarked.
    grep -qxF "try-release.sh: D: is $work/kit/$release, a read-only bind mount, as a cdrom drive; Windows reports it as a CD-ROM" "$work/try" ||
      fail "$windows, $release: no line that D: reports as a CD-ROM in: $(head -n 5 "$work/try")"
    listed=$(section 'D:\ afterwards' | sort)
    [ "$listed" = "$(printf '%s\n' CONTENTS.LST PENDRAKE.PDF base.bz2 bzip2.exe cygwinb19.dll extra.bz2 \
      install.exe remove.exe tar.exe 'the distribution was left unmarked' | sort)" ] ||
      fail "$windows, $release: D: afterwards: $listed"
    # The kit's list, as the CD carries it.
    grep -qE '^=== D:\\CONTENTS\.LST: [0-9]+ members in these archives$' "$work/try" ||
      fail "$windows, $release: the try does not show the list"
    [ "$(grep -c '^archive [0-9]* [0-9a-f]\{64\} \(base\|extra\)\.bz2$' "$work/try")" = 2 ] ||
      fail "$windows, $release: the list's archives are not shown"
    for file in install.exe tar.exe bzip2.exe cygwinb19.dll hello lines; do
      section "$dir\\pendrake\\bin" | grep -q " $file\$" ||
        fail "$windows, $release: $file not in the bin listing: $(section "$dir\\pendrake\\bin")"
    done
    [ "$(tail -n 1 "$work/try")" = "=== install ended with status 0" ] ||
      fail "$windows, $release: the try ended: $(tail -n 1 "$work/try")"
  done
  # The read-only drive kept the kit whole.
  (cd "$work/kit" && sha256sum --quiet -c SHA256SUMS) || fail "the try changed the kit"
  ;;

*)
  fail "no such case: $case_name"
  ;;
esac
finish
