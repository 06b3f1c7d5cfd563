#!/usr/bin/env bash
# The sample installation with a journal, then undone: every drive and the text file are
# byte for byte as before, names included; a second undo changes nothing. A file changed by
# hand after the installation is left and named, until --force.
set -eu
ROOT=$(dirname "$(realpath "$0")")/../..
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"
# The journal lies outside the working directory, which stands in as a drive the script could write.
jdir=$(mktemp -d) && trap 'rm -rf "$work" "$jdir"' EXIT && J=$jdir/journal
keys='Space Down Enter Down Down Enter Home "MYAPP" Enter Space'
export KOLU_DRIVE_A=$work/drives/A KOLU_DRIVE_C=$work/drives/C KOLU_DRIVE_D=$work/drives/D KOLU_KEYS=$keys
snapshot() { (cd drives && find . -printf '%y %p\n' | sort && find . -type f -print0 | sort -z | xargs -0 md5sum); }
install() {
  rm -rf drives "$J"
  cp -R "$ROOT/examples/drives" drives
  snapshot >before
  "$KOLU" --journal "$J" "$ROOT/examples/INSTALL.SCR" drives/C/CONFIG.SYS >out 2>&1 || fail "install: exit code $?"
  cmp -s drives/D/MYAPP/SAMPLE.EXE "$ROOT/examples/archive/SAMPLE.EXE" || fail "the journaled run did not unpack"
}

install
"$KOLU" --undo "$J" >undo-out 2>&1 || fail "undo: exit code $? ($(cat undo-out))"
snapshot | diff -u before - || fail "the drives differ after the undo"
grep -q 'restored.*CONFIG.SYS' undo-out || fail "the undo did not report the text file ($(cat undo-out))"
grep -q 'removed.*SAMPLE.EXE' undo-out || fail "the undo did not report SAMPLE.EXE"
"$KOLU" --undo "$J" >undo-again 2>&1 || fail "second undo: exit code $?"
snapshot | diff -u before - || fail "the drives differ after a second undo"
grep -q '^\(removed\|restored\) ' undo-again && fail "the second undo changed something again: $(cat undo-again)"

# A hand change after the installation: the file is left and named; the rest is undone.
install
printf 'FILES=40\r\n' >>drives/C/CONFIG.SYS
printf 'mine' >drives/D/MYAPP/SAMPLE.CFG
code=0
"$KOLU" --undo "$J" >undo-out 2>&1 || code=$?
[ "$code" = 1 ] || fail "an undo that left files ended with $code"
grep -q '^left .*CONFIG.SYS: changed since' undo-out || fail "the changed text file is not named ($(cat undo-out))"
grep -q '^left .*SAMPLE.CFG' undo-out || fail "the changed SAMPLE.CFG is not named"
grep -q 'FILES=40' drives/C/CONFIG.SYS || fail "the hand-changed text file was touched"
[ "$(cat drives/D/MYAPP/SAMPLE.CFG)" = mine ] || fail "the hand-changed SAMPLE.CFG was touched"
[ -e drives/D/MYAPP/SAMPLE.EXE ] && fail "SAMPLE.EXE was not removed"
grep -q '^left .*MYAPP: the folder is not empty' undo-out || fail "the folder kept by SAMPLE.CFG is not named"
"$KOLU" --undo "$J" --force >undo-out 2>&1 || fail "forced undo: exit code $? ($(cat undo-out))"
snapshot | diff -u before - || fail "the drives differ after a forced undo"

# A script that overwrites, deletes and removes as well: undone to the byte, names included.
rm -rf drives "$J"
mkdir -p drives/A drives/C/OLD drives/C/KEEP drives/D
printf 'new data' >drives/A/DATA.TXT
printf 'old data, longer' >drives/C/DATA.TXT
printf 'to be deleted' >drives/C/GONE.TXT
printf 'named in mixed case' >drives/C/Mixed.Txt
mkdir drives/C/OLD/Sub.Dir
printf 'FILES=20\r\n' >drives/C/CONFIG.SYS
cat >changes.scr <<'SCRIPT'
BEGIN
COPY('A:\DATA.TXT','C:\')
DELETE('C:\GONE.TXT')
DELETE('c:\mixed.txt')
RMDIR('C:\OLD\SUB.DIR')
RMDIR('C:\OLD')
MKDIR('C:\NEW')
COPY('A:\DATA.TXT','C:\NEW\')
APPEND('X=1')
EXCHANGE('FILES=','30')
EXEC('true','')
SCRIPT
snapshot >before
"$KOLU" --allow-programs --journal "$J" changes.scr drives/C/CONFIG.SYS >out 2>&1 || fail "changes: exit code $?"
if [ -e drives/C/GONE.TXT ] || [ -e drives/C/Mixed.Txt ] || [ -e drives/C/OLD ] || [ ! -e drives/C/NEW/DATA.TXT ] || ! cmp -s drives/A/DATA.TXT drives/C/DATA.TXT; then
  fail "the script did not make its changes"
fi
"$KOLU" --undo "$J" >undo-out 2>&1 || fail "undo of the changes: exit code $? ($(cat undo-out))"
snapshot | diff -u before - || fail "the drives differ after undoing overwrite, delete and folders"
grep -q '^not undone .*true' undo-out || fail "the undo does not name the program EXEC ran ($(cat undo-out))"

# Usage errors.
"$KOLU" --journal "$J" "$ROOT/examples/INSTALL.SCR" drives/C/CONFIG.SYS >out 2>&1 && fail "an existing journal was written over"
grep -q 'cannot make the journal' out || fail "no word on the existing journal"
"$KOLU" --undo missing-journal >out 2>&1 && fail "a missing journal was undone"

# A journal the script could write into is refused before anything runs: inside a drive, or
# inside the working directory standing in as one. (There an ECHO ... >> of the script would
# add records that make the undo overwrite files outside every drive.)
printf 'victim' >"$jdir/victim"
printf 'BEGIN\nMKDIR(%s)\nEXEC(%s,%s)\n' "'C:\\MADE'" "'ECHO'" "'old-file host:$jdir/victim 5 >> C:\\INSTALL.KJ'" >attack.scr
for journal in drives/C/INSTALL.KJ ./here.kj; do
  code=0
  "$KOLU" --journal "$journal" attack.scr drives/C/CONFIG.SYS >out 2>&1 || code=$?
  [ "$code" = 73 ] && grep -q "lies inside drive" out || fail "a journal at $journal was taken: $code $(cat out)"
  [ ! -e drives/C/MADE ] && [ ! -e "$journal" ] || fail "the refused journal $journal ran the script or stayed"
done

# A drive folder moved since the installation: the undo names it and changes nothing.
install
mv drives/D drives/D.moved
code=0
"$KOLU" --undo "$J" >undo-out 2>&1 || code=$?
[ "$code" = 78 ] && grep -q "^kolu: drive D: of the installation was .*drives/D, which is missing" undo-out ||
  fail "an undo with a moved drive folder: $code $(cat undo-out)"
grep -q 'FILES=30' drives/C/CONFIG.SYS || fail "an undo that stopped changed the text file"
echo "journal and undo ok"
