# shellcheck shell=bash
# Waiting for a drive's type under Wine. Sourced, not run, after
# wine-env.sh.
#
# Wine reports a drive newly set in HKLM\Software\Wine\Drives by its old
# type for several seconds (a new cdrom drive as a fixed disk). Before a run
# that depends on the type, ask until the drive reports it.

# wait_drive_type PROBE ROOT TYPE [SECONDS]: asks PROBE (drive_type.exe)
# for the type of ROOT (such as 'D:\') until it answers TYPE (5 a CD-ROM,
# 4 a network drive); gives up after SECONDS (120 unless given). Succeeds
# once the drive reports TYPE; fails, printing the last answer, when it
# never did.
wait_drive_type() {
  local probe=$1 root=$2 want=$3 limit=${4:-120} answer="" start=$SECONDS
  : "${wine:?wine-env.sh names the wine program}"
  [ -f "$probe" ] || { echo "no drive type probe at $probe"; return 1; }
  while :; do
    answer=$("$wine" "$probe" "$root" </dev/null 2>/dev/null | tr -d '\r')
    [ "$answer" = "$want" ] && return 0
    if [ $((SECONDS - start)) -ge "$limit" ]; then
      echo "drive $root still reports type ${answer:-(no answer)}, not $want, after $limit s"
      return 1
    fi
    sleep 0.5
  done
}
