#!/usr/bin/env bash
# Thousands of files in one folder: COPY lines against one cp of them all, the growth of the
# time per COPY line from 3,000 to 30,000 files, and DELETE lines against one rm.
set -eu
KOLU=$1
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/text"
mkdir "$work/a"
# 30,000 files of 4 KB on drive A; the scripts copy the first N of them into drive C.
head -c $((30000 * 4096)) /dev/urandom | (cd "$work/a" && split -b 4096 -a 5 --numeric-suffixes=1 --additional-suffix=.DAT - F)
copy_script() { # N: N COPY lines
  { printf 'BEGIN\n'; seq 1 "$1" | awk '{ printf "COPY(\047A:\\F%05d.DAT\047,\047C:\\F%05d.DAT\047)\n", $1, $1 }'; } >"$work/copy$1.scr"
}
# Times "$@" with an empty drive C made before each run; prints the best wall time in ns.
best_into_empty() {
  local best=0 t0 t1 d
  for _ in $(seq "${RUNS:-5}"); do
    rm -rf "$work/c"; mkdir "$work/c"; sync -f "$work" 2>/dev/null || true
    t0=$(now_ns); "$@" >/dev/null 2>&1; t1=$(now_ns)
    d=$((t1 - t0))
    if [ "$best" = 0 ] || [ "$d" -lt "$best" ]; then best=$d; fi
  done
  echo "$best"
}
run_kolu() { KOLU_DRIVE_A="$work/a" KOLU_DRIVE_C="$work/c" "$KOLU" "$1" "$work/text"; }
first() { (cd "$work/a" && seq -f "F%05g.DAT" 1 "$1" | xargs cp -t "$work/c"); }

copy_script 3000
copy_script 30000
k3=$(best_into_empty run_kolu "$work/copy3000.scr")
[ "$(ls "$work/c" | wc -l)" = 3000 ] || { echo "copy_3000 FAILED: not every file was copied"; exit 1; }
c3=$(best_into_empty first 3000)
echo "copy_3000_lines_vs_cp $(ratio "$k3" "$c3") (target <= 2.0)"
k30=$(RUNS=3 best_into_empty run_kolu "$work/copy30000.scr")
[ "$(ls "$work/c" | wc -l)" = 30000 ] || { echo "copy_30000 FAILED: not every file was copied"; exit 1; }
echo "copy_per_line_30000_vs_3000 $(ratio $((k30 / 10)) "$k3") (target <= 1.2)"

# 3,000 DELETE lines, against one rm, each in a folder of the same 3,000 files.
{ printf 'BEGIN\n'; seq 1 3000 | awk '{ printf "DELETE(\047C:\\F%05d.DAT\047)\n", $1 }'; } >"$work/delete.scr"
best_from_full() {
  local best=0 t0 t1 d
  for _ in $(seq "${RUNS:-5}"); do
    rm -rf "$work/c"; mkdir "$work/c"; first 3000
    t0=$(now_ns); "$@" >/dev/null 2>&1; t1=$(now_ns)
    d=$((t1 - t0))
    if [ "$best" = 0 ] || [ "$d" -lt "$best" ]; then best=$d; fi
  done
  echo "$best"
}
remove_all() { (cd "$work/c" && rm -f -- F*.DAT); }
kd=$(best_from_full run_kolu "$work/delete.scr")
[ -z "$(ls "$work/c")" ] || { echo "delete FAILED: files are left"; exit 1; }
rd=$(best_from_full remove_all)
echo "delete_3000_lines_vs_rm $(ratio "$kd" "$rd") (target <= 2.0)"
