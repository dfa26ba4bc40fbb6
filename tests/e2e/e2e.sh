#!/usr/bin/env bash
# End-to-end tests: the real install.exe run as a process from a distribution
# of real bzip2-compressed tar archives, natively on Linux or under Wine.
#
#   e2e.sh posix CASE INSTALL_EXE STORE_DUMP
#   e2e.sh wine CASE INSTALL_EXE TAR_SHIM_EXE VOLATILE_KEY_EXE HOLD_FILE_EXE REGISTRY_LINK_EXE
#              HOLD_MUTEX_EXE
#
# The world of each platform (world-posix.sh, world-wine.sh) says how an
# install directory is typed and where it lies, how the registry is read and
# how setenv.bat is tried. The cases that every platform runs are in
# cases.sh, those only Windows has in cases-wine.sh; the expected transcripts
# are built by the same code for both, so the two programs are held to the
# same bytes but for the paths themselves.
here=$(dirname "$0")
# shellcheck source=tests/e2e/lib.sh
source "$here/lib.sh"

platform=$1
case_name=$2
program=$3
dist="$work/dist"

case $platform in
posix)
  # shellcheck source=tests/e2e/world-posix.sh
  source "$here/world-posix.sh"
  ;;
wine)
  # shellcheck source=tests/e2e/world-wine.sh
  source "$here/world-wine.sh" "$@"
  ;;
*)
  fail "no such platform: $platform"
  finish
  ;;
esac

# shellcheck source=tests/e2e/cases.sh
source "$here/cases.sh"
if [ "$platform" = wine ]; then
  # shellcheck source=tests/e2e/cases-wine.sh
  source "$here/cases-wine.sh"
fi
if declare -F "case_$case_name" >/dev/null; then
  "case_$case_name"
else
  fail "no such case: $case_name"
fi
finish
