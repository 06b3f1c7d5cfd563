#!/usr/bin/env bash
# kolu installs from a floppy that kolu-image made and filled onto both partitions of a hard
# disk that kolu-image made; the result passes check and fsck.fat.
HERE=$(dirname "$(realpath "$0")")
KOLU_RUN=$(realpath "$2")
. "$HERE/../lib/scratch.sh" "$1"
K=$KOLU
"$K" create HDD.HDI --disk 10M,10M >/dev/null || fail "create the hard disk"
"$K" create DISK1.FDI --floppy 2HD --label INSTALL >/dev/null || fail "create the floppy"
printf 'BEGIN\r\nMKDIR(%sC:\\GAME%s)\r\nCOPY(%sA:\\ゲーム.EXE%s,%sC:\\GAME\\ゲーム.EXE%s)\r\nMKDIR(%sD:\\DATA%s)\r\nCOPY(%sA:\\表.DAT%s,%sD:\\DATA\\表.DAT%s)\r\nAPPEND(%sDEVICE=C:\\GAME\\ゲーム.EXE%s)\r\n' \
  "'" "'" "'" "'" "'" "'" "'" "'" "'" "'" "'" "'" "'" "'" | iconv -f UTF-8 -t CP932 >INSTALL.SCR
head -c 20000 /dev/urandom >ゲーム.EXE
head -c 7000 /dev/urandom >表.DAT
printf 'FILES=20\r\n' >CONFIG.SYS
"$K" put DISK1.FDI INSTALL.SCR ゲーム.EXE 表.DAT '\' || fail "fill the floppy"
"$K" put HDD.HDI:1 CONFIG.SYS '\' || fail "put CONFIG.SYS"
KOLU_KEYS= KOLU_DRIVE_A=DISK1.FDI KOLU_DRIVE_C=HDD.HDI:1 KOLU_DRIVE_D=HDD.HDI:2 \
  "$KOLU_RUN" 'A:\INSTALL.SCR' 'C:\CONFIG.SYS' >run.txt 2>&1 || fail "the installation: $(cat run.txt)"
"$K" check HDD.HDI >/dev/null || fail "check after the installation"
mkdir out
"$K" get HDD.HDI:1 '\GAME\ゲーム.EXE' '\CONFIG.SYS' out && "$K" get HDD.HDI:2 '\DATA\表.DAT' out || fail "get"
cmp -s ゲーム.EXE out/ゲーム.EXE && cmp -s 表.DAT out/表.DAT || fail "the installed files differ"
[ "$(iconv -f CP932 -t UTF-8 out/CONFIG.SYS)" = "$(printf 'FILES=20\r\nDEVICE=C:\\GAME\\ゲーム.EXE\r')" ] ||
  fail "CONFIG.SYS: $(od -c out/CONFIG.SYS)"
for offset in $("$K" info --json HDD.HDI | python3 -c 'import json,sys; print(" ".join(str(f["offset"]) for f in json.load(sys.stdin)["filesystems"]))'); do
  "$HERE/../image/fsck-clean" HDD.HDI "$offset" || fail "fsck.fat at $offset"
done
exit 0
