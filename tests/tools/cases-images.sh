#!/usr/bin/env bash
# kolu --test with a text file named by a DOS path (text.path C:\CONFIG.SYS) and with drives
# that are disk images (drives/C.HDI, drives/A.FDI): text.expected and drives.expected are
# compared with what the run left on the drive, folder or image, and a difference is told.
HERE=$(dirname "$(realpath "$0")")/..
. "$HERE/lib/scratch.sh" "$1"
IMAGE_TOOL=$(dirname "$KOLU")/kolu_image_tool

printf "BEGIN\nMKDIR('C:\\\\APP')\nCOPY('A:\\\\NOTE.TXT','C:\\\\APP')\nAPPEND('DEVICE=C:\\\\APP\\\\NOTE.TXT')\n" >SETUP.SCR
mkdir -p a c
echo "a note" >a/NOTE.TXT
printf 'FILES=20\r\n' >c/CONFIG.SYS
printf 'FILES=20\r\nDEVICE=C:\\APP\\NOTE.TXT\r\n' >config.after

# Each case: its script, its text file on drive C, and what the drives hold after the run.
make_case() {
  local name=$1
  mkdir -p "cases/$name/drives" "cases/$name/drives.expected/C/APP"
  echo ../../SETUP.SCR >"cases/$name/script.path"
  echo 'C:\CONFIG.SYS' >"cases/$name/text.path"
  cp config.after "cases/$name/text.expected"
  cp a/NOTE.TXT "cases/$name/drives.expected/C/APP/"
}
make_case folders
cp -r a cases/folders/drives/A
cp -r c cases/folders/drives/C
make_case images
"$HERE/image/make-image" fdi cases/images/drives/A.FDI
"$HERE/image/make-image" hdi cases/images/drives/C.HDI
"$IMAGE_TOOL" pack cases/images/drives/A.FDI a
"$IMAGE_TOOL" pack cases/images/drives/C.HDI c
mkdir -p cases/images/drives.expected/A
cp a/NOTE.TXT cases/images/drives.expected/A/
# The same images, with expectations the run does not meet.
make_case wrong
cp cases/images/drives/* cases/wrong/drives/
printf 'FILES=30\r\nDEVICE=C:\\APP\\NOTE.TXT\r\n' >cases/wrong/text.expected
mkdir -p cases/wrong/drives.expected/C/NEVER
echo "another note" >cases/wrong/drives.expected/C/APP/NOTE.TXT

code=0
"$KOLU" --test cases >out 2>err || code=$?
[ "$code" = 1 ] || fail "exit code $code: $(cat out err)"
cat >want <<'OUT'
FAIL cases/wrong: the text file differs; files differ: C/APP/NOTE.TXT; missing on the drives: C/NEVER/
--- text.expected
+++ run
@@ -1,2 +1,2 @@
-FILES=30
+FILES=20
 DEVICE=C:\APP\NOTE.TXT
--- drives.expected/C/APP/NOTE.TXT
+++ drives/C/APP/NOTE.TXT
@@ -1 +1 @@
-another note
+a note
2 passed, 1 failed
OUT
tr -d "\r" <out | diff -u want - || fail "the report differs"
cmp -s cases/images/drives/C.HDI cases/wrong/drives/C.HDI || fail "the case's own image changed"
echo "cases: a DOS-path text file and image drives are compared where the run left them"
