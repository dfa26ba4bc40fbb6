#!/usr/bin/env bash
# Starts a Windows program under Wine as wine does, with the same arguments,
# streams and exit status, but starts it again, three starts in all, when
# Wine's own client failed before the program existed.
#
# Wine 8 as Debian ships it ends about one start in a thousand, on a quiet
# machine too, with "wine client error:0: recvmsg: Connection reset by peer"
# and status 1 (docs/testing.md). The 0 is the thread id, which a thread has
# only once the server has taken it in: no code of the program ran, and
# nothing it would change was changed, so starting it again is the same run.
# Any other ending, a client error of a running thread too, is passed on as
# it is. Standard error reaches the caller when the program has ended.
#
# With PENDRAKE_WINE_RESTARTS naming a file, each start again is noted there
# (scripts/test.sh reports them).
set -u
# shellcheck source=tests/wine/wine-env.sh
source "$(dirname "$0")/wine-env.sh"
errors=$(mktemp "${TMPDIR:-/tmp}/wine-start.XXXXXX") || exit 1
for start in 1 2 3; do
  status=0
  "$wine_program" "$@" 2>"$errors" || status=$?
  if [ "$status" -ne 1 ] || [ "$start" -eq 3 ] || ! grep -q '^wine client error:0: ' "$errors"; then
    break
  fi
  if [ -n "${PENDRAKE_WINE_RESTARTS:-}" ]; then
    printf '%s: started again after "%s": %s\n' "$WINEPREFIX" "$(head -n 1 "$errors")" "$*" \
      >>"$PENDRAKE_WINE_RESTARTS"
  fi
done
cat "$errors" >&2
rm -f "$errors"
exit "$status"
