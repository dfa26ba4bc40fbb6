#!/bin/bash
# A tar script that holds its run in place: it makes the file PENDRAKE_HELD,
# waits until the file PENDRAKE_RELEASE exists, and then is the tests' own
# tar script. A test keeps a run inside its install this way while it acts.
touch "${PENDRAKE_HELD:?}"
for _ in $(seq 1 3000); do
  [ -e "${PENDRAKE_RELEASE:?}" ] && break
  sleep 0.1
done
exec "$(dirname "$0")/../wine/tar-unix.sh" "$@"
