#!/usr/bin/env bash
# The dry run at the cost of the real one: 3,000 COPY lines into one folder under --dry-run
# against the real run (target <= 1.5); the peak memory of a dry run copying two files of
# 1 GiB (target < 128 MB) and of a real run putting 30,000 files of 4 KB into one folder of a
# 300 MB hard-disk image (target < 32 MB).
set -eu
KOLU=$1
HERE=$(dirname "$(realpath "$0")")
. "$HERE/lib.sh"
scratch_work
peak_mb() {
  /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1 || { echo "dry_run FAILED: $*"; exit 1; }
  awk 'END { printf "%.1f", $1 / 1024 }' "$work/peak"
}
: >"$work/text"
mkdir "$work/a"
head -c $((30000 * 4096)) /dev/urandom | (cd "$work/a" && split -b 4096 -a 5 --numeric-suffixes=1 --additional-suffix=.DAT - F)
{ printf 'BEGIN\n'; seq 1 3000 | awk '{ printf "COPY(\047A:\\F%05d.DAT\047,\047C:\\F%05d.DAT\047)\n", $1, $1 }'; } >"$work/copy.scr"
empty_c() { rm -rf "$work/c"; mkdir "$work/c"; }
run_kolu() { KOLU_DRIVE_A="$work/a" KOLU_DRIVE_C="$work/c" "$KOLU" "$@" "$work/copy.scr" "$work/text"; }
dry=0 real=0
for _ in $(seq "${RUNS:-5}"); do
  dry=$(min_of "$dry" "$(RUNS=1 best_after empty_c run_kolu --dry-run)")
  real=$(min_of "$real" "$(RUNS=1 best_after empty_c run_kolu)")
done
empty_c && run_kolu --dry-run >"$work/plan" 2>&1 && [ -z "$(ls "$work/c")" ] && [ "$(grep -c 'created ' "$work/plan")" = 3000 ] ||
  { echo "dry_run FAILED: the dry run changed the folder or did not list every file"; exit 1; }
echo "dry_run_3000_copies_vs_real $(ratio "$dry" "$real") (target <= 1.5)"

mkdir "$work/big"
head -c $((1 << 30)) /dev/zero >"$work/big/ONE.DAT"
cp "$work/big/ONE.DAT" "$work/big/TWO.DAT"
printf "BEGIN\nCOPY('A:\\\\ONE.DAT','C:\\\\ONE.DAT')\nCOPY('A:\\\\TWO.DAT','C:\\\\TWO.DAT')\n" >"$work/big.scr"
empty_c
echo "dry_run_two_1gib_copies_peak_mb $(KOLU_DRIVE_A="$work/big" KOLU_DRIVE_C="$work/c" peak_mb "$KOLU" --dry-run "$work/big.scr" "$work/text") (target < 128)"
rm -rf "$work/big"

"$HERE/../tests/image/make-image" hdi-ide "$work/C.HDI" --mb 300
{ printf "BEGIN\nMKDIR('C:\\\\\\\\DIR')\n"; seq 1 30000 | awk '{ printf "COPY(\047A:\\F%05d.DAT\047,\047C:\\DIR\\F%05d.DAT\047)\n", $1, $1 }'; } >"$work/many.scr"
echo "image_30000_files_peak_mb $(KOLU_DRIVE_A="$work/a" KOLU_DRIVE_C="$work/C.HDI" peak_mb "$KOLU" "$work/many.scr" "$work/text") (target < 32)"
rm -rf "$work/got" && "$(dirname "$KOLU")/kolu_image_tool" unpack "$work/C.HDI" "$work/got" &&
  [ "$(ls "$work/got/DIR" | wc -l)" = 30000 ] && cmp -s "$work/a/F30000.DAT" "$work/got/DIR/F30000.DAT" ||
  { echo "dry_run FAILED: the 30,000 files are not on the image"; exit 1; }
