#!/usr/bin/env bash
# Kills a journaled installation at random moments, then undoes it from its journal: after
# every kill and undo, every drive and the text file are byte for byte as before, names
# included. Every other round kills the undo as well, part-way, and undoes again. Then the
# same installation on a disk that fills up at several sizes. The installation copies a few larger files over old ones and into a new folder,
# deletes one and rewrites the text file, so that kills land in every kind of change.
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"
# The journal lies outside the working directory, which stands in as a drive the script could write.
jdir=$(mktemp -d) && trap 'rm -rf "$work" "$jdir"' EXIT && J=$jdir/journal

mkdir -p seed/A seed/C/OLD seed/D
for n in 1 2 3 4; do head -c $((3 << 20)) /dev/urandom >seed/A/PART$n.DAT; done
head -c $((2 << 20)) /dev/urandom >seed/D/PART1.DAT
printf 'remove me' >seed/C/OLD/GONE.TXT
awk 'BEGIN { for (i = 0; i < 20000; i++) printf "FILES=%d and a long line of the text file\r\n", i }' >seed/C/CONFIG.SYS
cat >install.scr <<'SCRIPT'
BEGIN
MKDIR('D:\APP')
COPY('A:\PART1.DAT','D:\')
COPY('A:\PART1.DAT','D:\APP\')
COPY('A:\PART2.DAT','D:\APP\')
EXCHANGE('FILES=','30')
COPY('A:\PART3.DAT','D:\APP\')
DELETE('C:\OLD\GONE.TXT')
RMDIR('C:\OLD')
APPEND('DEVICE=D:\APP\PART4.DAT')
COPY('A:\PART4.DAT','D:\APP\')
EXCHANGE('BUFFERS=','20')
SCRIPT
export KOLU_DRIVE_A=$work/drives/A KOLU_DRIVE_C=$work/drives/C KOLU_DRIVE_D=$work/drives/D
snapshot() { (cd drives && find . -printf '%y %p\n' | sort && find . -type f -print0 | sort -z | xargs -0 md5sum); }
fresh() { rm -rf drives "$J"; cp -R seed drives; }
now_us() { echo $(( $(date +%s%N) / 1000 )); }

fresh
snapshot >before
t0=$(now_us)
"$KOLU" --journal "$J" install.scr drives/C/CONFIG.SYS || fail "the installation itself failed"
t1=$(now_us)
span=$(( t1 - t0 ))
[ -d drives/D/APP ] && [ ! -e drives/C/OLD ] || fail "the installation did not make its changes"
t0=$(now_us)
"$KOLU" --undo "$J" >undo-out 2>&1 || fail "the undo of the whole installation failed: $(cat undo-out)"
t1=$(now_us)
undo_span=$(( t1 - t0 ))

rounds=30
killed=0
for i in $(seq $rounds); do
  fresh
  "$KOLU" --journal "$J" install.scr drives/C/CONFIG.SYS &
  pid=$!
  delay=$(( RANDOM * span / 32768 ))
  sleep "$(printf '%d.%06d' $((delay / 1000000)) $((delay % 1000000)))"
  kill -9 "$pid" 2>/dev/null && killed=$((killed + 1))
  wait "$pid" 2>/dev/null
  if [ -e "$J" ] && [ $((i % 2)) = 0 ]; then
    "$KOLU" --undo "$J" >/dev/null 2>&1 &
    pid=$!
    delay=$(( RANDOM * undo_span / 32768 ))
    sleep "$(printf '%d.%06d' $((delay / 1000000)) $((delay % 1000000)))"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  if [ -e "$J" ]; then
    "$KOLU" --undo "$J" >undo-out 2>&1 || fail "round $i: undo after a kill ${delay}us in: exit code $? ($(cat undo-out))"
  fi
  snapshot | diff -u before - >difference || fail "round $i: after a kill ${delay}us in and the undo the drives differ: $(head -20 difference)"
done
# A full disk (a file-size limit) stops the installation, or the journal, at every size: the
# undo takes back whatever was done.
for limit in 100 1000 2100 2500 3100 4000; do
  fresh
  (ulimit -f "$limit"; "$KOLU" --journal "$J" install.scr drives/C/CONFIG.SYS >/dev/null 2>&1)
  "$KOLU" --undo "$J" >undo-out 2>&1 || fail "undo after a full disk at ${limit}K: exit code $? ($(cat undo-out))"
  snapshot | diff -u before - >difference || fail "after a full disk at ${limit}K and the undo the drives differ: $(head -20 difference)"
done
[ "$killed" -gt 0 ] || fail "no kill landed while the installation ran (one run takes ${span}us)"
echo "journal crash test: $killed of $rounds kills landed during a ${span}us installation, and six full disks; every undo left the drives as before"
