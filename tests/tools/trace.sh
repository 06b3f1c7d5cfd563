#!/usr/bin/env bash
# --trace FILE as its user meets it: the line a run hangs on is in the file already, the trace
# changes nothing of the run, a file that cannot be made stops the run before it starts, and a
# program EXEC starts does not trace into the same file.
ROOT=$(dirname "$(realpath "$0")")/../..
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"
: >text
printf 'VAR\nN:WORD\nBEGIN\nN = 1\nPAUSE(0)\nN = 2\n' >hang.scr

# A run waiting for a key that does not come: its line stands in the file while it waits.
mkfifo keys
"$KOLU" --trace hang.txt hang.scr text <keys >out 2>&1 &
pid=$!
exec 3>keys
for _ in $(seq 100); do grep -q '^5: PAUSE(0)$' hang.txt 2>/dev/null && break; sleep 0.05; done
printf '4: N = 1 => N = 1\n5: PAUSE(0)' | cmp -s - hang.txt || fail "the waiting line is not in the trace: $(cat hang.txt)"
[ "$(stat -c %a hang.txt)" = 600 ] || fail "the trace is readable by others"
kill "$pid"
wait "$pid" 2>/dev/null
exec 3>&-

# The sample installation with and without a trace: the same screen, drives and CONFIG.SYS.
keys='Space Down Enter Down Down Enter Home "MYAPP" Enter Space'
KOLU_KEYS="$keys" KOLU_VRAM="$PWD/plain.vram" "$ROOT/examples/run-demo" "$KOLU" "$PWD/plain" >out 2>&1 || fail "plain run: $?"
cp "$ROOT/examples/INSTALL.SCR" INSTALL.SCR
mkdir traced && cp -R "$ROOT/examples/drives" traced/drives
(cd traced && KOLU_DRIVE_A=$PWD/drives/A KOLU_DRIVE_C=$PWD/drives/C KOLU_DRIVE_D=$PWD/drives/D KOLU_KEYS="$keys" \
  KOLU_VRAM=../traced.vram "$KOLU" --trace ../install.txt ../INSTALL.SCR drives/C/CONFIG.SYS </dev/null >../out 2>&1) ||
  fail "traced run: $?"
cmp -s plain.vram traced.vram || fail "the trace changed the screen"
diff -r plain/drives traced/drives || fail "the trace changed the drives"
[ "$(tail -1 install.txt)" = "73: PAUSE(0)" ] || fail "the trace does not end at the last line: $(tail -1 install.txt)"
grep -qF "61: APPEND('DEVICE='+DEST+'SAMPLE.SYS') => open drives/C/CONFIG.SYS for reading and writing: done" install.txt ||
  fail "APPEND's file is not in the trace"

# A trace file that cannot be made: nothing of the script runs.
printf 'VAR\nBEGIN\nMKDIR(%s)\n' "'C:\\NEW'" >mk.scr
mkdir c
code=0
KOLU_KEYS= KOLU_DRIVE_C=$PWD/c "$KOLU" --trace nodir/t.txt mk.scr text </dev/null >out 2>err || code=$?
[ "$code" = 78 ] && grep -q '^kolu: cannot write the trace file nodir/t.txt' err || fail "an unwritable trace: $code $(cat err)"
[ ! -e c/NEW ] || fail "the script ran without its trace"

# KOLU_TRACE does the same as --trace, and a program EXEC starts does not inherit it.
printf 'VAR\nBEGIN\nEXEC(%s,%s)\n' "'env'" "''" >env.scr
KOLU_KEYS= KOLU_SHELL=/bin/sh KOLU_ALLOW_PROGRAMS=1 KOLU_TRACE=env.txt "$KOLU" env.scr text </dev/null >out 2>&1 || fail "KOLU_TRACE: $?"
grep -q "^3: EXEC('env','') => search A:\\\\env.BAT: nothing found; run \`env\`: exit status 0$" env.txt || fail "KOLU_TRACE wrote no trace: $(cat env.txt)"
grep -q "^KOLU_SHELL=" out && ! grep -q KOLU_TRACE out || fail "the program EXEC started was given KOLU_TRACE"
# A traced run makes its new files as safely as one without the trace: EXCHANGE and COPY never
# write through a link planted under the names they make.
mkdir safe && cd safe
printf 'FILES=20\r\n' >CONFIG.SYS
echo "the victim" >victim && ln -s victim KOLUTEMP.@@@
printf 'VAR\nBEGIN\nEXCHANGE(%s,%s)\nCOPY(%s,%s)\n' "'FILES='" "'30'" "'CONFIG.SYS'" "'COPY.SYS'" >x.scr
KOLU_KEYS= "$KOLU" --trace t.txt x.scr CONFIG.SYS </dev/null >out 2>&1 || fail "traced EXCHANGE: $? $(cat out)"
[ "$(cat victim)" = "the victim" ] || fail "a traced EXCHANGE wrote through the planted link: $(cat victim)"
[ "$(cat CONFIG.SYS)" = "$(printf 'FILES=30\r')" ] && [ ! -L CONFIG.SYS ] || fail "a traced EXCHANGE: $(cat CONFIG.SYS)"
cmp -s CONFIG.SYS COPY.SYS || fail "a traced COPY"
[ "$(ls -A | grep -c -i kolu)" = 0 ] || fail "a traced run left: $(ls -A)"
cd ..
# The trace is buffered, and goes out before EXEC starts a program and from the handler of a
# signal that ends the run: a run ended while its program runs, or in a long loop, shows the
# line it was on.
printf '#!/bin/sh\nsleep 5\n' >slow.sh && chmod +x slow.sh
printf 'VAR\nI:WORD\nBEGIN\nI = 1\nEXEC(%s,%s)\n' "'WAIT'" "''" >wait.scr
printf 'VAR\nI,J:WORD\nBEGIN\nFOR I = 1 TO 60000\nFOR J = 1 TO 60000\nFOREND\nFOREND\n' >spin.scr
for scr in wait.scr spin.scr; do
  KOLU_KEYS= KOLU_SHELL=$PWD/slow.sh "$KOLU" --trace $scr.txt $scr text </dev/null >out 2>&1 &
  pid=$!
  sleep 0.5
  kill -TERM $pid
  wait $pid
  last=$(tail -n 1 $scr.txt)
  case $scr in
    wait.scr) case "$last" in "5: EXEC('WAIT','')"*) ;; *) fail "a run ended during EXEC left the trace ending: $last" ;; esac ;;
    spin.scr) case "$last" in 5:*|6:*) ;; *) fail "a run ended in a loop left the trace ending: $last" ;; esac ;;
  esac
done

# Text from the text file and the script reaches the trace as text: control bytes are escapes.
printf 'VAR\nS:STRING\nBEGIN\nS = GETSTRING(%s)\nPRINT(0,0,7,%s)\n' "'TITLE='" "'$(printf '\033')[2J'" >esc.scr
printf 'TITLE=\033]0;OWNED\007\r\n' >esc.txt
KOLU_KEYS= "$KOLU" --trace esc.trace esc.scr esc.txt </dev/null >out 2>&1 || fail "traced GETSTRING: $? $(cat out)"
grep -q "$(printf '\033')" esc.trace && fail "a control byte reached the trace: $(cat -A esc.trace)"
grep -qF "'%1B[2J'" esc.trace && grep -qF "%1B]0;OWNED%07" esc.trace || fail "the trace does not show the escapes: $(cat esc.trace)"
echo "trace ok"
