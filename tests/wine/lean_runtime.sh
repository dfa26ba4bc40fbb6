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

out=$("$wine" "$probe" length 2>&1 </dev/null)
rc=$?
if [ "$rc" -ne 0 ] || [ "$(tr -d '\r' <<<"$out")" != bad_alloc ]; then
  fail "a text too large: status $rc, output [$out]"
fi
for case in range uncaught; do
  out=$("$wine" "$probe" "$case" 2>&1 </dev/null)
  rc=$?
  # abort() ends a Windows program with status 3.
  [ "$rc" -eq 3 ] || fail "$case: status $rc, expected 3 (abort)"
  if grep -q 'terminate called' <<<"$out"; then fail "$case: the library's own handler ran: $out"; fi
done
[ $status -ne 0 ] || echo "PASS: bad_alloc for a length error, abort() for the rest"
exit $status
