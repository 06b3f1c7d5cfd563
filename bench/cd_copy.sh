#!/usr/bin/env bash
# COPY of 1,000 files out of an ISO 9660 image against the same COPY out of a folder holding the
# same files: the ratio of the best wall times (ISO / folder), target at most 1.5.
set -eu
KOLU=$1
HERE=$(dirname "$(realpath "$0")")
. "$HERE/lib.sh"
scratch_work
: >"$work/text"
mkdir -p "$work/d/FILES"
# 1,000 files of 4 KB, 8.3 names that an ISO of level 1 keeps.
head -c $((1000 * 4096)) /dev/urandom | (cd "$work/d/FILES" && split -b 4096 -a 4 --numeric-suffixes=1 --additional-suffix=.DAT - F)
"$HERE/../tests/image/make-cd" "$work/d" "$work/D.ISO" iso
{ printf 'BEGIN\n'; seq 1 1000 | awk '{ printf "COPY(\047D:\\FILES\\F%04d.DAT\047,\047C:\\F%04d.DAT\047)\n", $1, $1 }'; } >"$work/copy.scr"
empty_c() { rm -rf "$work/c"; mkdir "$work/c"; }
run_copy() { KOLU_DRIVE_D="$1" KOLU_DRIVE_C="$work/c" "$KOLU" "$work/copy.scr" "$work/text"; }
iso=0 folder=0
for _ in $(seq "${RUNS:-5}"); do
  iso=$(min_of "$iso" "$(RUNS=1 best_after empty_c run_copy "$work/D.ISO")")
  folder=$(min_of "$folder" "$(RUNS=1 best_after empty_c run_copy "$work/d")")
done
empty_c && run_copy "$work/D.ISO" 2>/dev/null && [ "$(ls "$work/c" | wc -l)" = 1000 ] && cmp -s "$work/d/FILES/F1000.DAT" "$work/c/F1000.DAT" ||
  { echo "cd_copy FAILED: not every file was copied"; exit 1; }
echo "cd_copy $(ratio "$iso" "$folder") (target <= 1.5)"
