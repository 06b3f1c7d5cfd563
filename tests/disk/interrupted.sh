#!/usr/bin/env bash
# SIGTERM and SIGHUP stop a run at its next line or key wait: exit code 128 and the signal's number, and one
# report on standard error says where it stopped and what it had changed; an image drive stays
# as it was before the run; a program EXEC runs ends with it; a dry run changed nothing; a
# second signal ends the run at once.
HERE=$(dirname "$(realpath "$0")")/..
. "$HERE/lib/scratch.sh" "$1"
mkdir C
printf 'FILES=20\r\n' >C/CONFIG.SYS
"$HERE/image/make-image" fdi GOOD.FDI
cat >wait.scr <<'SCR'
BEGIN
MKDIR('C:\APP')
COPY('C:\CONFIG.SYS','C:\APP\ONE.SYS')
MKDIR('A:\APP')
PAUSE(0)
MKDIR('C:\AFTER')
SCR
printf "BEGIN\nEXEC('WAIT','')\nMKDIR('C:\\\\AFTER')\n" >exec.scr
# What was there before the run and is gone: one file deleted, one folder removed.
printf "BEGIN\nDELETE('C:\\\\OLD.TXT')\nRMDIR('C:\\\\OLDDIR')\nPAUSE(0)\n" >gone.scr
printf '#!/bin/sh\nsleep 20\n' >slow.sh
chmod +x slow.sh

# Starts kolu with the words given in the background, its keyboard a pipe that stays open and
# silent, and sends it SIGNAL half a second later; the exit code goes into rc, standard error
# into err.
stop() {
  local signal=$1
  shift
  env --default-signal=INT,HUP,TERM "$KOLU" "$@" >out 2>err < <(sleep 5) &
  local pid=$!
  sleep 0.5
  kill -s "$signal" "$pid"
  wait "$pid"
  rc=$?
}

# Each row: the signal, the exit code, the options, the script and the report.
while IFS='|' read -r signal code options script report; do
  rm -rf C/APP C/AFTER
  mkdir -p C/OLDDIR && printf 'old' >C/OLD.TXT
  cp GOOD.FDI A.FDI
  # shellcheck disable=SC2086
  KOLU_SHELL=$work/slow.sh stop "$signal" --drive C=C --drive A=A.FDI $options "$script" 'C:\CONFIG.SYS'
  [ "$rc" = "$code" ] || fail "SIG$signal ($options $script) ended with $rc: $(cat err)"
  printf '%b' "$report" | diff -u - err || fail "SIG$signal ($options $script) reported otherwise"
  cmp -s A.FDI GOOD.FDI || fail "SIG$signal ($options $script) changed the image drive"
done <<'ROWS'
TERM|143||wait.scr|kolu: the installation was stopped (SIGTERM) at wait.scr:5\n  drive A: a disk image, as it was before the run\n  drive C: 1 file written, 1 folder made\n  the text file C:\\CONFIG.SYS was not changed\n
HUP|129||wait.scr|kolu: the installation was stopped (SIGHUP) at wait.scr:5\n  drive A: a disk image, as it was before the run\n  drive C: 1 file written, 1 folder made\n  the text file C:\\CONFIG.SYS was not changed\n
TERM|143|--dry-run|wait.scr|kolu: the installation was stopped (SIGTERM) at wait.scr:5\n  a dry run: nothing was changed\n
TERM|143||exec.scr|kolu: the installation was stopped (SIGTERM) at exec.scr:2\n  drive A: a disk image, as it was before the run\n  no file or folder was changed so far\n  the text file C:\\CONFIG.SYS was not changed\n
TERM|143||gone.scr|kolu: the installation was stopped (SIGTERM) at gone.scr:4\n  drive A: a disk image, as it was before the run\n  drive C: 1 file deleted, 1 folder removed\n  the text file C:\\CONFIG.SYS was not changed\n
ROWS
[ -e C/AFTER ] && fail "the script ran on after SIGTERM ended the program EXEC ran"

# A program that ignores SIGTERM keeps the run waiting; a second SIGTERM ends kolu at once.
printf "#!/bin/sh\ntrap '' TERM\nsleep 3\n" >stubborn.sh
chmod +x stubborn.sh
env --default-signal=INT,HUP,TERM KOLU_SHELL=$work/stubborn.sh "$KOLU" --drive C=C exec.scr 'C:\CONFIG.SYS' >out 2>err &
pid=$!
sleep 0.5
kill -TERM "$pid"
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "the run ended before the program EXEC ran did"
kill -TERM "$pid"
wait "$pid"
rc=$?
[ "$rc" = 143 ] || fail "a second SIGTERM ended the run with $rc"
[ -s err ] && fail "a second SIGTERM left a report: $(cat err)"
echo "SIGTERM and SIGHUP stop a run with its report; images stay as they were"
