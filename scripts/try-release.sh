#!/usr/bin/env bash
# Tries a release as a user would: puts the CD image (or the distribution
# directory) on a read-only drive D: of type cdrom in a fresh 32-bit Wine
# prefix that reports Windows NT 4.0 or Windows 95, waits until Windows
# reports D: as a CD-ROM, runs "install INSTALL_DIR" from D:\ through
# cmd.exe, and shows the transcript, the runtime's mount table, setenv.bat,
# the tools bin directory and the distribution afterwards.
#
#   try-release.sh [--windows nt40|95] IMAGE.iso|DIST_DIR [INSTALL_DIR]
#
# INSTALL_DIR is a Windows path, C:\TOOLS unless given; it is typed in
# double quotes, so that any name install takes (C:\A&B too) can be tried.
# The status is the installer's (0 or 1); 2 is a wrong command line, 3 a try
# that could not be set up (no Wine, an image that cannot be read, a drive
# that cannot be made read-only, or that never reports as a CD-ROM). The
# environment reaches the installer and its tar.exe as it is. Needs wine
# (32-bit), i686-w64-mingw32-g++ for the drive probe, xorriso for an image,
# and root for the read-only bind mount; the prefix and the mount are gone
# afterwards.
#
# What installs is what the distribution's tar.exe does: a stand-in that
# runs the system's GNU tar shows nothing of what the runtime's tar would
# refuse or make otherwise. The kit's own checks are the guard for that.
set -uo pipefail

me=try-release.sh
usage() {
  echo "usage: $me [--windows nt40|95] IMAGE.iso|DIST_DIR [INSTALL_DIR]" >&2
  exit 2
}
cant() {
  echo "$me: $*" >&2
  exit 3
}
windows=nt40
while [ $# -gt 0 ]; do
  case $1 in
  --windows) [ $# -ge 2 ] || usage; windows=$2; shift ;;
  --windows=*) windows=${1#--windows=} ;;
  --) shift; break ;;
  -*) usage ;;
  *) break ;;
  esac
  shift
done
if [ $# -lt 1 ] || [ $# -gt 2 ]; then usage; fi
release=$1
install_dir=${2:-'C:\TOOLS'}
case $windows in
nt40 | nt4) version=nt40 version_name="Windows NT 4.0" ;;
95 | win95) version=win95 version_name="Windows 95" ;;
*) echo "$me: --windows $windows: give nt40 or 95" >&2; exit 2 ;;
esac
# Typed at the prompt between double quotes, the install directory is one
# word, and cmd.exe takes & | < > ^ and blanks in it as they are. A double
# quote cannot be in a Windows name; a % is doubled in the batch file, where
# cmd.exe would take it for a variable's.
case $install_dir in
*\"*) echo "$me: $install_dir: a Windows path holds no \"" >&2; exit 2 ;;
'') usage ;;
esac
typed_dir="\"$install_dir\""
batch_dir="\"${install_dir//%/%%}\""

repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/pendrake-try.XXXXXX") || cant "no temporary directory"
cd_dir="$work/cd"
export WINEPREFIX="$work/prefix" WINEARCH=win32
mounted=no
prefix_made=no
# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
  if [ "$prefix_made" = yes ]; then bash "$repo/tests/wine/prefix.sh" cleanup >/dev/null 2>&1; fi
  if [ "$mounted" = yes ]; then umount "$cd_dir" 2>/dev/null || umount -l "$cd_dir"; fi
  [ -d "$cd_dir" ] && chmod -R u+w "$cd_dir" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=tests/wine/wine-env.sh
source "$repo/tests/wine/wine-env.sh"
command -v "$wine_program" >/dev/null || cant "wine is needed (32-bit: apt-get install wine32)"

# What the CD holds, in a directory of its own.
if [ -f "$release" ]; then
  command -v xorriso >/dev/null || cant "xorriso is needed to read $release (apt-get install xorriso)"
  xorriso -no_rc -osirrox on -indev "$release" -extract / "$cd_dir" >/dev/null 2>&1 ||
    cant "$release: not a CD image xorriso can read"
elif [ -d "$release" ]; then
  cp -a "$release/." "$cd_dir" || cant "$release: cannot be copied"
else
  cant "$release: no such image or directory"
fi
[ -n "$(find "$cd_dir" -maxdepth 1 -iname install.exe)" ] ||
  cant "$release: holds no install.exe; give the kit's pendrake-r4.iso or pendrake-r4/"

# Read-only for every program, as a CD is.
if [ "$(id -u)" = 0 ]; then
  mount --bind "$cd_dir" "$cd_dir" || cant "could not bind-mount $cd_dir"
  mounted=yes
  mount -o remount,bind,ro "$cd_dir" "$cd_dir" || cant "could not make $cd_dir read-only"
  how="a read-only bind mount"
