#!/usr/bin/env bash
# Fails when shellcheck finds anything in the project's shell scripts. A
# false positive is silenced only where it stands, with its reason.
set -euo pipefail
cd "$(dirname "$0")/.." || exit 1
command -v shellcheck >/dev/null || { echo "FAIL: shellcheck is missing"; exit 1; }
mapfile -t files < <(git ls-files -co --exclude-standard -- 'scripts/*.sh' 'tests/*.sh' 'bench/*.sh' \
  .ci/run 2>/dev/null || find scripts tests bench -name '*.sh')
[ ${#files[@]} -gt 0 ] || { echo "FAIL: no scripts to check"; exit 1; }
if shellcheck -x "${files[@]}"; then
  echo "checked: ${#files[@]} scripts"
else
  echo "FAIL: shellcheck found the above"
  exit 1
fi
