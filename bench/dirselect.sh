#!/usr/bin/env bash
# DIRSELECT on a tree of 5,000 directories against find on the same tree: the ratio of the best
# wall times (DIRSELECT up to its first key wait / find DIR -type d). Target: at most 2.
set -eu
KOLU=$1
. "$(dirname "$0")/lib.sh"
scratch_work
# 8 directories, 8 in each, 77 in each of those: 8 + 64 + 4928 = 5000, with host names in
# lower case, as a Linux tree has them.
tree=$work/tree
for a in $(seq -w 1 8); do
  for b in $(seq -w 1 8); do
    mkdir -p $(printf "$tree/top$a/mid$b/leaf%02d " $(seq 1 77))
  done
done
count=$(find "$tree" -mindepth 1 -type d | wc -l)
[ "$count" = 5000 ] || { echo "dirselect FAILED: the tree has $count directories"; exit 1; }
: >"$work/text"
printf "VAR\nS:STRING\nBEGIN\nS = DIRSELECT('A:\\\\',3,15)\n" >"$work/dirselect.scr"
# An empty key script: the run ends at the first key wait, after the whole tree is read.
run_dirselect() { KOLU_DRIVE_A="$tree" KOLU_KEYS= KOLU_SCREEN="$work/screen" "$KOLU" "$work/dirselect.scr" "$work/text"; }
run_dirselect >/dev/null 2>&1 || true
grep -q "Now Reading Directorys──────5000─" "$work/screen" ||
  { echo "dirselect FAILED: the scan did not count 5000 directories"; exit 1; }
rm -f "$work/screen"
run_dirselect_plain() { KOLU_DRIVE_A="$tree" KOLU_KEYS= "$KOLU" "$work/dirselect.scr" "$work/text"; }
k=$(RUNS=${RUNS:-7} best_of run_dirselect_plain)
f=$(RUNS=${RUNS:-7} best_of find "$tree" -type d)
echo "dirselect_vs_find $(ratio "$k" "$f") (target <= 2.0)"
