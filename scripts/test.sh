#!/usr/bin/env bash
# Runs every test: the Linux build, the sanitizer build, the fuzz targets
# (a few seconds each, under the sanitizers), the 32-bit Windows program that
# ships under 32-bit Wine (as it comes, and reporting Windows 95 and NT 4.0),
# and the 64-bit Windows program under 64-bit Wine. Ends with one line
# "tests: N passed, N failed" and fails when any test failed, a
# build broke or a part could not be built or run: the Windows program is
# the product, so a missing mingw-w64 or Wine is a failure, never a skip.
set -uo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo" || exit 1
"$repo/scripts/ensure-packages.sh" posix || exit 1
"$repo/scripts/ensure-packages.sh" windows || exit 1

passed=0
failed=0
broken=()

# workflow PRESET: configures, builds and tests one preset and adds its
# counts to the totals.
workflow() {
  local preset=$1 log
  log=$(mktemp)
  echo "=== $preset"
  cmake --workflow --preset "$preset" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local summary
  summary=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -z "$summary" ]; then
    broken+=("$preset")
  else
    local failed_here total
    failed_here=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
    total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$summary")
    passed=$((passed + total - failed_here))
    failed=$((failed + failed_here))
    [ "$rc" -eq 0 ] || [ "$failed_here" -gt 0 ] || broken+=("$preset")
  fi
  rm -f "$log"
}

workflow posix
workflow posix-sanitize
workflow fuzz

workflow windows-i686
workflow windows

echo
[ ${#broken[@]} -eq 0 ] || echo "did not build or test: ${broken[*]}"
echo "tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ ${#broken[@]} -eq 0 ]
