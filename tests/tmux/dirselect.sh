#!/usr/bin/env bash
# DIRSELECT on a real terminal: the tree appears with its line graphics and count inside the
# frame, the arrow keys move the highlight and page the list, ESC does nothing, RETURN gives
# the chosen path and erases the frame, and the terminal is left as it was found.
. "$(dirname "$(realpath "$0")")/../lib/tmux.sh" "$1" dirselect
: >text
# A01 .. A12 below the drive, A01 holding SUB: 13 entries in the order A01, SUB, A02 .. A12.
mkdir -p drive/A01/SUB
for i in $(seq -w 2 12); do mkdir "drive/A$i"; done
cat >script <<'SCR'
VAR
S:STRING
BEGIN
CLS
PRINT(0,0,7,'choose a directory')
S = DIRSELECT('A:\',2,5)
PRINT(0,20,7,'chosen:')
PRINT(8,20,7,S)
PAUSE(0)
SCR

tm new-session -d -x 80 -y 25 "PS1='\$ ' bash --norc --noprofile -i" || fail "tmux did not start"
sleep 0.3
tm send-keys -t 0 "stty -a >before-modes; KOLU_DRIVE_A='$work/drive' '$KOLU' script text; stty -a >after-modes; touch ended" Enter

screen() { tm capture-pane -p -t 0; }
# Waits until line `row` (from 0) of the pane is `want`, trailing blanks dropped.
expect_row() {
  local row=$1 want=$2 what=$3 got=""
  for _ in $(seq 100); do
    got=$(screen | sed -n "$((row + 1))p" | sed 's/ *$//')
    [ "$got" = "$want" ] && return 0
    sleep 0.05
  done
  fail "$what: row $row is '$got', expected '$want'"
}
# The row (from 0) whose cells are shown in reverse video: the highlight.
highlighted_row() {
  tm capture-pane -p -e -t 0 | awk '/\033\[[0-9;]*7[;m]/ { print NR - 1; exit }'
}
expect_highlight() {
  local got=""
  for _ in $(seq 100); do
    got=$(highlighted_row)
    [ "$got" = "$1" ] && return 0
    sleep 0.05
  done
  fail "$2: the highlight is on row '$got', expected $1"
}
dashes() { local i; for ((i = 0; i < $1; i++)); do printf '─'; done; }
pad() { printf ' │%-*s│' $((76 + $(printf '%s' "$1" | wc -c) - $(printf '%s' "$1" | wc -m))) "$1"; }

expect_row 2 " ╭Now Reading Directorys$(dashes 6)13$(dashes 46)╮" "the frame and the count"
expect_row 3 "$(pad '  ├───A01')" "the first entry"
expect_row 4 "$(pad '  │   └───SUB')" "the entry below A01"
expect_row 5 "$(pad '  ├───A02')" "the third entry"
expect_row 8 " ╰$(dashes 76)╯" "the frame's bottom edge"
expect_highlight 3 "the start"

tm send-keys -t 0 Down
expect_highlight 4 "Down"
tm send-keys -t 0 Right
# 13 - 5 = 8 is the last window start, and 0 + 5 comes first: entries 5 .. 9 show.
expect_row 3 "$(pad '  ├───A05')" "Right: the next page"
expect_row 7 "$(pad '  ├───A09')" "Right: the page's last row"
expect_highlight 4 "Right keeps the highlight's row"
tm send-keys -t 0 Left
expect_row 3 "$(pad '  ├───A01')" "Left: back to the top"
tm send-keys -t 0 Up
expect_highlight 3 "Up"
tm send-keys -t 0 Escape
sleep 0.3
expect_highlight 3 "ESC, which does nothing"
tm send-keys -t 0 Down Enter
expect_row 20 'chosen: A:\A01\SUB\' "RETURN"
for row in 2 3 4 5 6 7 8; do expect_row $row "" "the erased frame"; done
expect_row 0 "choose a directory" "the row above the frame"

tm send-keys -t 0 Enter
for _ in $(seq 100); do [ -f ended ] && break; sleep 0.05; done
[ -f ended ] || fail "the installer did not end"
diff <(tr ' ' '\n' <before-modes | sort) <(tr ' ' '\n' <after-modes | sort) >/dev/null ||
  fail "the terminal was not left as it was found"
echo "dirselect on a terminal: tree, count, highlight, paging, ESC ignored, chosen path, frame erased, terminal restored"
