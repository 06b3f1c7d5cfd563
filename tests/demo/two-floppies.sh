#!/usr/bin/env bash
# A two-floppy installation from a set of two FDI images onto an HDI hard disk, unattended: the
# script on disk 1 copies from both disks and asks for the second with a key wait, which the one
# key of the key script answers; the second disk goes in by itself for its first path, the
# first again for the last, the run report names both changes, --strict counts them as notes,
# and both floppies and the hard disk stay clean. A CD-ROM image of the same files then
# installs the same way.
set -eu
ROOT=$(dirname "$(realpath "$0")")/../..
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"
TOOL=$(dirname "$KOLU")/kolu_image_tool
"$ROOT/tests/image/make-image" fdi DISK1.FDI
"$ROOT/tests/image/make-image" fdi DISK2.FDI
"$ROOT/tests/image/make-image" hdi-ide HDD.HDI
mkdir -p disk1 disk2/DATA2 hdd/GAME
cat >disk1/INSTALL.SCR <<'SCR'
BEGIN
COPY('A:\GAME.EXE','C:\GAME\GAME.EXE')
PRINT(1,1,7,'Insert disk 2 and press a key')
PAUSE(30000)
COPY('A:\DATA2\GAME.DAT','C:\GAME\GAME.DAT')
COPY('A:\README.DOC','C:\GAME\README.DOC')
SCR
printf 'program\r\n' >disk1/GAME.EXE
printf 'read me\r\n' >disk1/README.DOC
printf 'data\r\n' >disk2/DATA2/GAME.DAT
: >text
"$TOOL" pack DISK1.FDI disk1
"$TOOL" pack DISK2.FDI disk2
"$TOOL" pack HDD.HDI hdd
"$KOLU" --strict --drive A=DISK1.FDI,DISK2.FDI --drive C=HDD.HDI --keys Space 'A:\INSTALL.SCR' text >out 2>err ||
  fail "exit code $? ($(cat out err))"
printf '%s\n' 'kolu: A: DISK2.FDI in for A:\DATA2\GAME.DAT (line 5)' 'kolu: A: DISK1.FDI in for A:\README.DOC (line 6)' |
  diff -u - err || fail "the run report differs"
"$ROOT/tests/image/fsck-clean" DISK1.FDI 4096 || fail "disk 1 is not clean"
"$ROOT/tests/image/fsck-clean" DISK2.FDI 4096 || fail "disk 2 is not clean"
"$ROOT/tests/image/fsck-clean" HDD.HDI $((4096 + 69632)) || fail "the hard disk is not clean"
"$TOOL" unpack HDD.HDI got
cmp -s disk1/GAME.EXE got/GAME/GAME.EXE && cmp -s disk2/DATA2/GAME.DAT got/GAME/GAME.DAT &&
  cmp -s disk1/README.DOC got/GAME/README.DOC || fail "the installed files differ: $(ls -R got)"

# The same files on one CD-ROM: nothing to change, nothing to report but the drive that can only
# be read (which --strict would refuse to start with).
mkdir cd && cp -R disk1/. disk2/. cd/
"$ROOT/tests/image/make-cd" cd GAME.ISO iso
"$ROOT/tests/image/make-image" hdi-ide HDD2.HDI
"$TOOL" pack HDD2.HDI hdd
"$KOLU" --drive A=GAME.ISO --drive C=HDD2.HDI --keys Space 'A:\INSTALL.SCR' text >out 2>err ||
  fail "from the CD: exit code $? ($(cat out err))"
[ "$(cat err)" = "kolu: drive A: GAME.ISO: a CD-ROM; the drive can only be read" ] || fail "from the CD: $(cat err)"
"$TOOL" unpack HDD2.HDI got2
diff -r got got2 || fail "the CD installed other files"
echo PASS
