#!/usr/bin/env bash
# Makes a pendrake release from the shipper's files: checks them, then makes
# in OUT_DIR the distribution directory, a zip of it, a CD image (ISO 9660
# with Joliet, as Windows 95 and NT 4.0 read it) and SHA256SUMS.
#
#   make-release.sh [--cd-size=MB] [--install-dir-length=N] [--install-dir=DIR]
#                   SOURCE_DIR OUT_DIR
#
# The distribution directory also holds CONTENTS.LST, which lists what each
# archive holds (below, "The list"); the kit checks it against the archives
# it ships. And PENDRAKE.PDF, the package definition a deployment tool
# imports to make a package of the directory and its two programs, install
# and remove, each run as the logged-on user with DIR (C:\TOOLS unless
# --install-dir says otherwise) as its one argument (below, "The package
# definition").
#
# SOURCE_DIR holds the bzip2-compressed tar archives (*.bz2), tar.exe,
# bzip2.exe and cygwinb19.dll (their names in any case, as Windows takes
# them), and may hold plain text files beside them (*.txt, README, LICENSE,
# LICENCE, COPYING). install.exe is $PENDRAKE_INSTALL_EXE when set, else
# build/release/install.exe, and remove.exe beside it $PENDRAKE_REMOVE_EXE
# when set, else build/release/remove.exe, brought up to date with the
# "release" workflow preset first. Every file gets the time SOURCE_DATE_EPOCH (by default the
# newest time among the shipper's files), so two runs over the same files
# make the same bytes. The CD image must fit MB megabytes of 1,048,576 bytes
# each: 650 (a 74-minute CD) unless --cd-size says otherwise. Every member
# must install into any install directory of up to N characters: 64 unless
# --install-dir-length says otherwise; DIR must be one of them. A refusal is
# one line per problem naming the file and the reason, then status 1, and
# OUT_DIR is left as it was.
set -euo pipefail

me=make-release.sh
usage() {
  echo "usage: $me [--cd-size=MB] [--install-dir-length=N] [--install-dir=DIR] SOURCE_DIR OUT_DIR" >&2
  exit 2
}
cd_mb=650
dir_length=64
install_dir='C:\TOOLS'
while [ $# -gt 0 ]; do
  case $1 in
  --cd-size=*) cd_mb=${1#--cd-size=} ;;
  --install-dir-length=*) dir_length=${1#--install-dir-length=} ;;
  --install-dir=*) install_dir=${1#--install-dir=} ;;
  --) shift; break ;;
  -*) usage ;;
  *) break ;;
  esac
  shift
