#!/usr/bin/env bash
# DIRSELECT of a hard-disk image holding 500 directories against the same tree in a folder: the
# ratio of the best wall times (image / folder, up to the first key wait). Target: at most 2.
set -eu
KOLU=$1
HERE=$(dirname "$(realpath "$0")")
. "$HERE/lib.sh"
scratch_work
# 20 directories with 24 in each: 20 + 480 = 500.
tree=$work/tree
for a in $(seq -w 1 20); do mkdir -p $(printf "$tree/TOP$a/SUB%02d " $(seq 1 24)); done
"$HERE/../tests/image/make-image" hdi-ide "$work/C.HDI"
"$(dirname "$KOLU")/kolu_image_tool" pack "$work/C.HDI" "$tree"
: >"$work/text"
printf "VAR\nS:STRING\nBEGIN\nS = DIRSELECT('C:\\\\',3,15)\n" >"$work/dirselect.scr"
# An empty key script: the run ends at the first key wait, after the whole tree is read.
run_dirselect() { KOLU_DRIVE_C="$1" KOLU_KEYS= "$KOLU" "$work/dirselect.scr" "$work/text"; }
for drive in "$tree" "$work/C.HDI"; do
  KOLU_DRIVE_C="$drive" KOLU_KEYS= KOLU_SCREEN="$work/screen" "$KOLU" "$work/dirselect.scr" "$work/text" >/dev/null 2>&1 || true
  grep -q "Now Reading Directorys──────500─" "$work/screen" ||
    { echo "image_dirselect FAILED: the scan of $drive did not count 500 directories"; exit 1; }
done
folder=0 image=0
for _ in $(seq "${RUNS:-9}"); do
  t=$(RUNS=1 best_of run_dirselect "$tree")
  if [ "$folder" = 0 ] || [ "$t" -lt "$folder" ]; then folder=$t; fi
  t=$(RUNS=1 best_of run_dirselect "$work/C.HDI")
  if [ "$image" = 0 ] || [ "$t" -lt "$image" ]; then image=$t; fi
done
echo "image_dirselect $(ratio "$image" "$folder") (target <= 2.0)"
