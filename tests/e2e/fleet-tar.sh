#!/bin/bash
# The fleet test's tar script: while the directory PENDRAKE_FLEET_MEET exists,
# each run waits at its first archive until all PENDRAKE_FLEET_SIZE runs have
# come that far, so that every run has listed the archives and none has yet
# expanded one. Then, and in every other call, it is the tests' own tar
# script. A run that does not come within five minutes (a bound against a
# hang only, far beyond a busy machine's start) is noted in
# PENDRAKE_FLEET_MEET.missed and the others go on without it. Every archive
# it expands is noted, with its checksum, in PENDRAKE_FLEET_RUNS/MACHINE.
meet=${PENDRAKE_FLEET_MEET:-}
if [ -n "$meet" ] && [ -d "$meet" ] && [ "${1:-}" = "-xf${PENDRAKE_FLEET_FIRST:-}" ]; then
  touch "$meet/${WINEPREFIX##*/}"
  for _ in $(seq 1 3000); do
    [ "$(find "$meet" -type f | wc -l)" -ge "${PENDRAKE_FLEET_SIZE:?}" ] && break
    sleep 0.1
  done
  [ "$(find "$meet" -type f | wc -l)" -ge "$PENDRAKE_FLEET_SIZE" ] || touch "$meet.missed"
fi
# Each archive expanded, with its checksum, noted for the machine.
if [ -n "${PENDRAKE_FLEET_RUNS:-}" ]; then
  archive=${1#-xf}
  printf '%s %s\n' "$archive" "$(sha256sum <"$archive" | cut -c 1-16)" \
    >>"$PENDRAKE_FLEET_RUNS/${WINEPREFIX##*/}"
fi
exec "$(dirname "$0")/../wine/tar-unix.sh" "$@"
