#!/usr/bin/env bash
# Builds the Linux installer alone (no tests, no Windows tools), runs it on
# the sample distribution into a fresh temporary install directory, and
# shows what it left behind.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
echo "demo: checking that cmake, make, g++, tar and bzip2 are here"
scripts/ensure-packages.sh demo
echo "demo: configuring the Linux build in build/demo"
cmake --preset demo >/dev/null
# The first build takes a minute or so on a small machine; its progress
# shows as it goes. A second run finds everything built.
echo "demo: building install.exe and the sample distribution"
cmake --build --preset demo
echo "demo: built"
echo

demo=$(mktemp -d "${TMPDIR:-/tmp}/pendrake-demo.XXXXXX")
cp -a build/demo/sample "$demo/dist"
# The demo's registry store stays inside the demo directory.
export XDG_CONFIG_HOME="$demo/config"

echo "\$ cd $demo/dist && ./install.exe $demo/tools"
status=0
(cd "$demo/dist" && ./install.exe "$demo/tools") || status=$?
echo "(exit status $status)"
echo
echo "--- the distribution directory afterwards"
ls -l "$demo/dist"
echo
echo "--- the install directory"
(cd "$demo/tools" && find . -print | sort)
if [ -f "$demo/tools/setenv.bat" ]; then
  echo
  echo "--- setenv.bat"
  cat "$demo/tools/setenv.bat"
fi
store="$XDG_CONFIG_HOME/pendrake/HKEY_CURRENT_USER.reg"
if [ -f "$store" ]; then
  echo
  echo "--- the registry ($store)"
  cat "$store"
fi
echo
echo "Everything is in $demo; remove it with: rm -rf $demo"
