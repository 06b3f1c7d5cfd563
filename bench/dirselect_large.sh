#!/usr/bin/env bash
# DIRSELECT over 100,000 directories against find, with its peak memory, and over a tree like
# /usr (folders holding hundreds of files with long names) against find: the ratios of the best
# wall times (DIRSELECT up to its first key wait / find DIR -type d).
set -eu
KOLU=$1
. "$(dirname "$0")/lib.sh"
scratch_work
: >"$work/text"
printf "VAR\nS:STRING\nBEGIN\nS = DIRSELECT('A:\\\\',3,15)\n" >"$work/dirselect.scr"
run_dirselect() { KOLU_DRIVE_A="$1" KOLU_KEYS= "$KOLU" "$work/dirselect.scr" "$work/text"; }
# Peak resident memory of one run over the folder, in MB.
peak_mb() {
  KOLU_DRIVE_A="$1" KOLU_KEYS= /usr/bin/time -f %M -o "$work/peak" "$KOLU" "$work/dirselect.scr" "$work/text" >/dev/null 2>&1 || true
  awk 'END { printf "%.1f", $1 / 1024 }' "$work/peak"
}

# 10 directories, 100 in each, 100 in each of those: 101,010.
wide=$work/wide
for a in $(seq -w 1 10); do
  for b in $(seq -w 1 100); do printf "$wide/dir$a/sub$b/leaf%03d\n" $(seq 1 100); done
done | xargs mkdir -p
k=$(RUNS=${RUNS:-5} best_of run_dirselect "$wide")
f=$(RUNS=${RUNS:-5} best_of find "$wide" -type d)
echo "dirselect_100000_vs_find $(ratio "$k" "$f") (target <= 1.5)"
echo "dirselect_100000_peak_mb $(peak_mb "$wide") (target <= 64)"
rm -rf "$wide"

# 2,020 folders over three levels, each holding 150 files whose long names share their start
# (beside its folders, in the upper two levels).
usr=$work/usr
for a in $(seq -w 1 20); do
  for b in $(seq -w 1 100); do echo "$usr/share-$a/package-documentation-$b"; done
done | xargs mkdir -p
for d in "$usr" "$usr"/share-*; do
  (cd "$d" && seq -f "shared-library-object-%03g.so.1.2" 1 150 | xargs touch)
done
for d in "$usr"/share-*/package-documentation-*; do
  (cd "$d" && seq -f "changelog-of-release-%03g.Debian.gz" 1 150 | xargs touch)
done
k=$(RUNS=${RUNS:-5} best_of run_dirselect "$usr")
f=$(RUNS=${RUNS:-5} best_of find "$usr" -type d)
echo "dirselect_usr_like_vs_find $(ratio "$k" "$f") (target <= 2.0)"
