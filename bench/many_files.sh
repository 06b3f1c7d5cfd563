#!/usr/bin/env bash
# Thousands of files in one folder: COPY lines against one cp of them all, the growth of the
# time per COPY line from 3,000 to 30,000 files, and DELETE lines against one rm.
set -eu
KOLU=$1
. "$(dirname "$0")/lib.sh"
scratch_work
: >"$work/text"
mkdir "$work/a"
# 30,000 files of 4 KB on drive A; the scripts copy the first N of them into drive C.
head -c $((30000 * 4096)) /dev/urandom | (cd "$work/a" && split -b 4096 -a 5 --numeric-suffixes=1 --additional-suffix=.DAT - F)
copy_script() { # N: N COPY lines
  { printf 'BEGIN\n'; seq 1 "$1" | awk '{ printf "COPY(\047A:\\F%05d.DAT\047,\047C:\\F%05d.DAT\047)\n", $1, $1 }'; } >"$work/copy$1.scr"
}
empty_c() { rm -rf "$work/c"; mkdir "$work/c"; }
run_kolu() { KOLU_DRIVE_A="$work/a" KOLU_DRIVE_C="$work/c" "$KOLU" "$1" "$work/text"; }
first() { (cd "$work/a" && seq -f "F%05g.DAT" 1 "$1" | xargs cp -t "$work/c"); }

copy_script 3000
copy_script 30000
# Timed in turns, so that a change in the machine's load touches all three alike.
k3=0 c3=0 k30=0
for _ in $(seq "${RUNS:-5}"); do
  k3=$(min_of "$k3" "$(RUNS=1 best_after empty_c run_kolu "$work/copy3000.scr")")
  c3=$(min_of "$c3" "$(RUNS=1 best_after empty_c first 3000)")
  k30=$(min_of "$k30" "$(RUNS=1 best_after empty_c run_kolu "$work/copy30000.scr")")
done
[ "$(ls "$work/c" | wc -l)" = 30000 ] || { echo "copy_30000 FAILED: not every file was copied"; exit 1; }
empty_c && run_kolu "$work/copy3000.scr" && [ "$(ls "$work/c" | wc -l)" = 3000 ] && cmp -s "$work/a/F03000.DAT" "$work/c/F03000.DAT" ||
  { echo "copy_3000 FAILED: not every file was copied"; exit 1; }
echo "copy_3000_lines_vs_cp $(ratio "$k3" "$c3") (target <= 2.0)"
echo "copy_per_line_30000_vs_3000 $(ratio $((k30 / 10)) "$k3") (target <= 1.2)"

# 3,000 DELETE lines, against one rm, each in a folder of the same 3,000 files.
{ printf 'BEGIN\n'; seq 1 3000 | awk '{ printf "DELETE(\047C:\\F%05d.DAT\047)\n", $1 }'; } >"$work/delete.scr"
full_c() { empty_c; first 3000; }
remove_all() { (cd "$work/c" && rm -f -- F*.DAT); }
kd=0 rd=0
for _ in $(seq "${RUNS:-5}"); do
  kd=$(min_of "$kd" "$(RUNS=1 best_after full_c run_kolu "$work/delete.scr")")
  [ -z "$(ls "$work/c")" ] || { echo "delete FAILED: files are left"; exit 1; }
  rd=$(min_of "$rd" "$(RUNS=1 best_after full_c remove_all)")
done
echo "delete_3000_lines_vs_rm $(ratio "$kd" "$rd") (target <= 2.0)"
