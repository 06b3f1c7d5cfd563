#!/usr/bin/env bash
# Keys on a real terminal: in a tmux pane a script waits for keys with PAUSE(0), one byte per
# wait, and shows how many bytes it has read. Each PC key must arrive as the bytes its PC-98
# key sends by default: an arrow one byte, INS and f.1 two (ESC and a letter), ROLL UP
# (PageDown) nothing, ESC alone one byte once its short timeout has passed, a typed
# Japanese character its two Shift-JIS bytes.
. "$(dirname "$(realpath "$0")")/../lib/tmux.sh" "$1" keys
: >text
cat >script <<'SCR'
VAR
I:WORD
BEGIN
CLS
PRINT(0,0,7,'bytes read:')
PRINT(12,0,7,'0')
FOR I = 1 TO 9
PAUSE(0)
PRINT(12,0,7,I)
FOREND
PRINT(0,1,7,'done')
SCR

tm new-session -d -x 80 -y 25 "PS1='\$ ' bash --norc --noprofile -i" || fail "tmux did not start"
sleep 0.3
tm send-keys -t 0 "'$KOLU' script text; touch ended" Enter

# The count the screen shows.
count() { tm capture-pane -p -t 0 | sed -n 's/^bytes read: \([0-9]*\).*/\1/p' | head -1; }
# Waits until the screen shows `want` bytes read.
expect_count() {
  for _ in $(seq 100); do
    [ "$(count)" = "$1" ] && return 0
    sleep 0.05
  done
  fail "after $2: $(count) bytes read, expected $1"
}

expect_count 0 "the start"
tm send-keys -t 0 Up
expect_count 1 "Up"
tm send-keys -t 0 NPage
sleep 0.3
expect_count 1 "PageDown, which sends nothing"
tm send-keys -t 0 IC
expect_count 3 "Insert (ESC P)"
tm send-keys -t 0 Escape
expect_count 4 "ESC alone"
tm send-keys -t 0 F1
expect_count 6 "F1 (ESC S)"
tm send-keys -t 0 Left
expect_count 7 "Left"
tm send-keys -t 0 -l 'あ'
expect_count 9 "a typed Japanese character"

for _ in $(seq 100); do [ -f ended ] && break; sleep 0.05; done
[ -f ended ] || fail "the installer did not end"
tm capture-pane -p -t 0 | grep -q '^done' || fail "the script did not finish"
echo "keys on a terminal: arrows, PageDown, INS, ESC, f.1 and Japanese text arrive as their PC-98 bytes"
