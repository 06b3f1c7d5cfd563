#!/usr/bin/env bash
# The two-floppy sample run as `make demo-set` runs it, from INSTALL.BAT with no names, the two
# disks a set in A:, and one key (the Enter that takes the offered folder; none for the disk
# change): the line that says what runs, the files of both disks on C:, the edited CONFIG.SYS,
# and the images left clean for DOS. Then the same installation from its CD-ROM image.
set -eu
ROOT=$(dirname "$(realpath "$0")")/../..
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"
TOOL=$(dirname "$KOLU")/kolu-image
KOLU_KEYS=Enter KOLU_SCREEN="$work/screen.txt" "$ROOT/examples/run-set" "$KOLU" "$TOOL" "$work/set" >"$work/out" 2>"$work/err" ||
  fail "exit code $? ($(cat "$work/err"))"
# What runs, and the second disk going in by itself when the script reads from it.
[ "$(head -n 1 "$work/err")" = 'kolu: running A:\INSTALL.SCR with C:\CONFIG.SYS, from A:\INSTALL.BAT line 6' ] ||
  fail "standard error: $(cat "$work/err")"
grep -qxF 'kolu: A: DISK2.FDI in for A:\DATA (line 21)' "$work/err" || fail "no disk change reported: $(cat "$work/err")"
grep -qx 'インストールが終わりました' "$work/out" || fail "the batch file did not go on after the script"
grep -q 'インストールが完了しました' "$work/screen.txt" || fail "the script's last screen is missing"
dest=$work/set/HD/SAMPLE2
for f in README.DOC SAMPLE.EXE; do cmp -s "$ROOT/examples/floppy-set/DISK1/$f" "$dest/$f" || fail "$f (disk 1) not copied"; done
for f in SAMPLE.SYS DATA/SCORES.DAT DATA/LEVELS/LEVEL1.DAT; do
  cmp -s "$ROOT/examples/floppy-set/DISK2/$f" "$dest/$f" || fail "$f (disk 2) not copied"
done
printf 'FILES=20\r\nBUFFERS=20\r\nDEVICE=C:\\SAMPLE2\\SAMPLE.SYS\r\n' | cmp -s - "$work/set/HD/CONFIG.SYS" || fail "CONFIG.SYS: $(cat -A "$work/set/HD/CONFIG.SYS")"
for disk in DISK1 DISK2; do "$ROOT/tests/image/fsck-clean" "$work/set/$disk.FDI" 4096 >/dev/null || fail "$disk.FDI is not clean"; done
if [ -f "$work/set/SAMPLE.ISO" ]; then
  KOLU_KEYS=Enter "$ROOT/examples/run-set" --cd "$KOLU" "$TOOL" "$work/cd" >"$work/out" 2>"$work/err" ||
    fail "CD: exit code $? ($(cat "$work/err"))"
  grep -qxF 'kolu: running Q:\INSTALL.SCR with C:\CONFIG.SYS, from Q:\INSTALL.BAT line 6' "$work/err" ||
    fail "CD: standard error: $(cat "$work/err")"
  for f in README.DOC SAMPLE.SYS DATA/LEVELS/LEVEL1.DAT; do [ -f "$work/cd/HD/SAMPLE2/$f" ] || fail "CD: $f not copied"; done
fi
echo "floppy set ok"
