#!/usr/bin/env bash
# The sample installation from an FDI floppy image onto the two partitions of an HDI hard-disk
# image (256-byte sectors; FAT16 with 1024- and 2048-byte logical sectors), unattended, with the
# script on the floppy and CONFIG.SYS on the hard disk named by their DOS paths: the same final
# screen as on folders, both images clean for fsck.fat, and mtools reads back the installed
# files and the edited CONFIG.SYS byte for byte.
set -eu
ROOT=$(dirname "$(realpath "$0")")/../..
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"
TOOL=$(dirname "$KOLU")/kolu_image_tool
"$ROOT/tests/image/make-image" fdi GAME.FDI
"$ROOT/tests/image/make-image" hdi HDD.HDI
mkdir floppy
cp "$ROOT/examples/drives/A/"* "$ROOT/examples/INSTALL.SCR" floppy/
"$TOOL" pack GAME.FDI floppy
"$TOOL" pack HDD.HDI "$ROOT/examples/drives/C"
"$TOOL" pack HDD.HDI:2 "$ROOT/examples/drives/D"
keys='Space Down Enter Down Down Enter Home "MYAPP" Enter Space'
KOLU_DRIVE_A=$work/GAME.FDI KOLU_DRIVE_C=$work/HDD.HDI KOLU_DRIVE_D=$work/HDD.HDI:2 KOLU_KEYS="$keys" \
  KOLU_SCREEN=$work/screen.txt "$KOLU" 'A:\INSTALL.SCR' 'C:\CONFIG.SYS' >out 2>&1 ||
  fail "exit code $? ($(cat out))"
diff -u "$ROOT/tests/demo/final-screen.txt" screen.txt || fail "final screen differs"
printf 'FILES=30\r\nBUFFERS=15\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\nSHELL=C:\\COMMAND.COM C:\\ /P\r\nDEVICE=D:\\MYAPP\\SAMPLE.SYS\r\n' >want
# Partition 2 starts after the first cylinder and the 160 of partition 1 (33 x 8 x 256 bytes each).
"$ROOT/tests/image/fsck-clean" HDD.HDI $((4096 + 67584)) || fail "partition 1 is not clean"
"$ROOT/tests/image/fsck-clean" HDD.HDI $((4096 + 161 * 67584)) || fail "partition 2 is not clean"
"$ROOT/tests/image/fsck-clean" GAME.FDI 4096 || fail "the floppy is not clean"
printf 'mtools_skip_check=1\ndefault_codepage=932\n' >mtoolsrc
MTOOLSRC=$work/mtoolsrc mtype -i "HDD.HDI@@$((4096 + 67584))" ::CONFIG.SYS >got
cmp -s want got || fail "CONFIG.SYS differs"
# README.DOC is copied from the floppy, the program unpacked from its SAMPLE.LZH.
for f in README.DOC SAMPLE.EXE SAMPLE.CFG SAMPLE.SYS; do
  MTOOLSRC=$work/mtoolsrc mtype -i "HDD.HDI@@$((4096 + 161 * 67584))" "::MYAPP/$f" >got
  source=$ROOT/examples/archive/$f
  [ "$f" = README.DOC ] && source=$ROOT/examples/drives/A/$f
  cmp -s "$source" got || fail "$f not installed"
done
echo "demo on images ok"
