#!/usr/bin/env bash
# Tries a release as a user would: puts the CD image (or the distribution
# directory) on a read-only drive D: of type cdrom in a fresh 32-bit Wine
# prefix that reports Windows NT 4.0 or Windows 95, runs "install
# INSTALL_DIR" from D:\ through cmd.exe, and shows the transcript, the
# runtime's mount table, setenv.bat and the tools bin directory.
#
#   try-release.sh [--windows nt40|95] IMAGE.iso|DIST_DIR [INSTALL_DIR]
#
# INSTALL_DIR is a Windows path, C:\TOOLS unless given. The status is the
# installer's (0 or 1); 2 is a wrong command line, 3 a try that could not be
# set up (no Wine, an image that cannot be read, a drive that cannot be
# made read-only). The environment reaches the installer and its tar.exe
# as it is. Needs wine (32-bit), xorriso for an image, and root for the
# read-only bind mount; the prefix and the mount are gone afterwards.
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
# Typed at the prompt, the install directory is one word; cmd.exe keeps
# what lies between quotes together.
case $install_dir in
*[\"%\&\|\<\>^]*) echo "$me: $install_dir: give an install directory without \" % & | < > ^" >&2; exit 2 ;;
*' '*) typed_dir="\"$install_dir\"" ;;
*) typed_dir=$install_dir ;;
esac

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
command -v "$wine" >/dev/null || cant "wine is needed (32-bit: apt-get install wine32)"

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
ln -sfn "$cd_dir" "$WINEPREFIX/dosdevices/d:"
"$wine" reg add 'HKLM\Software\Wine\Drives' /v d: /d cdrom /f </dev/null >/dev/null 2>&1 ||
  cant "drive D: could not be made a cdrom drive"
echo "$me: D: is $release, $how, as a cdrom drive"

# What the user types, at cmd.exe's prompt: the drive, its root, install.
{
  printf '@echo off\r\n'
  printf 'd:\r\n'
  printf 'cd \\\r\n'
  printf 'install %s\r\n' "$typed_dir"
  printf 'exit %%ERRORLEVEL%%\r\n'
} >"$WINEPREFIX/drive_c/try-release.bat"

# wine_text ARG...: a Windows command's output, line ends made Unix ones.
wine_text() { "$wine" "$@" </dev/null 2>&1 | tr -d '\r'; }

printf '=== D:\\> install %s\n' "$typed_dir"
status=0
"$wine" cmd /c 'C:\try-release.bat' </dev/null >"$work/transcript" 2>&1 || status=$?
tr -d '\r' <"$work/transcript"
echo "=== the runtime's mount table (HKEY_CURRENT_USER)"
wine_text reg query 'HKCU\Software\Cygnus Solutions\CYGWIN.DLL setup' /s
printf '=== %s\\setenv.bat\n' "$install_dir"
wine_text cmd /c type "$install_dir\\setenv.bat"
printf '=== %s\\pendrake\\bin\n' "$install_dir"
wine_text cmd /c dir "$install_dir\\pendrake\\bin"
echo "=== install ended with status $status"
exit "$status"