else
  chmod -R a-w "$cd_dir"
  how="its files and folders without write permission"
fi

echo "$me: a fresh 32-bit Wine prefix reporting $version_name..."
prefix_made=yes
PENDRAKE_WINE_VERSION=$version bash "$repo/tests/wine/prefix.sh" setup >"$work/prefix.log" 2>&1 ||
  cant "the Wine prefix could not be made: $(cat "$work/prefix.log")"
# The probe that asks Windows for D:'s type.
command -v i686-w64-mingw32-g++ >/dev/null ||
  cant "i686-w64-mingw32-g++ is needed for the drive probe (apt-get install g++-mingw-w64-i686-win32)"
i686-w64-mingw32-g++ -O2 -s -static -o "$work/drive_type.exe" "$repo/tests/wine/drive_type.cc" \
  >"$work/probe.log" 2>&1 || cant "the drive probe could not be built: $(cat "$work/probe.log")"
# shellcheck source=tests/wine/drive-type.sh
source "$repo/tests/wine/drive-type.sh"
ln -sfn "$cd_dir" "$WINEPREFIX/dosdevices/d:"
"$wine" reg add 'HKLM\Software\Wine\Drives' /v d: /d cdrom /f </dev/null >/dev/null 2>&1 ||
  cant "drive D: could not be made a cdrom drive"
# Until Wine reports D: as a CD-ROM (5) the installer would see a fixed
# disk, and mark the archives of a writable one.
said=$(wait_drive_type "$work/drive_type.exe" "D:\\" 5 120) || cant "$said"
echo "$me: D: is $release, $how, as a cdrom drive; Windows reports it as a CD-ROM"

# The tests' tar.exe, which make-standins.sh makes, runs this script on the
# Linux side (drive Z: is /); the real tar.exe does not look at it.
export PENDRAKE_TAR_SCRIPT=${PENDRAKE_TAR_SCRIPT:-"Z:${repo//\//\\}\\tests\\wine\\tar-unix.sh"}

# What the user types, at cmd.exe's prompt: the drive, its root, install.
{
  printf '@echo off\r\n'
  printf 'd:\r\n'
  printf 'cd \\\r\n'
  printf 'install %s\r\n' "$batch_dir"
  printf 'exit %%ERRORLEVEL%%\r\n'
} >"$WINEPREFIX/drive_c/try-release.bat"

# wine_text ARG...: a Windows command's output, line ends made Unix ones.
wine_text() { "$wine" "$@" </dev/null 2>&1 | tr -d '\r'; }
# wine_batch LINE: LINE run by cmd.exe from a batch file, where a path
# between double quotes is taken as it is; its output as wine_text's.
wine_batch() {
  printf '@%s\r\n' "$1" >"$WINEPREFIX/drive_c/try-show.bat"
  wine_text cmd /c 'C:\try-show.bat'
}

printf '=== D:\\> install %s\n' "$typed_dir"
status=0
"$wine" cmd /c 'C:\try-release.bat' </dev/null >"$work/transcript" 2>&1 || status=$?
tr -d '\r' <"$work/transcript"
echo "=== the runtime's mount table (HKEY_CURRENT_USER)"
wine_text reg query 'HKCU\Software\Cygnus Solutions\CYGWIN.DLL setup' /s
printf '=== %s\\setenv.bat\n' "$install_dir"
wine_batch "type \"${install_dir//%/%%}\\setenv.bat\""
printf '=== %s\\pendrake\\bin\n' "$install_dir"
wine_batch "dir \"${install_dir//%/%%}\\pendrake\\bin\""
# The release kit's list of what each archive holds, as the CD carries it.
list=$(find "$cd_dir" -maxdepth 1 -iname contents.lst | head -n 1)
if [ -n "$list" ]; then
  echo "=== D:\\CONTENTS.LST: $(grep -c '^[fd] ' "$list") members in these archives"
  tr -d '\r' <"$list" | grep '^archive '
else
  echo "=== no CONTENTS.LST: a distribution put together by hand"
fi
# A CD-ROM's archives are never marked: every machine installs from it.
echo "=== D:\\ afterwards"
wine_batch "dir /b D:\\"
marked=$(find "$cd_dir" -maxdepth 1 -iname '*.installed' -printf '%f\n' | sort)
if [ -z "$marked" ]; then
  echo "the distribution was left unmarked"
else
  echo "marked as installed: $(echo "$marked" | tr '\n' ' ')"
fi
echo "=== install ended with status $status"
exit "$status"
