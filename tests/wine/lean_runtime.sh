#!/usr/bin/env bash
# Runs the probe of the shipped program's last resorts under Wine and checks
# how each ends (see lean_runtime_probe.cc).
#
#   lean_runtime.sh PROBE_EXE
set -uo pipefail
# shellcheck source=tests/wine/wine-env.sh
source "$(dirname "$0")/wine-env.sh"
probe=$1
status=0
fail() { echo "FAIL: $*"; status=1; }

for case in length memory; do
  out=$("$wine" "$probe" "$case" 2>&1 </dev/null)
  rc=$?
  if [ "$rc" -ne 0 ] || [ "$(tr -d '\r' <<<"$out")" != "EOutOfMemory: Out of memory" ]; then
    fail "$case: status $rc, output [$out]"
  fi
done
for case in range function; do
  out=$("$wine" "$probe" "$case" 2>&1 </dev/null)
  rc=$?
  # abort() ends a Windows program with status 3.
  [ "$rc" -eq 3 ] || fail "$case: status $rc, expected 3 (abort)"
  if grep -q 'terminate called' <<<"$out"; then fail "$case: the library's own handler ran: $out"; fi
done
[ $status -ne 0 ] || echo "PASS: memory exhausted for a length error and a failed allocation, abort() for the rest"
exit $status
