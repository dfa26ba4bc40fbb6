#!/usr/bin/env bash
# wine-start.sh over a stand-in for Wine that fails as told: it starts a
# program again only when Wine's client failed before the program existed,
# at most three starts in all, and passes on every other ending as it is.
set -uo pipefail
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/../e2e/lib.sh"

# The wrapper beside an environment whose Wine is the stand-in: it ends each
# start in turn as the next line of $work/plan says (a status and what it
# prints on standard error), and counts its starts in $work/starts. Only a
# start that ends with status 0 reads its input, and prints its arguments
# and what it read.
mkdir -p "$work/bin"
cp "$repo/tests/wine/wine-start.sh" "$work/bin/"
cat >"$work/bin/wine-env.sh" <<STUB
wine_program=$work/bin/stand-in.sh
STUB
cat >"$work/bin/stand-in.sh" <<'STUB'
#!/usr/bin/env bash
work=$(cd "$(dirname "$0")/.." && pwd)
echo x >>"$work/starts"
IFS=' ' read -r status message < <(sed -n "$(wc -l <"$work/starts")p" "$work/plan")
[ "$status" -ne 0 ] || echo "$* $(cat)"
[ -z "$message" ] || echo "$message" >&2
exit "$status"
STUB
chmod +x "$work/bin/stand-in.sh"

at_start='1 wine client error:0: recvmsg: Connection reset by peer'
# name | plan, one start a line | expected status | starts | standard error
cases=(
  "a failed start, then the program|$at_start;0|0|2|"
  "failed starts to the last|$at_start;$at_start;$at_start|1|3|${at_start#1 }"
  "a running thread's client error|1 wine client error:2c: recvmsg: Connection reset by peer|1|1|wine client error:2c: recvmsg: Connection reset by peer"
  "the program's own status 1|1 Unable to copy|1|1|Unable to copy"
  "another status with the same message|3 ${at_start#1 }|3|1|${at_start#1 }"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name plan want_status want_starts want_err <<<"$entry"
  tr ';' '\n' <<<"$plan" >"$work/plan"
  rm -f "$work/starts" "$work/restarts"
  status=0
  PENDRAKE_WINE_RESTARTS="$work/restarts" WINEPREFIX="$work/prefix" \
    "$work/bin/wine-start.sh" prog.exe 'C:\x' <<<"input" >"$work/out" 2>"$work/err" || status=$?
  expect_status "$name" "$want_status" "$status"
  starts=$(wc -l <"$work/starts")
  [ "$starts" -eq "$want_starts" ] || fail "$name: $starts starts, expected $want_starts"
  [ "$(cat "$work/err")" = "$want_err" ] || fail "$name: standard error [$(cat "$work/err")]"
  want_out=""
  [ "$want_status" -ne 0 ] || want_out='prog.exe C:\x input'
  [ "$(cat "$work/out")" = "$want_out" ] || fail "$name: standard output [$(cat "$work/out")]"
  restarts=0
  [ -f "$work/restarts" ] && restarts=$(wc -l <"$work/restarts")
  [ "$restarts" -eq "$((want_starts - 1))" ] || fail "$name: $restarts starts again noted"
done
finish
