#!/usr/bin/env bash
# The text screen on a real terminal: in an 80x25 tmux pane a script draws a frame, coloured
# text and Japanese text, then ends. What a person sees must stand on the 80-column grid in its
# colours, the shell prompt must come after the last screen, and the terminal must be back in
# its normal mode with the cursor shown.
. "$(dirname "$(realpath "$0")")/../lib/tmux.sh" "$1" screen
# This test shows the pane it captured last, with its escape sequences.
fail() {
  echo "FAIL: $*"
  [ -f pane.txt ] && cat pane.txt
  exit 1
}

: >text
cat >script.utf8 <<'SCR'
VAR
T:STRING
BEGIN
CLS
BOX(2,1,6,50,5)
T = 'インストールを開始します'
PRINT(4,2,7,T)
PRINT(40,2,2,'RED')
PRINT(4,3,4,'GREEN')
PRINT(4,4,6,'ｶﾀｶﾅ ①② ΑΒ|')
PRINT(4,5,7,'漢字の後|')
PRINT(30,5,7,'AFTER KANJI')
SCR
iconv -f UTF-8 -t CP932 script.utf8 >script

tm new-session -d -x 80 -y 25 "stty -a >before; PS1='\$ ' bash --norc --noprofile -i" || fail "tmux did not start"
for _ in $(seq 100); do [ -f before ] && break; sleep 0.05; done
sleep 0.2
tm send-keys -t 0 "'$KOLU' script text; stty -a >after; touch done" Enter
for _ in $(seq 200); do [ -f done ] && break; sleep 0.05; done
[ -f done ] || fail "the installer did not end"
sleep 0.2
tm capture-pane -p -t 0 >pane.txt
tm capture-pane -p -e -t 0 >pane-e.txt

# Where each text stands, counted in terminal columns (wide characters take two).
python3 - <<'PY' || fail "the screen is not on the PC-98 grid"
import sys, unicodedata
rows = open('pane.txt', encoding='utf-8').read().split('\n')
def column_of(row, text):
    line = rows[row]
    at = line.find(text)
    if at < 0:
        sys.exit(f"row {row} lacks {text!r}: {line!r}")
    return sum(2 if unicodedata.east_asian_width(c) in 'WF' else 1 for c in line[:at])
def expect(row, text, column):
    got = column_of(row, text)
    if got != column:
        sys.exit(f"row {row}: {text!r} at column {got}, expected {column}: {rows[row]!r}")
expect(1, '╭' + '─' * 49 + '╮', 2)
expect(2, 'インストールを開始します', 4)
expect(2, 'RED', 40)
expect(2, '│', 2)
expect(3, 'GREEN', 4)
expect(4, 'ｶﾀｶﾅ', 4)
expect(4, '|', 18)   # ① ② Α Β each cover two cells
expect(5, '|', 12)   # 漢字の後 covers eight
expect(5, 'AFTER KANJI', 30)
expect(7, '╰' + '─' * 49 + '╯', 2)
for row in range(2, 7):
    line = rows[row]
    if not line.endswith('│') or sum(2 if unicodedata.east_asian_width(c) in 'WF' else 1 for c in line) != 53:
        sys.exit(f"row {row}: the right side of the frame is not at column 52: {line!r}")
if rows[8].rstrip() != '$':
    sys.exit(f"the shell prompt is not on the row after the screen: {rows[8]!r}")
PY

esc=$'\e'
grep -q "${esc}\[31mRED" pane-e.txt || fail "RED is not red"
grep -q "${esc}\[32mGREEN" pane-e.txt || fail "GREEN is not green"
grep -q "${esc}\[36m╭" pane-e.txt || fail "the frame is not cyan"
grep -q "${esc}\[33mｶﾀｶﾅ" pane-e.txt || fail "the katakana are not yellow"

[ "$(tm display -p -t 0 '#{cursor_flag} #{wrap_flag}')" = "1 1" ] || fail "the cursor or auto-wrap was not given back"
grep -qw -- '-echo' after && fail "echo is still off"
grep -qw -- '-icanon' after && fail "line editing is still off"
grep -qw 'echo' after && grep -qw 'icanon' after || fail "stty shows no echo and icanon"
diff <(tr ' ' '\n' <before | sort) <(tr ' ' '\n' <after | sort) >/dev/null || fail "the terminal modes differ from before"
echo "screen on a terminal: grid, colours and prompt as expected; the terminal is in its normal mode"
