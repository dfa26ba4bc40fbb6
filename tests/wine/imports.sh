#!/usr/bin/env bash
# Fails, naming each one, on every function the program file imports that
# its list of allowed imports does not hold, and on a PE header asking for a
# later Windows than the list allows. A toolchain update cannot then make
# the program refuse to start on an old Windows without this test saying so.
#
#   imports.sh PROGRAM OBJDUMP ALLOWED_LIST [WIN95_KERNEL32_EXPORTS]
#
# ALLOWED_LIST: "# max-version: MAJOR.MINOR" (optional), then one import a
# line: DLL FUNCTION, then why it is safe. With WIN95_KERNEL32_EXPORTS, every
# KERNEL32 function on the list must be one that Windows 95 exported.
set -uo pipefail
program=$1 objdump=$2 allowed=$3 win95=${4:-}
status=0
fail() { echo "FAIL: $*"; status=1; }

header=$("$objdump" -p "$program") || { echo "FAIL: $objdump cannot read $program"; exit 1; }
# "DLL FUNCTION", upper-case DLL, for each entry of the import table.
imports=$(awk '/^\tDLL Name: /{dll=toupper($3); next}
               dll != "" && /^\t[0-9a-f]+\t/{print dll, $NF}
               /^$/{dll=""}' <<<"$header" | sort -u)
[ -n "$imports" ] || { echo "FAIL: no import table read from $program"; exit 1; }
listed=$(awk '!/^#/ && NF >= 2 {print toupper($1), $2}' "$allowed" | sort -u)

while read -r entry; do
  grep -qxF "$entry" <<<"$listed" || fail "imports ${entry/ /!}, which is not on $(basename "$allowed")"
done <<<"$imports"
[ $status -ne 0 ] || echo "$(wc -l <<<"$imports") imports, all on the list"

if [ -n "$win95" ]; then
  exports=$(grep -v '^#' "$win95" | tr -s ' \t' '\n')
  while read -r dll function; do
    [ "$dll" = KERNEL32.DLL ] || continue
    grep -qxF "$function" <<<"$exports" || fail "$function is on the list but Windows 95 has no such KERNEL32 function"
  done <<<"$listed"
fi

max=$(sed -n 's/^# max-version: *//p' "$allowed")
if [ -n "$max" ]; then
  for field in OSystem Subsystem; do
    major=$(awk -v f="Major${field}Version" '$1 == f {print $2}' <<<"$header")
    minor=$(awk -v f="Minor${field}Version" '$1 == f {print $2}' <<<"$header")
    if [ -z "$major" ] || [ -z "$minor" ]; then
      fail "no ${field} version in the PE header"
      continue
    fi
    if [ $((major * 100 + minor)) -gt $((${max%.*} * 100 + ${max#*.})) ]; then
      fail "the PE header asks for ${field} version $major.$minor; at most $max starts everywhere"
    else
      echo "${field} version $major.$minor"
    fi
  done
fi
exit $status
