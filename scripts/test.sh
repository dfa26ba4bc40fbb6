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
# Where the Windows tests note each program that Wine failed to start and
# that they started again (tests/wine/wine-start.sh).
export PENDRAKE_WINE_RESTARTS="$repo/build/wine-restarts.log"
mkdir -p "$repo/build"
rm -f "$PENDRAKE_WINE_RESTARTS"

# gtest_counts XML: "cases failed" from the totals of a GoogleTest XML
# report; a skipped case is neither.
gtest_counts() {
  local cases failures errors skipped
  read -r cases failures errors < <(sed -n -E \
    's/.*<testsuites tests="([0-9]+)" failures="([0-9]+)" disabled="[0-9]+" errors="([0-9]+)".*/\1 \2 \3/p' "$1")
  skipped=0
  while read -r count; do skipped=$((skipped + count)); done < <(
    grep -o '<testsuite [^>]* skipped="[0-9]*"' "$1" | sed -E 's/.*skipped="([0-9]+)"/\1/')
  echo "$((cases - skipped)) $((failures + errors))"
}

# workflow PRESET: configures, builds and tests one preset and adds its
# counts to the totals. A test program that runs many GoogleTest cases in
# one process (under Wine) counts as its cases, from its XML report.
workflow() {
  local preset=$1 log
  log=$(mktemp)
  echo "=== $preset"
  rm -rf "$repo/build/$preset/gtest"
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
    local xml name cases case_failures
    for xml in "$repo/build/$preset/gtest"/*.xml; do
      [ -f "$xml" ] || continue
      name=$(basename "$xml" .xml)
      read -r cases case_failures < <(gtest_counts "$xml")
      [ -n "$cases" ] || continue
      # In place of the one CTest test that ran them; a program that failed
      # with every case passing (it crashed at its end) stays one failure.
      if grep -qE " ${name//./\\.} \.+ +Passed" "$log"; then
        passed=$((passed - 1))
      elif [ "$case_failures" -gt 0 ]; then
        failed=$((failed - 1))
      fi
      passed=$((passed + cases - case_failures))
      failed=$((failed + case_failures))
      echo "$name: $cases GoogleTest cases, $case_failures failed"
    done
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
if [ -s "$PENDRAKE_WINE_RESTARTS" ]; then
  echo "Wine failed to start a program $(wc -l <"$PENDRAKE_WINE_RESTARTS") time(s); each was started again:"
  cat "$PENDRAKE_WINE_RESTARTS"
fi
[ ${#broken[@]} -eq 0 ] || echo "did not build or test: ${broken[*]}"
echo "tests: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ ${#broken[@]} -eq 0 ]
