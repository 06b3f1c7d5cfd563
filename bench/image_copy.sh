#!/usr/bin/env bash
# COPY of a 1 MB file into a disk image against the same COPY onto a folder: the ratio of the
# best wall times (image / folder), target at most 2, on a 2HD floppy image (FDI). The same on a
# 10 MB hard-disk image (HDI) is shown beside it: a run that changed an image writes the whole
# image anew and flushes it before renaming it over the old one, so that line grows with the
# image's size (and shrinks to the floppy's where the file system shares blocks between files).
set -eu
KOLU=$1
HERE=$(dirname "$(realpath "$0")")
. "$HERE/lib.sh"
scratch_work
mkdir "$work/a" "$work/c"
head -c $((1 << 20)) /dev/urandom >"$work/a/BIG.DAT"
"$HERE/../tests/image/make-image" fdi "$work/C.FDI"
"$HERE/../tests/image/make-image" hdi-ide "$work/C.HDI"
: >"$work/text"
printf "BEGIN\nCOPY('A:\\\\BIG.DAT','C:\\\\BIG.DAT')\n" >"$work/copy.scr"
run_copy() { KOLU_DRIVE_A="$work/a" KOLU_DRIVE_C="$1" "$KOLU" "$work/copy.scr" "$work/text"; }
# Every run writes over a copy that exists already, as the best of several runs does anyway.
run_copy "$work/c"
run_copy "$work/C.FDI"
run_copy "$work/C.HDI"
folder=0 fdi=0 hdi=0
for _ in $(seq "${RUNS:-9}"); do
  t=$(RUNS=1 best_of run_copy "$work/c")
  if [ "$folder" = 0 ] || [ "$t" -lt "$folder" ]; then folder=$t; fi
  t=$(RUNS=1 best_of run_copy "$work/C.FDI")
  if [ "$fdi" = 0 ] || [ "$t" -lt "$fdi" ]; then fdi=$t; fi
  t=$(RUNS=1 best_of run_copy "$work/C.HDI")
  if [ "$hdi" = 0 ] || [ "$t" -lt "$hdi" ]; then hdi=$t; fi
done
"$(dirname "$KOLU")/kolu_image_tool" unpack "$work/C.FDI" "$work/out"
cmp -s "$work/a/BIG.DAT" "$work/out/BIG.DAT" || { echo "image_copy FAILED: the copy differs"; exit 1; }
echo "image_copy $(ratio "$fdi" "$folder") (target <= 2.0; 10 MB HDI: $(ratio "$hdi" "$folder"))"
