#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
#
#   ensure-packages.sh demo|posix|windows
#
# demo is what the Linux build alone needs (scripts/demo.sh); posix adds the
# tests' tools; windows the cross compilers and Wine.
#
# Runs apt-get as root, or through sudo where that works without a password;
# otherwise names the exact command to run and fails.
set -euo pipefail

case ${1:-posix} in
demo) packages=(cmake make g++ tar bzip2) ;;
posix) packages=(cmake make g++ googletest libgtest-dev tar bzip2 clang-format clang-tidy shellcheck git clang
                 python3
                 libclang-rt-14-dev
                 zip unzip xorriso
                 # release.try: the kit builds the 32-bit program and tries it under 32-bit Wine.
                 g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 wine64 wine32:i386) ;;
# The win32 thread-model compilers (the program must not need winpthreads),
# and Wine for both: wine32 runs the 32-bit program that ships.
windows) packages=(g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686-win32 binutils-mingw-w64-x86-64
                   binutils-mingw-w64-i686 wine64 wine32:i386 googletest locales xorriso clang-tidy
                   # killed_copy: strace kills a run at a chosen write.
                   strace) ;;
*) echo "ensure-packages.sh: unknown set '$1'" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing ${missing[*]}..."
export DEBIAN_FRONTEND=noninteractive
if [[ " ${missing[*]} " == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
