#!/usr/bin/env bash
# What putting a run's changes into a hard-disk image costs: it grows with what was changed,
# not with the image. One 4 KB COPY onto a 300 MB HDI against the same onto a 4 MB one (target
# <= 1.5) and against mcopy plus a sync of the image (target <= 3.0); 1,000 COPY lines of 4 KB
# onto a 40 MB HDI against one mcopy of the files and a sync (target <= 3.0); the time per COPY
# line into one folder, 3,000 lines against 300 (target <= 1.3).
set -eu
KOLU=$1
HERE=$(dirname "$(realpath "$0")")
. "$HERE/lib.sh"
scratch_work
OFFSET=$((4096 + 69632))
export MTOOLS_SKIP_CHECK=1
mkdir "$work/a"
head -c 4096 /dev/urandom >"$work/a/SMALL.DAT"
head -c $((3000 * 4096)) /dev/urandom | (cd "$work/a" && split -b 4096 -a 4 --numeric-suffixes=1 --additional-suffix=.DAT - F)
: >"$work/text"
for mb in 4 40 300; do "$HERE/../tests/image/make-image" hdi-ide "$work/E$mb.HDI" --mb $mb; done
printf "BEGIN\nCOPY('A:\\\\SMALL.DAT','C:\\\\SMALL.DAT')\n" >"$work/one.scr"
copy_script() { # N: N COPY lines into C:\DIR
  { printf "BEGIN\nMKDIR('C:\\\\\\\\DIR')\n"; seq 1 "$1" | awk '{ printf "COPY(\047A:\\F%04d.DAT\047,\047C:\\DIR\\F%04d.DAT\047)\n", $1, $1 }'; } >"$work/copy$1.scr"
}
copy_script 300
copy_script 1000
copy_script 3000
# The copy reaches the disk before the timed run: a real image has no pages left to write.
fresh() { cp "$work/E$1.HDI" "$work/C.HDI" && sync "$work/C.HDI"; }
run_kolu() { KOLU_DRIVE_A="$work/a" KOLU_DRIVE_C="$work/C.HDI" "$KOLU" "$1" "$work/text"; }
mcopy_one() { mcopy -o -i "$work/C.HDI@@$OFFSET" "$work/a/SMALL.DAT" ::SMALL.DAT && sync "$work/C.HDI"; }
mcopy_many() { mmd -i "$work/C.HDI@@$OFFSET" ::DIR && (cd "$work/a" && mcopy -i "$work/C.HDI@@$OFFSET" $(seq -f "F%04g.DAT" 1 1000) ::DIR) && sync "$work/C.HDI"; }
f300() { fresh 300; }
f4() { fresh 4; }
f40() { fresh 40; }
big=0 small=0 mc=0 k1000=0 m1000=0 k300=0 k3000=0
for _ in $(seq "${RUNS:-5}"); do
  big=$(min_of "$big" "$(RUNS=1 best_after f300 run_kolu "$work/one.scr")")
  small=$(min_of "$small" "$(RUNS=1 best_after f4 run_kolu "$work/one.scr")")
  mc=$(min_of "$mc" "$(RUNS=1 best_after f300 mcopy_one)")
  k1000=$(min_of "$k1000" "$(RUNS=1 best_after f40 run_kolu "$work/copy1000.scr")")
  m1000=$(min_of "$m1000" "$(RUNS=1 best_after f40 mcopy_many)")
  k300=$(min_of "$k300" "$(RUNS=1 best_after f40 run_kolu "$work/copy300.scr")")
  k3000=$(min_of "$k3000" "$(RUNS=1 best_after f40 run_kolu "$work/copy3000.scr")")
done
f40 && run_kolu "$work/copy3000.scr" >/dev/null 2>&1 && rm -rf "$work/got" &&
  "$(dirname "$KOLU")/kolu_image_tool" unpack "$work/C.HDI" "$work/got" && cmp -s "$work/a/F3000.DAT" "$work/got/DIR/F3000.DAT" &&
  [ "$(ls "$work/got/DIR" | wc -l)" = 3000 ] || { echo "image_commit FAILED: the 3,000 files are not on the image"; exit 1; }
echo "image_copy_300mb_vs_4mb $(ratio "$big" "$small") (target <= 1.5)"
echo "image_copy_300mb_vs_mcopy_sync $(ratio "$big" "$mc") (target <= 3.0)"
echo "image_copy_1000_files_40mb_vs_mcopy $(ratio "$k1000" "$m1000") (target <= 3.0)"
echo "image_copy_per_line_3000_vs_300 $(ratio $((k3000 / 10)) "$k300") (target <= 1.3)"
