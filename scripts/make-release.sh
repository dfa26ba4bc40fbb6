#!/usr/bin/env bash
# Makes a pendrake release from the shipper's files: checks them, then makes
# in OUT_DIR the distribution directory, a zip of it, a CD image (ISO 9660
# with Joliet, as Windows 95 and NT 4.0 read it) and SHA256SUMS.
#
#   make-release.sh SOURCE_DIR OUT_DIR
#
# SOURCE_DIR holds the bzip2-compressed tar archives (*.bz2), tar.exe,
# bzip2.exe and cygwinb19.dll. install.exe is $PENDRAKE_INSTALL_EXE when
# set, else build/release/install.exe, brought up to date with the "release"
# workflow preset first. Every file gets the time SOURCE_DATE_EPOCH
# (by default the newest time among the shipper's files), so two runs over
# the same files make the same bytes. A refusal names the file and the
# reason, exits 1 and leaves OUT_DIR as it was.
set -euo pipefail

me=make-release.sh
usage() {
  echo "usage: $me SOURCE_DIR OUT_DIR" >&2
  exit 2
}
[ $# -eq 2 ] || usage
source_dir=$1
out_dir=$2
repo=$(cd "$(dirname "$0")/.." && pwd)
name=pendrake-r4
problems=0
refuse() {
  echo "$me: $1: $2" >&2
  problems=$((problems + 1))
}

[ -d "$source_dir" ] || { echo "$me: $source_dir: no such directory" >&2; exit 1; }
source_dir=$(cd "$source_dir" && pwd)
if [ -e "$out_dir" ] && [ -n "$(ls -A "$out_dir" 2>/dev/null)" ]; then
  echo "$me: $out_dir: not empty; give a new or empty directory" >&2
  exit 1
fi
for tool in bzip2 tar zip xorriso sha256sum; do
  command -v "$tool" >/dev/null || { echo "$me: $tool is needed (apt-get install $tool)" >&2; exit 1; }
done

# A name a Windows 95 CD carries and install.exe can pass on: printable
# ASCII (any other byte depends on the code page of the machine it lands
# on), none of \ / : * ? " < > |, at most 64 characters (Joliet), no end in
# a dot or a space, and no DOS device name.
check_name() {
  local file=$1
  local stem=${file%%.*}
  if [[ ! $file =~ ^[\ -~]+$ ]]; then
    refuse "$file" "the name holds a byte outside printable ASCII"
  elif [[ $file == *[\\/:*?\"\<\>\|]* ]]; then
    refuse "$file" "the name holds a character Windows does not allow in names"
  elif [ ${#file} -gt 64 ]; then
    refuse "$file" "the name is longer than the 64 characters a Joliet CD carries"
  elif [[ $file == *. || $file == *' ' ]]; then
    refuse "$file" "the name ends in a dot or a space, which Windows drops"
  elif [[ ${stem^^} =~ ^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$ ]]; then
    refuse "$file" "the name is a DOS device name"
  fi
}

# What each archive holds: whole bzip2 data, a tar listing, every member
# under pendrake/ with a relative name and no "..".
check_archive() {
  local archive=$1 file=${1##*/} listing member
  if ! bzip2 -t "$archive" 2>/dev/null; then
    refuse "$file" "bzip2 -t finds damaged data"
    return
  fi
  if ! listing=$(tar -tjf "$archive" 2>/dev/null); then
    refuse "$file" "tar cannot list it"
    return
  fi
  [ -n "$listing" ] || { refuse "$file" "it holds nothing"; return; }
  while IFS= read -r member; do
    case $member in
    /*) refuse "$file" "member $member has an absolute name" ;;
    ..|../*|*/..|*/../*) refuse "$file" "member $member climbs out with .." ;;
    pendrake|pendrake/*) ;;
    *) refuse "$file" "member $member lies outside pendrake/" ;;
    esac
  done <<<"$listing"
}

for file in tar.exe bzip2.exe cygwinb19.dll; do
  [ -f "$source_dir/$file" ] || refuse "$file" "missing from $source_dir"
done
archives=()
for path in "$source_dir"/*; do
  [ -e "$path" ] || continue
  file=${path##*/}
  case ${file,,} in
  tar.exe | bzip2.exe | cygwinb19.dll) ;;
  install.exe) refuse "$file" "the kit puts its own install.exe in; remove this one" ;;
  *.bz2) archives+=("$file") ;;
  *) refuse "$file" "not an archive (*.bz2) nor an install file" ;;
  esac
  [ -f "$path" ] || refuse "$file" "not a regular file"
  check_name "$file"
done
[ ${#archives[@]} -gt 0 ] || refuse "$source_dir" "holds no archives (*.bz2)"
# install.exe lists at most 11 archives a run and says "Install Complete"
# after them: a 12th would be installed only by a second run.
[ ${#archives[@]} -le 11 ] ||
  refuse "$source_dir" "${#archives[@]} archives; install.exe installs 11 a run, so ship at most 11"
for file in "${archives[@]}"; do
  [ -f "$source_dir/$file" ] && check_archive "$source_dir/$file"
  [ ${#file} -le 54 ] ||
    refuse "$file" "the name is too long to take \".installed\" within 64 characters"
done
if [ "$problems" -gt 0 ]; then
  echo "$me: refused, $problems problem(s); $out_dir is unchanged" >&2
  exit 1
fi

install_exe=${PENDRAKE_INSTALL_EXE:-}
if [ -z "$install_exe" ]; then
  install_exe=$repo/build/release/install.exe
  (cd "$repo" && cmake --workflow --preset release >/dev/null) ||
    { echo "$me: the release build of install.exe failed" >&2; exit 1; }
fi
[ -f "$install_exe" ] || { echo "$me: $install_exe: no such file" >&2; exit 1; }

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(find "$source_dir" -maxdepth 1 -type f -printf '%T@\n' | sort -n | tail -n 1)
  SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH%.*}
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C

# Everything is made in a new directory beside OUT_DIR and takes its name
# only when whole.
mkdir -p "$(dirname "$out_dir")"
stage=$(mktemp -d "$(dirname "$out_dir")/.make-release.XXXXXX")
trap 'rm -rf "$stage"' EXIT
dist="$stage/$name"
mkdir "$dist"
cp "$install_exe" "$dist/install.exe"
for file in tar.exe bzip2.exe cygwinb19.dll "${archives[@]}"; do cp "$source_dir/$file" "$dist/"; done
chmod 0644 "$dist"/*
chmod 0755 "$dist"/*.exe "$dist"
touch -h -d "@$SOURCE_DATE_EPOCH" "$dist"/* "$dist"

(cd "$stage" && find "$name" -type f | sort | zip -q -X -D "$name.zip" -@)
xorriso -no_rc -as mkisofs -quiet -iso-level 1 -J -V PENDRAKE_R4 \
  --modification-date="$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y%m%d%H%M%S00)" \
  -o "$stage/$name.iso" "$dist" 2>/dev/null ||
  { echo "$me: xorriso could not make the CD image" >&2; exit 1; }
touch -d "@$SOURCE_DATE_EPOCH" "$stage/$name.zip" "$stage/$name.iso"
(cd "$stage" && find "$name" -type f | sort | xargs sha256sum && sha256sum "$name.zip" "$name.iso") \
  >"$stage/SHA256SUMS"
touch -d "@$SOURCE_DATE_EPOCH" "$stage/SHA256SUMS"

mkdir -p "$out_dir"
mv "$stage/$name" "$stage/$name.zip" "$stage/$name.iso" "$stage/SHA256SUMS" "$out_dir/"
echo "$out_dir: $name/, $name.zip, $name.iso, SHA256SUMS"
