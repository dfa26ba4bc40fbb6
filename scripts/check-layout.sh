#!/usr/bin/env bash
# Fails when the layout's rules are broken: only a backend (src/platform/
# posix/, src/platform/win32/) includes an OS header (any <....h>) or a
# backend's own headers, or asks which OS it is built for (#if on _WIN32,
# __linux__, a signal's name and the like), and neither backend includes
# the other's. Dependencies run one way: src/platform/ (the interface, the
# portable rules beside it and the backends) includes nothing from
# common/, archives/, setup/ or install/, and the portable rules do not
# include the interface (but for platform.cc, the interface's own
# operations written once over the backends' primitives).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
files=$(git ls-files -co --exclude-standard -- 'src/*.cc' 'src/*.h' 2>/dev/null ||
  find src -name '*.cc' -o -name '*.h')
[ -n "$files" ] || { echo "FAIL: no sources to check"; exit 1; }
status=0
for file in $files; do
  above='"(common|archives|setup|install)/'
  case $file in
  src/platform/posix/*) banned="\"platform/win32/|$above" ;;
  src/platform/win32/*) banned="\"platform/posix/|$above" ;;
  src/platform/platform.h | src/platform/platform.cc | src/platform/system_platform.h)
    banned="<[^>]*\\.h>|\"platform/(posix|win32)/|$above" ;;
  src/platform/*) banned="<[^>]*\\.h>|\"platform/(posix|win32)/|\"platform/(system_)?platform\\.h|$above" ;;
  *) banned='<[^>]*\.h>|"platform/(posix|win32)/' ;;
  esac
  found=$(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" | grep -E "$banned")
  case $file in
  src/platform/posix/* | src/platform/win32/*) ;;
  *)
    os_test=$(grep -nE '^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|_WIN64|WIN32|__MINGW[0-9]*__|__linux__|__unix__|__APPLE__|_POSIX_[A-Z_]*|SIG[A-Z]+)\b' "$file")
    [ -z "$os_test" ] || found+=${found:+$'\n'}$os_test
    ;;
  esac
  if [ -n "$found" ]; then
    # shellcheck disable=SC2001 # a prefix on every line, not one substitution
    sed "s|^|FAIL: $file:|" <<<"$found"
    status=1
  fi
done
[ $status -ne 0 ] || echo "layout: $(wc -w <<<"$files") files, OS headers and OS tests only in the backends, no dependency up into platform/"
exit $status
