#!/usr/bin/env bash
# Kills the program (kill -9, then SIGTERM) at random moments of an installation onto a
# hard-disk image, half of them in the last fifth of the run, where it writes its changes in
# place. After every kill, and after the next opening of the image has rolled back any journal
# the kill left, the image must be as it was (byte for byte) or as the whole installation leaves
# it (a clean filesystem holding every file): never a part of the run.
HERE=$(dirname "$(realpath "$0")")/..
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"
TOOL=$(dirname "$KOLU")/kolu_image_tool

mkdir -p a
for i in 1 2 3 4 5 6; do head -c $((1536 * 1024)) /dev/urandom >"a/PART$i.DAT"; done
printf 'DEVICE=A:\\DRIVER.SYS\r\n' >a/CONFIG.ADD
"$HERE/image/make-image" hdi-ide old.hdi || exit 1
: >text
{
  printf "BEGIN\nMKDIR('C:\\\\APP')\nMKDIR('C:\\\\APP\\\\DATA')\n"
  for i in 1 2 3 4 5 6; do printf "COPY('A:\\\\PART$i.DAT','C:\\\\APP\\\\DATA')\n"; done
  printf "COPY('A:\\\\CONFIG.ADD','C:\\\\APP')\nDELETE('C:\\\\APP\\\\DATA\\\\PART1.DAT')\n"
} >script
# What the finished installation holds.
mkdir -p want/APP/DATA
cp a/PART[2-6].DAT want/APP/DATA/
cp a/CONFIG.ADD want/APP/

now_us() { echo $(( $(date +%s%N) / 1000 )); }
finished() {
  "$HERE/image/fsck-clean" C.HDI $((4096 + 69632)) >/dev/null || return 1
  rm -rf got && "$TOOL" unpack C.HDI got && diff -r want got >/dev/null
}

cp old.hdi C.HDI
t0=$(now_us)
KOLU_DRIVE_A=$work/a KOLU_DRIVE_C=$work/C.HDI "$KOLU" script text || { echo "FAIL: the installation itself failed"; exit 1; }
t1=$(now_us)
finished || { echo "FAIL: the installation gave the wrong image"; exit 1; }
span=$(( t1 - t0 ))

printf 'BEGIN\n' >nothing
rounds=24
killed=0 before=0 after=0 rolled=0
for signal in KILL TERM; do
  for i in $(seq $rounds); do
    cp old.hdi C.HDI
    KOLU_DRIVE_A=$work/a KOLU_DRIVE_C=$work/C.HDI "$KOLU" script text 2>/dev/null &
    pid=$!
    if [ $((i % 2)) = 0 ]; then delay=$(( RANDOM * span / 32768 )); else delay=$(( span * 4 / 5 + RANDOM * span / 5 / 32768 )); fi
    sleep "$(printf '%d.%06d' $((delay / 1000000)) $((delay % 1000000)))"
    kill -$signal "$pid" 2>/dev/null && killed=$((killed + 1))
    wait "$pid" 2>/dev/null
    if [ -e .C.HDI.kolu-journal ]; then
      # A kill during the write in place: the next opening rolls the image back and says so.
      KOLU_DRIVE_C=$work/C.HDI "$KOLU" nothing text 2>err || { echo "FAIL: the opening after a kill failed: $(cat err)"; exit 1; }
      grep -q "the image is rolled back\|removed the unfinished journal" err || { echo "FAIL: the rollback said: $(cat err)"; exit 1; }
      [ -e .C.HDI.kolu-journal ] && { echo "FAIL: the journal stayed after the rollback"; exit 1; }
      rolled=$((rolled + 1))
    fi
    if cmp -s C.HDI old.hdi; then
      before=$((before + 1))
    elif finished; then
      after=$((after + 1))
    else
      echo "FAIL: after SIG$signal ${delay}us into the installation the image is neither as it was nor as finished"
      exit 1
    fi
  done
done
[ "$killed" -gt 0 ] || { echo "FAIL: no kill landed while the installation ran (one run takes ${span}us)"; exit 1; }
# A new file that a kill left behind goes with the next run on the image.
KOLU_DRIVE_A=$work/a KOLU_DRIVE_C=$work/C.HDI "$KOLU" script text >/dev/null 2>&1
[ -z "$(ls -A | grep '^\.C\.HDI\.kolu-')" ] || { echo "FAIL: new files of the image were left behind: $(ls -A)"; exit 1; }
echo "image crash test: $killed of $((2 * rounds)) kills landed during a ${span}us installation; the image was $before times as it was, $after times as finished, $rolled times rolled back from its journal"
