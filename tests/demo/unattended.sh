#!/usr/bin/env bash
# The sample installation run unattended with a key script: its final screen, the copied files
# and the edited CONFIG.SYS are checked, and a second run gives the same result.
set -eu
ROOT=$(dirname "$(realpath "$0")")/../..
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"
keys='Space Down Enter Down Down Enter Home "MYAPP" Enter Space'
run() {
  KOLU_KEYS="$keys" KOLU_SCREEN="$work/screen.txt" "$ROOT/examples/run-demo" "$KOLU" "$work/scratch" >"$work/out" 2>&1
}
run || fail "exit code $? ($(cat "$work/out"))"
diff -u "$ROOT/tests/demo/final-screen.txt" "$work/screen.txt" || fail "final screen differs"
# README.DOC is copied, the program unpacked from the floppy's SAMPLE.LZH.
cmp -s "$ROOT/examples/drives/A/README.DOC" "$work/scratch/drives/D/MYAPP/README.DOC" || fail "README.DOC not copied"
for f in SAMPLE.EXE SAMPLE.CFG SAMPLE.SYS; do
  cmp -s "$ROOT/examples/archive/$f" "$work/scratch/drives/D/MYAPP/$f" || fail "$f not unpacked"
done
[ "$(ls "$work/scratch/drives/D/MYAPP" | tr '\n' ' ')" = "README.DOC SAMPLE.CFG SAMPLE.EXE SAMPLE.SYS " ] ||
  fail "other files in the installed folder"
[ ! -s "$work/out" ] || fail "the run reported: $(cat "$work/out")"
printf 'FILES=30\r\nBUFFERS=15\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\nSHELL=C:\\COMMAND.COM C:\\ /P\r\nDEVICE=D:\\MYAPP\\SAMPLE.SYS\r\n' >"$work/want"
cmp -s "$work/want" "$work/scratch/drives/C/CONFIG.SYS" || { diff <(cat -A "$work/want") <(cat -A "$work/scratch/drives/C/CONFIG.SYS"); fail "CONFIG.SYS differs"; }
# The sample drives themselves are untouched, and a second run gives the same result.
[ -z "$(git -C "$ROOT" status --porcelain -- examples/drives)" ] || fail "the sample drives changed"
cp "$work/screen.txt" "$work/first.txt"
run || fail "second run: exit code $?"
cmp -s "$work/first.txt" "$work/screen.txt" || fail "second run differs"
echo "demo ok"
