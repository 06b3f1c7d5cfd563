#!/usr/bin/env bash
# --screens on a real terminal: the keys a person presses give one dump per key wait, each the
# screen the terminal showed while it waited, and the terminal shows the run as without them.
. "$(dirname "$(realpath "$0")")/../lib/tmux.sh" "$1" screens
: >text
cat >script <<'SCR'
VAR
D : STRING
BEGIN
CLS
PRINT(0,0,7,'drive?')
D = SELECT(0,2,'A:','B:')
PRINT(0,6,7,D)
PAUSE(0)
SCR

tm new-session -d -x 80 -y 25 "PS1='\$ ' bash --norc --noprofile -i" || fail "tmux did not start"
sleep 0.3
tm send-keys -t 0 "clear; '$KOLU' --screens shots script text; touch ended" Enter
# Waits until the screens folder holds `1` dumps.
expect_dumps() {
  for _ in $(seq 100); do
    [ "$(grep -c . shots/index.txt 2>/dev/null)" = "$1" ] && return 0
    sleep 0.05
  done
  fail "after $2: $(grep -c . shots/index.txt 2>/dev/null) dumps, expected $1"
}
expect_dumps 1 "the start"
tm send-keys -t 0 Down
expect_dumps 2 "Down"
tm send-keys -t 0 Enter
expect_dumps 3 "Enter"
sleep 0.2
# What the terminal shows now is the dump of the PAUSE's wait.
tm capture-pane -p -t 0 | head -7 | sed 's/ *$//' >shown
head -7 shots/0003.txt | diff -u - shown || fail "the terminal and the dump differ"
tm send-keys -t 0 Space
for _ in $(seq 100); do [ -f ended ] && break; sleep 0.05; done
[ -f ended ] || fail "the installer did not end"
printf '%s\n' '0001 key wait at line 6' '0002 key wait at line 6' '0003 key wait at line 8' '0004 end' | diff -u - shots/index.txt ||
  fail "the index differs"
echo "screens on a terminal: one dump per key wait, as the terminal showed it"
