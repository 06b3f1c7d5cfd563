#!/usr/bin/env bash
# EXEC on a real terminal: the child gets the terminal in its normal mode (line editing, echo),
# the installer takes it back afterwards and repaints its screen, and the terminal is left as
# it was found.
set -u
KOLU=$(realpath "$1")
work=$(mktemp -d)
session="kolu-exec-$$"
trap 'tmux kill-session -t "$session" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
fail() { echo "FAIL: $*"; [ -f screen.txt ] && cat screen.txt; exit 1; }

: >text
cat >script <<'SCR'
BEGIN
PRINT(5,2,7,'BEFORE THE CHILD')
EXEC('sh','-c "stty -a >child-modes; echo CHILD WROTE THIS"')
PRINT(5,4,7,'AFTER THE CHILD')
PAUSE(0)
SCR
stty_before=$(tmux -f /dev/null new-session -d -s "$session" -x 80 -y 30 "stty -a >before-modes; '$KOLU' --allow-programs script text; stty -a >after-modes; touch done; sleep 30" && echo ok)
[ "$stty_before" = ok ] || fail "tmux did not start"
for _ in $(seq 100); do [ -f child-modes ] && break; sleep 0.05; done
[ -f child-modes ] || fail "the child never ran"
# The installer waits for a key after the child: its screen is back, the child's line gone.
for _ in $(seq 100); do
  tmux capture-pane -p -t "$session" >screen.txt
  grep -q 'AFTER THE CHILD' screen.txt && break
  sleep 0.05
done
grep -q 'BEFORE THE CHILD' screen.txt || fail "the screen was not repainted after the child"
grep -q 'AFTER THE CHILD' screen.txt || fail "the script did not go on after the child"
grep -q 'CHILD WROTE THIS' screen.txt && fail "the child's output was not painted over"
tmux send-keys -t "$session" Enter
for _ in $(seq 100); do [ -f done ] && break; sleep 0.05; done
[ -f done ] || fail "the installer did not end after the key"

grep -qw -- '-icanon' child-modes && fail "the child got the terminal without line editing"
grep -qw -- '-echo' child-modes && fail "the child got the terminal without echo"
diff <(tr ' ' '\n' <before-modes | sort) <(tr ' ' '\n' <after-modes | sort) >/dev/null ||
  fail "the terminal was not left as it was found"
echo "exec on a terminal: the child had the normal mode, the screen came back, the terminal was restored"
