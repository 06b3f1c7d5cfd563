#!/usr/bin/env bash
# kolu-image against mtools on a 40 MB hard-disk image (HDI): put of 1,000 files of 4 KB into a
# folder against one mcopy call doing the same (target at most 2), and ls -R of the filled
# image against mdir -/ (target at most 1.5). Each put starts from the same fresh image.
set -eu
KOLU=$1
K=$(dirname "$KOLU")/kolu-image
. "$(dirname "$0")/lib.sh"
scratch_work
mkdir "$work/files"
head -c $((1000 * 4096)) /dev/urandom | (cd "$work/files" && split -b 4096 -a 4 --numeric-suffixes=1 --additional-suffix=.DAT - F)
"$K" create "$work/BASE.HDI" --disk 40M >/dev/null
"$K" mkdir "$work/BASE.HDI" '\F'
offset=$("$K" info --json "$work/BASE.HDI" | python3 -c 'import json,sys; print(json.load(sys.stdin)["filesystems"][0]["offset"])')
printf 'mtools_skip_check=1\n' >"$work/mtoolsrc"
export MTOOLSRC=$work/mtoolsrc
fresh() { cp "$work/BASE.HDI" "$work/HDD.HDI"; }
kolu_put() { "$K" put "$work/HDD.HDI" "$work"/files/* '\F'; }
mtools_put() { mcopy -i "$work/HDD.HDI@@$offset" "$work"/files/* ::/F; }
kolu_ls() { "$K" ls -R "$work/HDD.HDI"; }
mtools_ls() { mdir -/ -i "$work/HDD.HDI@@$offset" ::; }
kp=0 mp=0
for _ in $(seq "${RUNS:-5}"); do
  kp=$(min_of "$kp" "$(RUNS=1 best_after fresh kolu_put)")
  mp=$(min_of "$mp" "$(RUNS=1 best_after fresh mtools_put)")
done
fresh && kolu_put
[ "$("$K" ls "$work/HDD.HDI" '\F' | wc -l)" = 1000 ] || { echo "image_tool_put FAILED: not every file was put"; exit 1; }
# A listing takes a few milliseconds: many turns, so that the best of each is its own.
kl=0 ml=0
for _ in $(seq $((4 * ${RUNS:-5}))); do
  kl=$(min_of "$kl" "$(RUNS=1 best_of kolu_ls)")
  ml=$(min_of "$ml" "$(RUNS=1 best_of mtools_ls)")
done
echo "image_tool_put $(ratio "$kp" "$mp") (target <= 2.0)"
echo "image_tool_ls $(ratio "$kl" "$ml") (target <= 1.5)"
