#!/usr/bin/env bash
# A journaled installation onto a hard-disk image, then undone: the image holds the same names
# and contents as before (its bytes may differ: a filesystem keeps no record of what it
# freed), an undo run twice changes nothing the second time, and a dry run leaves the image
# byte for byte as it was.
HERE=$(dirname "$(realpath "$0")")/..
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"
# The journal lies outside the working directory, which stands in as a drive the script could write.
jdir=$(mktemp -d) && trap 'rm -rf "$work" "$jdir"' EXIT && J=$jdir/journal
TOOL=$(dirname "$KOLU")/kolu_image_tool
mkdir a seed
printf 'new data' >a/DATA.TXT
printf 'FILES=20\r\n' >seed/CONFIG.SYS
printf 'old data' >seed/OLD.TXT
mkdir seed/EMPTY
: >text
cat >install.scr <<'SCRIPT'
BEGIN
MKDIR('C:\NEW')
COPY('A:\DATA.TXT','C:\NEW\')
COPY('A:\DATA.TXT','C:\OLD.TXT')
DELETE('C:\CONFIG.SYS')
RMDIR('C:\EMPTY')
SCRIPT
"$HERE/image/make-image" hdi C.HDI || fail "no image"
"$TOOL" pack C.HDI seed || fail "the seed cannot be packed"
"$TOOL" unpack C.HDI before || fail "the image cannot be unpacked"
export KOLU_DRIVE_A=$work/a KOLU_DRIVE_C=C.HDI

cp C.HDI image.before
"$KOLU" --dry-run install.scr text >plan 2>&1 || fail "dry run: exit code $? ($(cat plan))"
cmp -s C.HDI image.before || fail "the dry run changed the image"
grep -q 'deleted         C:\\CONFIG.SYS' plan || fail "the plan misses the deleted CONFIG.SYS: $(cat plan)"

"$KOLU" --journal "$J" install.scr text >out 2>&1 || fail "install: exit code $? ($(cat out))"
"$TOOL" unpack C.HDI installed
[ -f installed/NEW/DATA.TXT ] && [ ! -e installed/CONFIG.SYS ] && [ ! -e installed/EMPTY ] ||
  fail "the installation did not make its changes"
"$KOLU" --undo "$J" >undo 2>&1 || fail "undo: exit code $? ($(cat undo))"
"$TOOL" unpack C.HDI undone
diff -r before undone >difference || fail "the image differs after the undo: $(cat difference) $(cat undo)"
"$KOLU" --undo "$J" >again 2>&1 || fail "second undo: exit code $? ($(cat again))"
grep -q '^\(removed\|restored\|put back\) ' again && fail "the second undo changed something: $(cat again)"
echo "journal on an image ok"