done
[ $# -eq 2 ] || usage
if [[ ! $cd_mb =~ ^[1-9][0-9]{0,5}$ ]]; then
  echo "$me: --cd-size=$cd_mb: give the medium's size in whole megabytes, such as 650" >&2
  exit 2
fi
# The shortest install directory is a drive's root folder, "C:\X" (4).
if [[ ! $dir_length =~ ^[1-9][0-9]{0,2}$ ]] || [ "$dir_length" -lt 4 ] || [ "$dir_length" -gt 200 ]; then
  echo "$me: --install-dir-length=$dir_length: give the longest install directory the release promises, in characters from 4 to 200, such as 8 for C:\TOOLS" >&2
  exit 2
fi
# The install directory the package definition's command lines name: a
# drive letter and a path, each part a name Windows takes, without % & ^,
# which a command interpreter may take for its own. It must be one of the
# directories the release promises, and a command line naming it must fit
# the 127 characters a package definition gives one. install_command
# PROGRAM is that command line, the directory in double quotes when it
# holds a blank (the one separator its arguments can hold here).
install_command() {
  if [[ $install_dir == *' '* ]]; then
    echo "$1 \"$install_dir\""
  else
    echo "$1 $install_dir"
  fi
}
install_dir_problem() {
  local dir=$install_dir part parts
  if [[ ! $dir =~ ^[\ -~]+$ ]]; then
    echo "it holds a byte outside printable ASCII"
    return
  elif [[ ! $dir =~ ^[A-Za-z]:(\\[^\\]+)+$ ]]; then
    echo "give the install directory as a drive letter and a path, such as C:\TOOLS"
    return
  fi
  mapfile -t parts <<<"${dir//\\/$'\n'}"
  for part in "${parts[@]:1}"; do
    if [[ $part == *[/:*?\"\<\>\|%\&^]* ]]; then
      echo "$part holds a character Windows does not allow in names, or one of % & ^"
      return
    elif [[ $part == *. || $part == *' ' ]]; then
      echo "$part ends in a dot or a space, which Windows drops"
      return
    elif is_device "$part"; then
      echo "$part is a DOS device name"
      return
    fi
  done
  local command
  command=$(install_command install.exe)
  if [ ${#dir} -gt "$dir_length" ]; then
    echo "${#dir} characters, longer than the $dir_length of the longest install directory the release promises; promise it (--install-dir-length=${#dir}) or name a shorter one"
  elif [ ${#command} -gt "$longest_command" ]; then
    echo "the command line $command is ${#command} characters, more than the $longest_command a package definition holds; name a shorter one"
  fi
}
# A package definition's CommandLine holds at most 127 characters.
longest_command=127
cd_bytes=$((cd_mb * 1048576))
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
for tool in bzip2 tar zip xorriso sha256sum od perl; do
  command -v "$tool" >/dev/null || { echo "$me: $tool is needed (apt-get install $tool)" >&2; exit 1; }
done
export TZ=UTC LC_ALL=C

# Every time in the kit lies from 1980-01-01, the earliest a zip and a FAT
# disk hold (an earlier file ships as 1980 and then looks newer than the
# copy it made, so each later install refuses to copy it), to this run's
# own time (a file from the future looks newer than every later release,
# whose files then never replace it).
earliest=315532800
earliest_text='1980-01-01 00:00:00'
now=$(date +%s)
now_text=$(date -d "@$now" '+%Y-%m-%d %H:%M:%S')
time_fix="give it its real date (touch -d 'YYYY-MM-DD HH:MM' FILE)"

# is_device NAME: NAME is one Windows 95 and NT 4.0 open as a device
# wherever it stands, in a path too: the part before its first dot, blanks
# at its end dropped, is CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9,
# CLOCK$, CONIN$ or CONOUT$, in any case ("con .txt" is CON).
is_device() {
  local stem=${1%%.*}
  stem=${stem%"${stem##*[! ]}"}
  [[ ${stem^^} =~ ^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]|CLOCK\$|CONIN\$|CONOUT\$)$ ]]
}
said=$(install_dir_problem)
if [ -n "$said" ]; then
  echo "$me: --install-dir=$install_dir: $said" >&2
  exit 2
fi

# A name a Windows 95 CD carries and install.exe can pass on: printable
# ASCII (any other byte depends on the code page of the machine it lands
# on), none of \ / : * ? " < > | nor Joliet's ;, at most 64 characters
# (Joliet), no end in a dot or a space, and no device name.
check_name() {
  local file=$1
  if [[ ! $file =~ ^[\ -~]+$ ]]; then
    refuse "$file" "the name holds a byte outside printable ASCII"
  elif [[ $file == *[\\/:*?\"\<\>\|]* ]]; then
    refuse "$file" "the name holds a character Windows does not allow in names"
  elif [[ $file == *\;* ]]; then
    refuse "$file" "the name holds a ;, which a Joliet CD does not allow in names (Windows may take what follows it for a version number)"
  elif [ ${#file} -gt 64 ]; then
    refuse "$file" "the name is longer than the 64 characters a Joliet CD carries"
  elif [[ $file == *. || $file == *' ' ]]; then
    refuse "$file" "the name ends in a dot or a space, which Windows drops"
  elif is_device "$file"; then
    refuse "$file" "the name is a DOS device name"
  fi
}

# le_number FILE OFFSET COUNT: the COUNT-byte little-endian number at
# OFFSET, or nothing when the file ends before it.
le_number() {
  local bytes value=0 i
  read -r -a bytes < <(od -An -v -tu1 -j "$2" -N "$3" "$1" 2>/dev/null) || true
  [ ${#bytes[@]} -eq "$3" ] || return 0
  for ((i = $3 - 1; i >= 0; i--)); do value=$((value * 256 + bytes[i])); done
  echo "$value"
}

# check_windows_binary FILE PATH KIND: FILE (at PATH) must be a 32-bit
# Windows program (KIND exe) or DLL (KIND dll) for the i386, as its headers
# say: "MZ", the "PE\0\0" signature at the offset the MZ header gives, the
# machine 0x14c, the PE32 optional header (magic 0x10b), an executable
# image, and the DLL flag for a DLL only.
check_windows_binary() {
  local file=$1 path=$2 kind=$3 want
  local mz pe machine flags magic
  want="a 32-bit Windows program"
  [ "$kind" = dll ] && want="a 32-bit Windows DLL"
  mz=$(le_number "$path" 0 2)
  if [ "$(head -c 4 "$path" | od -An -tx1 | tr -d ' ')" = 7f454c46 ]; then
    refuse "$file" "an ELF (Linux) file, not $want; ship the one built for Windows"
    return
  fi
  if [ "${mz:-0}" != 23117 ]; then
    refuse "$file" "no MZ header: not $want"
    return
  fi
  pe=$(le_number "$path" 60 4)
  if [ -z "$pe" ] || [ "$(le_number "$path" "$pe" 4)" != 17744 ]; then
    refuse "$file" "no PE signature where its MZ header points: a DOS program, not $want"
    return
  fi
  machine=$(le_number "$path" $((pe + 4)) 2)
  flags=$(le_number "$path" $((pe + 22)) 2)
  magic=$(le_number "$path" $((pe + 24)) 2)
  if [ "$machine" = 34404 ] || [ "$magic" = 523 ]; then
    refuse "$file" "a 64-bit (x86-64) Windows file, not $want; Windows 95 and NT 4.0 run only the 32-bit build"
  elif [ "$machine" != 332 ] || [ "$magic" != 267 ]; then
    refuse "$file" "built for machine $(printf '0x%x' "${machine:-0}"), not $want (i386, 0x14c)"
  elif [ $((flags & 2)) -eq 0 ]; then
    refuse "$file" "its header marks it as not executable (an object file?), not $want"
  elif [ "$kind" = exe ] && [ $((flags & 0x2000)) -ne 0 ]; then
    refuse "$file" "a DLL, not $want"
  elif [ "$kind" = dll ] && [ $((flags & 0x2000)) -eq 0 ]; then
    refuse "$file" "a program, not $want"
  fi
}

# The members of one archive seen so far, by their names in lower case.
declare -A member_names=()
# What each name in lower case is in all archives so far: f for a file, d
# for a directory, and the member that made it so and its archive.
declare -A kind=() kind_member=() kind_archive=()
# A Windows path holds at most 259 characters; CreateDirectory makes one of
# at most 247, to leave room for an 8.3 name in it.
longest_path=259
longest_directory=247

# check_kinds FILE TYPE MEMBER PATH: no name is a file in one member and a
# directory in another (compared as Windows compares, without regard to
# case), in this archive or an earlier one: Windows cannot make the second.
check_kinds() {
  local file=$1 type=$2 member=$3 path=$4 key have=f want=f rest="" where=""
  [ "$type" = d ] && want=d
  # The directories above PATH, then PATH itself.
  local names=() name=""
  while [[ $path == */* ]]; do
    name+=${name:+/}${path%%/*}
    names+=("$name")
    path=${path#*/}
  done
  names+=("${name}${name:+/}$path")
  local i
  for i in "${!names[@]}"; do
    name=${names[i]}
    key=${name,,}
    have=$want
    [ "$i" -lt $((${#names[@]} - 1)) ] && have=d
    if [ -z "${kind[$key]:-}" ]; then
      kind[$key]=$have kind_member[$key]=$member kind_archive[$key]=$file
    elif [ "${kind[$key]}" != "$have" ]; then
      [ "${kind_archive[$key]}" != "$file" ] && where=" of ${kind_archive[$key]}"
      if [ "$have" = d ]; then
        rest="member $member needs a directory $name where member ${kind_member[$key]}$where is a file"
      else
        rest="member $member is a file where member ${kind_member[$key]}$where needs a directory"
      fi
      member_refuse "$file" "$rest (one name to Windows, which ignores case); rename one"
      return 1
    fi
  done
}
# Member problems of one archive are cut to the first few and a count.
shown_limit=5
member_problems=0
member_refuse() {
  member_problems=$((member_problems + 1))
  if [ "$member_problems" -le "$shown_limit" ]; then
    refuse "$1" "$2"
  else
    problems=$((problems + 1))
  fi
}

# The list's lines for each archive's members, by the archive's name, in
# the order tar lists them (below, "The list").
declare -A list_lines=()

# check_member FILE TYPE MODE DAY TIME NAME: one member as tar's verbose
# listing shows it (NAME with tar's escapes: "\\" for a backslash, "\n",
# "\t", "\ooo" and the like for control characters and bytes above ASCII).
check_member() {
  local file=$1 type=$2 mode=$3 day=$4 time=$5 member=$6 bare
  case $type in
  - | d) ;;
  l)
    member_refuse "$file" "member $member is a symbolic link; links are not shipped: put the file itself in (tar -h follows links)"
    return ;;
  h)
    member_refuse "$file" "member $member is a hard link; links are not shipped: put the file itself in (tar --hard-dereference)"
    return ;;
  c) member_refuse "$file" "member $member is a character device; ship regular files and directories only"; return ;;
  b) member_refuse "$file" "member $member is a block device; ship regular files and directories only"; return ;;
  p) member_refuse "$file" "member $member is a FIFO; ship regular files and directories only"; return ;;
  *) member_refuse "$file" "member $member is of tar type $type; ship regular files and directories only"; return ;;
  esac
  if [[ ${mode:2:1} == [sS] || ${mode:5:1} == [sS] || ${mode:8:1} == [tT] ]]; then
    member_refuse "$file" "member $member has a set-id or sticky bit ($type$mode); ship it without (chmod u-s,g-s,o-t)"
    return
  fi
  bare=${member#./}
  case $bare in
  /*) member_refuse "$file" "member $member has an absolute name"; return ;;
  .. | ../* | */.. | */../*) member_refuse "$file" "member $member climbs out with .."; return ;;
  '' | pendrake | pendrake/*) ;;
  *) member_refuse "$file" "member $member lies outside pendrake/"; return ;;
  esac
  if [[ $bare == *\\\\* ]]; then
    member_refuse "$file" "member $member holds a \\, which Windows takes as a directory separator"
    return
  elif [[ $bare =~ \\([abfnrtv]|[0][0-3][0-7]|177) ]]; then
    member_refuse "$file" "member $member holds a control character, which Windows does not allow in names"
    return
  elif [[ $bare =~ \\[23][0-7][0-7] ]]; then
    member_refuse "$file" "member $member holds a byte outside ASCII, which each machine shows as the character of its own code page; name it in ASCII"
    return
  elif [[ $bare == *[:*?\"\<\>\|]* ]]; then
    member_refuse "$file" "member $member holds a character Windows does not allow in names (: * ? \" < > |)"
    return
  fi
  local part parts key
  IFS=/ read -r -a parts <<<"${bare%/}"
  for part in "${parts[@]}"; do
    if [[ $part != . && ($part == *. || $part == *' ') ]]; then
      member_refuse "$file" "member $member has a part ending in a dot or a space, which Windows drops"
      return
    elif is_device "$part"; then
      member_refuse "$file" "member $member has a part named as a DOS device, which Windows opens in its place"
      return
    fi
  done
  # Windows ignores case: two members whose names differ only in it are
  # one file, the second written over the first.
  key=${bare%/}
  key=${key,,}
  if [ -n "$key" ]; then
    check_kinds "$file" "$type" "$member" "${bare%/}" || return
    if [ -n "${member_names[$key]:-}" ] && [ "${member_names[$key]}" != "$member" ]; then
      member_refuse "$file" "members ${member_names[$key]} and $member are one name to Windows, which ignores case; keep one"
      return
    fi
    member_names[$key]=$member
  fi
  # Every member must fit in a Windows path under the longest install
  # directory promised, and every directory where Windows makes one.
  local path=${bare%/} length parent_length=0
  length=$((dir_length + 1 + ${#path}))
  [[ $path == */* ]] && parent_length=$((dir_length + 1 + ${#path} - ${#part} - 1))
  if [ "$type" = d ] && [ "$length" -gt "$longest_directory" ]; then
    parent_length=$length
  elif [ "$length" -gt "$longest_path" ]; then
    member_refuse "$file" "member $member is $length characters under an install directory of $dir_length, more than the $longest_path of a Windows path; shorten it, or promise shorter install directories (--install-dir-length=N)"
    return
  fi
  if [ "$parent_length" -gt "$longest_directory" ]; then
    member_refuse "$file" "member $member needs a directory of $parent_length characters under an install directory of $dir_length, more than the $longest_directory Windows makes; shorten it, or promise shorter install directories (--install-dir-length=N)"
    return
  fi
  if [[ ! "$day $time" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2}$ ]] ||
    [[ "$day $time" < "$earliest_text" ]]; then
    member_refuse "$file" "member $member is dated $day $time, before 1980-01-01; $time_fix, then remake the archive"
  elif [[ "$day $time" > "$now_text" ]]; then
    member_refuse "$file" "member $member is dated $day $time, after this run ($now_text UTC); $time_fix, then remake the archive"
  fi
}

# What each archive holds: whole bzip2 data, a tar listing, and members that
# are regular files and directories under pendrake/ with names Windows
# takes and times in range.
check_archive() {
  local archive=$1 file=${1##*/} listing line dotted="" said kind_of name detail fields
  if ! said=$(bzip2 -t "$archive" 2>&1); then
    refuse "$file" "bzip2 -t finds damaged data"
    return
  elif [[ $said == *"trailing garbage"* ]]; then
    # Today's bzip2 ignores it with a warning; an older one may take it
    # for damage.
    refuse "$file" "bytes follow the end of its bzip2 data; remake the archive, or cut them off"
    return
  fi
  if ! listing=$(tar -tvjf "$archive" --full-time --numeric-owner --quoting-style=escape 2>/dev/null); then
    refuse "$file" "tar cannot list it"
    return
  fi
  [ -n "$listing" ] || { refuse "$file" "it holds nothing"; return; }
  member_problems=0
  member_names=()
  # The headers as the runtime's tar reads them: the listing above is
  # today's tar's reading, which the two share only for these formats.
  while IFS=$'\t' read -r kind_of name detail; do
    case $kind_of in
    pax) member_refuse "$file" "member $name comes with a pax extended header${detail:+ (path $detail)}, which the runtime's tar does not read: it takes the plain name; make the archive with tar --format=gnu" ;;
    paxglobal) member_refuse "$file" "member $name is a pax global header, which the runtime's tar takes for a file; make the archive with tar --format=gnu" ;;
    prefix) member_refuse "$file" "member $name is stored as a POSIX ustar prefix and name, which the runtime's tar reads as $detail alone; make the archive with tar --format=gnu" ;;
    type) member_refuse "$file" "member $name is of tar type $detail, which the runtime's tar does not know; ship regular files and directories only" ;;
    base256) member_refuse "$file" "member $name has its $detail as a base-256 number, which the runtime's tar does not read; make the archive with tar --format=gnu --owner=0 --group=0" ;;
    esac
  done < <(bzip2 -dc "$archive" | perl "$repo/scripts/tar-headers.pl")
  while IFS= read -r line; do
    # type and mode, owner/group, size (major,minor for a device), date,
    # time, name (and " -> " or " link to " and the target for a link).
    if [[ ! $line =~ ^(.)([^\ ]{9})\ +[^\ ]+\ +[^\ ]+\ +([^\ ]+)\ ([^\ ]+)\ (.*)$ ]]; then
      member_refuse "$file" "tar lists a member as: $line"
      continue
    fi
    if [[ ${BASH_REMATCH[5]} == ./?* && -z $dotted ]]; then
      dotted=${BASH_REMATCH[5]}
      refuse "$file" "members start with ./ (such as $dotted); install.exe needs pendrake/ first: make the archive as tar -cjf $file -C DIR pendrake"
    fi
    fields=("${BASH_REMATCH[@]:1:5}")
    check_member "$file" "${fields[@]}"
    list_member "$file" "${fields[0]}" "$line" "${fields[@]:2}"
  done <<<"$listing"
  if [ "$member_problems" -gt "$shown_limit" ]; then
    echo "$me: $file: $((member_problems - shown_limit)) more member problem(s) not shown" >&2
  fi
}

# list_member FILE TYPE LINE DAY TIME NAME: the list's line for one member
# of a listing line LINE that check_member took: "f", its size, its time
# and its path for a regular file; "d", "-", its time and its path (ending
# in "/") for a directory. The size is the field before the date in tar's
# line (for a file no device numbers stand there).
list_member() {
  local file=$1 type=$2 line=$3 day=$4 time=$5 name=${6#./} size
  if [ "$type" = d ]; then
    size=-
    [[ $name == */ ]] || name+=/
  else
    size=${line% "$day $time "*}
    size=${size##* }
  fi
  [[ $type == [-d] && $name != / ]] || return 0
  list_lines[$file]+="${type/-/f} $size $day $time $name"$'\n'
}

# check_text FILE PATH: a plain text file, as a readme or a licence is: no
# NUL nor other control byte but tab, line ends, form feed and DOS's end of
# file (any byte above ASCII is the text's code page).
check_text() {
  if [ "$(tr -d '\t\n\r\f\032\040-\377' <"$2" | head -c 1 | wc -c)" -ne 0 ]; then
    refuse "$1" "not plain text (it holds control bytes); beside the archives ship only text files and the install files"
  fi
}

# check_time FILE PATH: the file's time lies in the range above.
check_time() {
  local time
  time=$(stat -L -c %Y "$2")
  if [ "$time" -lt "$earliest" ]; then
    refuse "$1" "dated $(date -d "@$time" '+%Y-%m-%d %H:%M:%S'), before 1980-01-01; $time_fix"
  elif [ "$time" -gt "$now" ]; then
    refuse "$1" "dated $(date -d "@$time" '+%Y-%m-%d %H:%M:%S'), after this run ($now_text UTC); $time_fix"
  fi
}

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  if [[ ! $SOURCE_DATE_EPOCH =~ ^[0-9]{1,11}$ ]]; then
    refuse SOURCE_DATE_EPOCH "$SOURCE_DATE_EPOCH is no time in seconds since 1970; give one from $earliest (1980-01-01) to $now (now), or unset it"
  elif [ "$SOURCE_DATE_EPOCH" -lt "$earliest" ] || [ "$SOURCE_DATE_EPOCH" -gt "$now" ]; then
    refuse SOURCE_DATE_EPOCH "$SOURCE_DATE_EPOCH ($(date -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')) lies outside 1980-01-01 to this run; give one from $earliest to $now, or unset it"
  fi
fi

# Names are one to Windows whatever their case: the install files are
# found so, and two names that differ only in case are one file too many.
declare -A install_files=([tar.exe]="" [bzip2.exe]="" [cygwinb19.dll]="")
declare -A seen=()
archives=()
texts=()
total_bytes=0
for path in "$source_dir"/*; do
  [ -e "$path" ] || [ -L "$path" ] || continue  # no match: the pattern itself
  file=${path##*/}
  lower=${file,,}
  if [ -n "${seen[$lower]:-}" ]; then
    refuse "$file" "one name with ${seen[$lower]} to Windows, which ignores case; keep one"
    continue
  fi
  seen[$lower]=$file
  if [ ! -f "$path" ]; then
    refuse "$file" "not a regular file"
    continue
  fi
  check_name "$file"
  check_time "$file" "$path"
  total_bytes=$((total_bytes + $(stat -L -c %s "$path")))
  case $lower in
  tar.exe | bzip2.exe) install_files[$lower]=$file; check_windows_binary "$file" "$path" exe ;;
  cygwinb19.dll) install_files[$lower]=$file; check_windows_binary "$file" "$path" dll ;;
  install.exe | remove.exe) refuse "$file" "the kit puts its own $lower in; remove this one" ;;
  *.bz2) archives+=("$file") ;;
  *.txt | readme | license | licence | copying) texts+=("$file"); check_text "$file" "$path" ;;
  *) refuse "$file" "not an archive (*.bz2), an install file nor a text file (*.txt, README, LICENSE, LICENCE, COPYING)" ;;
  esac
done
for file in tar.exe bzip2.exe cygwinb19.dll; do
  [ -n "${install_files[$file]}" ] || refuse "$file" "missing from $source_dir"
done
[ ${#archives[@]} -gt 0 ] || refuse "$source_dir" \
  "holds no archives (*.bz2); make one from a directory holding the tools' files under pendrake/ with: tar --format=gnu -cjf $source_dir/NAME.bz2 pendrake"
# install.exe lists at most 11 archives a run and says "Install Complete"
# after them: a 12th would be installed only by a second run.
[ ${#archives[@]} -le 11 ] ||
  refuse "$source_dir" "${#archives[@]} archives; install.exe installs 11 a run, so ship at most 11"
for file in "${archives[@]}"; do
  check_archive "$source_dir/$file"
  [ ${#file} -le 54 ] ||
    refuse "$file" "the name is too long to take \".installed\" within 64 characters"
done
if [ "$total_bytes" -gt "$cd_bytes" ]; then
  refuse "$source_dir" "the files come to $total_bytes bytes, more than the $cd_bytes of a $cd_mb MB CD; ship less, or name a larger medium with --cd-size=MB"
fi
if [ "$problems" -gt 0 ]; then
  echo "$me: refused, $problems problem(s); $out_dir is unchanged" >&2
  exit 1
fi

install_exe=${PENDRAKE_INSTALL_EXE:-$repo/build/release/install.exe}
remove_exe=${PENDRAKE_REMOVE_EXE:-$repo/build/release/remove.exe}
if [ -z "${PENDRAKE_INSTALL_EXE:-}" ] || [ -z "${PENDRAKE_REMOVE_EXE:-}" ]; then
  (cd "$repo" && cmake --workflow --preset release >/dev/null) ||
    { echo "$me: the release build of install.exe and remove.exe failed" >&2; exit 1; }
fi
for program in "$install_exe" "$remove_exe"; do
  [ -f "$program" ] || { echo "$me: $program: no such file" >&2; exit 1; }
  # The programs that ship are the 32-bit Windows ones, not the Linux builds.
  check_windows_binary "$program" "$program" exe
done
if [ "$problems" -gt 0 ]; then
  echo "$me: refused, $problems problem(s); $out_dir is unchanged" >&2
  exit 1
fi

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(find "$source_dir" -maxdepth 1 -type f -printf '%T@\n' | sort -n | tail -n 1)
  SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH%.*}
fi
export SOURCE_DATE_EPOCH

# Everything is made in a new directory beside OUT_DIR and takes its name
# only when whole.
mkdir -p "$(dirname "$out_dir")"
stage=$(mktemp -d "$(dirname "$out_dir")/.make-release.XXXXXX")
trap 'rm -rf "$stage"' EXIT
dist="$stage/$name"
mkdir "$dist"
cp "$install_exe" "$dist/install.exe"
cp "$remove_exe" "$dist/remove.exe"
# The install files under the names install.exe copies them by.
for file in tar.exe bzip2.exe cygwinb19.dll; do
  cp "$source_dir/${install_files[$file]}" "$dist/$file"
done
for file in "${archives[@]}" "${texts[@]}"; do cp "$source_dir/$file" "$dist/"; done
chmod 0644 "$dist"/*
chmod 0755 "$dist"/*.exe "$dist"

# The list: what each archive holds, for install.exe and for a person, in
# lines ending CR LF. For each archive, "archive", its size in bytes, the
# SHA-256 digest of its bytes and its name; then, for each member in the
# order tar lists them, "f" and its size in bytes or "d" and "-", its
# last-write time in UTC as tar gives it ("YYYY-MM-DD HH:MM:SS") and its
# path ("/" between its parts, a directory's ending in "/").
list="$dist/CONTENTS.LST"
{
  printf '; pendrake Release 4: what each archive holds, as the release kit made it.\r\n'
  printf '; archive SIZE SHA-256 NAME, then for each member: f SIZE or d -,\r\n'
  printf '; its last-write time (UTC) and its path.\r\n'
  for file in "${archives[@]}"; do
    digest=$(sha256sum <"$dist/$file")
    printf 'archive %s %s %s\r\n' "$(stat -c %s "$dist/$file")" "${digest%% *}" "$file"
    printf '%s' "${list_lines[$file]}" | sed 's/$/\r/'
  done
} >"$list"
chmod 0644 "$list"
# check_list: the list names each shipped archive once, by its size and
# digest as it ships, and each of its members as tar lists them.
check_list() {
  local line file="" count=0 listed size digest
  declare -A listed_members=()
  while IFS= read -r line; do
    line=${line%$'\r'}
    case $line in
    ';'*) ;;
    'archive '*)
      count=$((count + 1))
      read -r _ size digest file <<<"$line"
      listed=$(sha256sum <"$dist/$file" 2>/dev/null) || listed=""
      if [ "$size" != "$(stat -c %s "$dist/$file" 2>/dev/null)" ] || [ "$digest" != "${listed%% *}" ]; then
        refuse CONTENTS.LST "the size or digest of $file is not that of the archive that ships"
      fi ;;
    *) listed_members[$file]+="$line"$'\n' ;;
    esac
  done <"$list"
  [ "$count" = ${#archives[@]} ] ||
    refuse CONTENTS.LST "it names $count archive(s), not the ${#archives[@]} that ship"
  for file in "${archives[@]}"; do
    [ "${listed_members[$file]:-}" = "${list_lines[$file]}" ] ||
      refuse CONTENTS.LST "the members it lists for $file are not those tar lists"
  done
}
check_list
if [ "$problems" -gt 0 ]; then
  echo "$me: refused, $problems problem(s); $out_dir is unchanged" >&2
  exit 1
fi

# The package definition: what a deployment tool needs to make a package of
# the distribution directory and its programs, in the .ini form such tools
# import, plain ASCII in lines ending CR LF, under an 8.3 name. Each program
# takes the install directory as its one argument and its files from the
# current directory, the package's: a drive letter is asked for, because
# Windows 95's COMMAND.COM cannot make a UNC path the current directory.
# Each runs as the logged-on user, for every user, with no input and no
# administrator rights: the runtime's settings are written under each
# user's HKEY_CURRENT_USER. The disk space install needs is the members'
# files (as the list gives their sizes) and the four install files it
# copies, in whole megabytes rounded up; remove writes only its notes. Five
# minutes is the longest either waits for another run on the machine, and
# many times what a first install from a share takes.
install_bytes=0
for file in "${archives[@]}"; do
  while read -r type size _; do
    if [ "$type" = f ]; then install_bytes=$((install_bytes + size)); fi
  done <<<"${list_lines[$file]}"
done
for file in install.exe tar.exe bzip2.exe cygwinb19.dll; do
  install_bytes=$((install_bytes + $(stat -c %s "$dist/$file")))
done
install_mb=$(((install_bytes + 1048575) / 1048576))
# program NAME COMMAND DISK COMMENT: one program's section, after a blank
# line.
program() {
  printf '%s\r\n' "" "[$1]" "Name=$1" "Comment=$4" "CommandLine=$2" \
    "Run=Minimized" "EstimatedDiskSpace=$3" "EstimatedRunTime=5" \
    "AdditionalProgramRequirements=Write access to the install directory; no administrator rights." \
    "CanRunWhen=UserLoggedOn" "UserInputRequired=False" "AdminRightsRequired=False" \
    "UseInstallAccount=False" "DriveLetterConnection=True" "Assignment=EveryUser"
}
{
  printf '%s\r\n' '[PDF]' 'Version=2.0' '' '[Package Definition]' 'Name=pendrake' \
    'Version=Release 4' 'Publisher=pendrake' 'Language=English' \
    'Comment=Release 4 of pendrake: its tools and their runtime, installed from this directory.' \
    'Programs=Install, Remove'
  program Install "$(install_command install.exe)" "${install_mb}MB" \
    'Installs what is new and the current user'"'"'s settings. 0 done; 1 failed; 2 run again; 3 incomplete; 4 refused; 5 busy.'
  program Remove "$(install_command remove.exe)" 1MB \
    'Removes the tools and puts back the current user'"'"'s settings. 0 done; 1 failed; 3 incomplete; 4 refused; 5 busy.'
} >"$dist/PENDRAKE.PDF"
chmod 0644 "$dist/PENDRAKE.PDF"
touch -h -d "@$SOURCE_DATE_EPOCH" "$dist"/* "$dist"

(cd "$stage" && find "$name" -type f | sort | zip -q -X -D "$name.zip" -@)
xorriso -no_rc -as mkisofs -quiet -iso-level 1 -J -V PENDRAKE_R4 \
  --modification-date="$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y%m%d%H%M%S00)" \
  -o "$stage/$name.iso" "$dist" 2>/dev/null ||
  { echo "$me: xorriso could not make the CD image" >&2; exit 1; }
image_bytes=$(stat -c %s "$stage/$name.iso")
if [ "$image_bytes" -gt "$cd_bytes" ]; then
  echo "$me: $name.iso: the image is $image_bytes bytes, more than the $cd_bytes of a $cd_mb MB CD; ship less, or name a larger medium with --cd-size=MB" >&2
  echo "$me: refused, 1 problem(s); $out_dir is unchanged" >&2
  exit 1
fi
touch -d "@$SOURCE_DATE_EPOCH" "$stage/$name.zip" "$stage/$name.iso"
(cd "$stage" && find "$name" -type f -print0 | sort -z | xargs -0 sha256sum &&
  sha256sum "$name.zip" "$name.iso") \
  >"$stage/SHA256SUMS"
touch -d "@$SOURCE_DATE_EPOCH" "$stage/SHA256SUMS"

mkdir -p "$out_dir"
mv "$stage/$name" "$stage/$name.zip" "$stage/$name.iso" "$stage/SHA256SUMS" "$out_dir/"
echo "$out_dir: $name/ (with CONTENTS.LST and PENDRAKE.PDF), $name.zip, $name.iso, SHA256SUMS"
# Stand-ins made by make-standins.sh pass the checks, but install nowhere
# but under Wine on this machine.
for file in tar.exe bzip2.exe cygwinb19.dll; do
  if grep -aqE 'PENDRAKE_TAR_SCRIPT|for trying the release kit' "$out_dir/$name/$file"; then
    echo "$me: warning: $file is a stand-in from make-standins.sh; this release is for trying, not for shipping" >&2
  fi
done
