#!/usr/bin/env bash
# How a run tells about its images: a malformed image ends the run before the script with exit
# code 65 and one line; an image that can only be read is a drive all the same and one line at
# the end says why; an image whose changes cannot be put in place (a file-size limit stands for
# a full host disk) stays as it was, with one line and exit code 101; a full image is a short
# COPY and a clean filesystem.
set -u
KOLU=$(realpath "$1")
HERE=$(dirname "$(realpath "$0")")/..
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }
mkdir a
head -c 2000000 /dev/urandom >a/BIG.DAT
echo hello >a/SMALL.TXT
: >text
printf "BEGIN\nCOPY('A:\\\\SMALL.TXT','C:\\\\')\n" >small.scr

"$HERE/image/make-image" fdi GOOD.FDI
head -c 100000 GOOD.FDI >CUT.FDI
KOLU_DRIVE_A=a KOLU_DRIVE_C=CUT.FDI "$KOLU" small.scr text >out 2>err
rc=$?
[ "$rc" = 65 ] || fail "a cut FDI ended with $rc"
[ "$(cat err)" = "kolu: CUT.FDI: the header gives 4096 bytes of header and 1261568 bytes of data, the file holds 100000 bytes" ] ||
  fail "a cut FDI reported: $(cat err)"

"$HERE/image/make-image" d88 ODD.D88 --odd
cp ODD.D88 ODD.before
printf "BEGIN\nCOPY('C:\\\\NONE','A:\\\\')\nCOPY('A:\\\\SMALL.TXT','C:\\\\')\n" >odd.scr
KOLU_DRIVE_A=a KOLU_DRIVE_C=ODD.D88 "$KOLU" odd.scr text >out 2>err
rc=$?
[ "$rc" = 0 ] || fail "a COPY onto a D88 that can only be read ended with $rc: $(cat err)"
[ "$(cat err)" = "kolu: drive C: $work/ODD.D88: not every sector is there with 1024 bytes; the drive can only be read" ] ||
  fail "the D88 that can only be read reported: $(cat err)"
cmp -s ODD.D88 ODD.before || fail "the D88 that can only be read changed"

cp GOOD.FDI LIMIT.FDI
(ulimit -f 1000; KOLU_DRIVE_A=a KOLU_DRIVE_C=LIMIT.FDI "$KOLU" small.scr text >out 2>err)
rc=$?
[ "$rc" = 101 ] || fail "an image that could not be put in place ended with $rc: $(cat err)"
grep -q "^kolu: LIMIT.FDI: the run's changes could not be put in place (File too large); the image is as it was$" err ||
  fail "an image that could not be put in place reported: $(cat err)"
cmp -s LIMIT.FDI GOOD.FDI || fail "an image that could not be put in place changed"
[ -z "$(ls -A | grep kolu-image)" ] || fail "the new file of the image was left behind"

cp GOOD.FDI FULL.FDI
printf "BEGIN\nCOPY('A:\\\\BIG.DAT','C:\\\\')\nMKDIR('C:\\\\WENT.ON')\n" >full.scr
KOLU_DRIVE_A=a KOLU_DRIVE_C=FULL.FDI "$KOLU" full.scr text >out 2>err
rc=$?
[ "$rc" = 0 ] && [ ! -s err ] || fail "COPY onto a full image ended with $rc: $(cat err)"
"$HERE/image/fsck-clean" FULL.FDI 4096 || fail "the full image is not clean"
"$(dirname "$KOLU")/kolu_image_tool" unpack FULL.FDI got
[ "$(wc -c <got/BIG.DAT)" = $(( 1221 * 1024 )) ] || fail "the copy on the full image holds $(wc -c <got/BIG.DAT) bytes"
cmp -s -n $(( 1221 * 1024 )) a/BIG.DAT got/BIG.DAT || fail "the copy on the full image is not the start of the source"
[ -d got/WENT.ON ] && fail "MKDIR on the full image made a directory"
echo "image ends ok"
