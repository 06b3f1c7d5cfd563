#!/usr/bin/env bash
# The start of a run whose drive A: is a set of three floppy images against one with a single
# image: the difference of the best wall times in milliseconds, target at most 5.
set -eu
KOLU=$1
HERE=$(dirname "$(realpath "$0")")
. "$HERE/lib.sh"
scratch_work
: >"$work/text"
for n in 1 2 3; do "$HERE/../tests/image/make-image" fdi "$work/DISK$n.FDI"; done
printf 'BEGIN\n' >"$work/start.scr"
run_start() { KOLU_DRIVE_A="$1" "$KOLU" "$work/start.scr" "$work/text"; }
one=0 three=0
for _ in $(seq "${RUNS:-9}"); do
  one=$(min_of "$one" "$(RUNS=1 best_of run_start "$work/DISK1.FDI")")
  three=$(min_of "$three" "$(RUNS=1 best_of run_start "$work/DISK1.FDI,$work/DISK2.FDI,$work/DISK3.FDI")")
done
run_start "$work/DISK1.FDI,$work/DISK2.FDI,$work/DISK3.FDI" || { echo "set_start FAILED: the run on the set failed"; exit 1; }
echo "set_start $(awk -v a="$three" -v b="$one" 'BEGIN { printf "%.2f", (a - b) / 1e6 }') ms (target <= 5; one image $(awk -v b="$one" 'BEGIN { printf "%.1f", b / 1e6 }') ms)"
