#!/usr/bin/env bash
# Runs a Windows program of the build under Wine: CTest's emulator.
# shellcheck source=tests/wine/wine-env.sh
source "$(dirname "$0")/wine-env.sh"
exec "$wine" "$@"
