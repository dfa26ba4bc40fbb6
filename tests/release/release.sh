#!/usr/bin/env bash
# The release kit (scripts/make-release.sh) over sample shipper's files.
#
#   release.sh CASE INSTALL_EXE
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/../e2e/lib.sh"

case_name=$1
export PENDRAKE_INSTALL_EXE=$2
kit="$repo/scripts/make-release.sh"
good="$work/good"
"$repo/scripts/make-dist.sh" "$good" ""

# archive NAME MEMBER...: a bzip2-compressed tar of the given members, made
# from files under $work/tree.
archive() {
  local name=$1
  shift
  (cd "$work/tree" && tar -cjf "$work/src/$name" --absolute-names "$@")
}

case $case_name in
refusals)
  # Each fault alone in an otherwise good source: status 1, a line naming
  # the file and the reason, and nothing in OUT_DIR.
  mkdir -p "$work/tree/pendrake/bin" "$work/tree/other"
  printf 'x\n' >"$work/tree/pendrake/bin/tool"
  printf 'x\n' >"$work/tree/other/file"
  faults=(damaged not_tar outside absolute dotdot no_tar_exe bad_name non_ascii device long twelve)
  for fault in "${faults[@]}"; do
    rm -rf "$work/src" "$work/out"
    cp -a "$good" "$work/src"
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
    esac
    status=0
    "$kit" "$work/src" "$work/out" >"$work/stdout" 2>"$work/stderr" || status=$?
    expect_status "$fault" 1 "$status"
    grep -qxF "make-release.sh: $expected" "$work/stderr" ||
      fail "$fault: no line [$expected] in: $(cat "$work/stderr")"
    expect_no_entry "$work/out"
  done
  # A good source is taken, and the kit never writes into a full OUT_DIR.
  mkdir "$work/full"
  printf 'the shipper'"'"'s' >"$work/full/notes"
  status=0
  "$kit" "$good" "$work/full" >/dev/null 2>&1 || status=$?
  expect_status "a full OUT_DIR" 1 "$status"
  [ "$(ls "$work/full")" = notes ] || fail "the kit wrote into a full OUT_DIR"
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
  expected=$(printf 'pendrake-r4/%s\n' base.bz2 bzip2.exe cygwinb19.dll extra.bz2 install.exe tar.exe)
  listed=$(unzip -Z1 "$work/one/pendrake-r4.zip" | sort)
  [ "$listed" = "$expected" ] || fail "the zip holds: $listed"
  # The image's Joliet names are the files' own; its ISO 9660 names 8.3.
  joliet=$(xorriso -no_rc -indev "$work/one/pendrake-r4.iso" -find / -type f 2>/dev/null |
    tr -d "'" | sort)
  [ "$joliet" = "$(printf '/%s\n' base.bz2 bzip2.exe cygwinb19.dll extra.bz2 install.exe tar.exe)" ] ||
    fail "the CD image holds: $joliet"
  cmp -s "$PENDRAKE_INSTALL_EXE" "$work/one/pendrake-r4/install.exe" ||
    fail "the distribution's install.exe is not the one given"
  ;;

*)
  fail "no such case: $case_name"
  ;;
esac
finish
