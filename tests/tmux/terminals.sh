#!/usr/bin/env bash
# Terminals as people have them: a vt100 entry with padding in its strings draws clean text;
# TERM=dumb, unset or unknown is refused with one line and exit code 69 before anything is
# drawn (the banner and the usage line still come, as text); on an 80x24 terminal an INPUT on
# the bottom row is shown and can be answered; NO_COLOR leaves out the colours but keeps the
# reverse bar.
. "$(dirname "$(realpath "$0")")/../lib/tmux.sh" "$1" terminals
await() { pane_shows -E "$1" || fail "$2"; }
# Runs a command line in the pane and waits for its end; its exit code lands in the file rc.
run() {
  rm -f rc
  tm send-keys -t 0 "$1; echo \$? >rc" Enter
  for _ in $(seq 200); do [ -s rc ] && return 0; sleep 0.05; done
  fail "did not end: $1"
}

: >text
cat >script.utf8 <<'SCR'
VAR
S:STRING
BEGIN
CLS
PRINT(2,1,7,'インストールを開始します')
PRINT(2,2,2,'RED TEXT')
S = INPUT(0,24,20,'C:\')
PRINT(2,3,7,S)
SCR
iconv -f UTF-8 -t CP932 script.utf8 >script

tm new-session -d -x 80 -y 25 "PS1='\$ ' bash --norc --noprofile -i" || fail "tmux did not start"
sleep 0.3

# vt100: terminfo pads its strings ($<5>); none of that reaches the screen.
run "TERM=vt100 KOLU_KEYS='\"APP\" Enter' '$KOLU' script text"
[ "$(cat rc)" = 0 ] || fail "vt100 run ended with $(cat rc)"
pane=$(tm capture-pane -p -t 0)
grep -q 'インストールを開始します' <<<"$pane" || fail "vt100: the Japanese text is lost"
grep -q 'C:\\APP' <<<"$pane" || fail "vt100: the answer is not shown"
grep -q '\$<' <<<"$pane" && fail "vt100: padding reached the screen"

# Terminals that cannot place the cursor: one line on standard error, exit code 69, nothing drawn.
for term in dumb no-such-terminal-kolu ''; do
  tm send-keys -t 0 clear Enter
  sleep 0.2
  run "TERM='$term' KOLU_KEYS='Enter' '$KOLU' script text 2>err"
  [ "$(cat rc)" = 69 ] || fail "TERM='$term' ended with $(cat rc)"
  [ "$(wc -l <err)" = 1 ] || fail "TERM='$term': not one line: $(cat err)"
  grep -q "cannot be drawn" err || fail "TERM='$term': $(cat err)"
  tm capture-pane -p -t 0 | grep -q 'インストール' && fail "TERM='$term': the screen was drawn"
done

# Without the two names nothing needs the screen: the banner and the usage line come as text.
run "TERM=dumb '$KOLU' script >out 2>err"
[ "$(cat rc)" = 64 ] || fail "TERM=dumb, one name: ended with $(cat rc)"
grep -q '^Usage:KOLU <Script file> <Text file>' out || fail "TERM=dumb, one name: no usage line: $(cat out err)"

# 80x24: the INPUT on row 24 is in view and takes the typed answer.
tm resize-window -t 0 -x 80 -y 24
tm send-keys -t 0 clear Enter
sleep 0.2
tm send-keys -t 0 "'$KOLU' script text; echo \$? >rc" Enter
await 'C:\\' "the INPUT on row 24 is not shown on an 80x24 terminal"
await "the installer's screen needs 80x25" "the 80x24 terminal does not say what it lacks"
rm -f rc
tm send-keys -t 0 BSpace BSpace BSpace 'D:\SETUP' Enter
for _ in $(seq 100); do [ -s rc ] && break; sleep 0.05; done
[ "$(cat rc)" = 0 ] || fail "the 80x24 run did not end well"
tm capture-pane -p -t 0 | grep -q 'D:\\SETUP' || fail "the answer typed on row 24 did not arrive"

# NO_COLOR: no colour sequences, the reverse bar of the line editor stays.
tm resize-window -t 0 -x 80 -y 25
tm send-keys -t 0 clear Enter
sleep 0.2
cat >bar.utf8 <<'SCR'
VAR
S:STRING
BEGIN
CLS
PRINT(2,2,2,'RED TEXT')
S = SELECT(2,4,'ONE','TWO')
SCR
iconv -f UTF-8 -t CP932 bar.utf8 >bar
tm send-keys -t 0 "NO_COLOR=1 '$KOLU' bar text; echo \$? >rc" Enter
await 'ONE' "NO_COLOR: the SELECT is not shown"
sleep 0.2
tm capture-pane -p -e -t 0 >pane-e.txt
esc=$'\e'
grep -q "${esc}\[3[1-6]m" pane-e.txt && fail "NO_COLOR: colours were sent"
grep -q "${esc}\[7m" pane-e.txt || fail "NO_COLOR: the reverse bar is gone"
tm send-keys -t 0 Enter
exit 0
