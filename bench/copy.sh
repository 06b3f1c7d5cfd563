#!/usr/bin/env bash
# COPY of a 256 MiB file against cp on the same file system: the ratio of the best wall times
# (COPY / cp). At least 0.9 times the speed of cp is a ratio of at most 1.11.
set -eu
KOLU=$1
. "$(dirname "$0")/lib.sh"
scratch_work
mkdir "$work/a" "$work/c"
head -c $((256 << 20)) /dev/urandom >"$work/a/BIG.DAT"
: >"$work/text"
printf "BEGIN\nCOPY('A:\\\\BIG.DAT','C:\\\\BIG.DAT')\n" >"$work/copy.scr"
run_copy() { KOLU_DRIVE_A="$work/a" KOLU_DRIVE_C="$work/c" "$KOLU" "$work/copy.scr" "$work/text"; }
# Both write over a copy that exists already, as the best of several runs does anyway.
cp "$work/a/BIG.DAT" "$work/c/BIG.DAT"
# The two are timed in turns, so that a change in the machine's load touches both alike.
k=0 c=0
for _ in $(seq "${RUNS:-7}"); do
  t=$(RUNS=1 best_of run_copy)
  if [ "$k" = 0 ] || [ "$t" -lt "$k" ]; then k=$t; fi
  t=$(RUNS=1 best_of cp "$work/a/BIG.DAT" "$work/c/BIG.DAT")
  if [ "$c" = 0 ] || [ "$t" -lt "$c" ]; then c=$t; fi
done
run_copy
cmp -s "$work/a/BIG.DAT" "$work/c/BIG.DAT" || { echo "copy FAILED: the copy differs"; exit 1; }
echo "copy $(ratio "$k" "$c") (target <= 1.11)"
