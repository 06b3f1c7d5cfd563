#!/usr/bin/env bash
# FILESELECT on a real terminal: the browser is walked with the PC keys that stand for the
# PC-98 keys (PageDown for ROLL UP, PageUp for ROLL DOWN, the arrows, Backspace, Enter, Escape)
# and the letters L and G. Each step must show on the screen: the next page, lower case, a
# subdirectory with its two dot entries, the climb back, the drive prompt and the other drive,
# and at last the chosen file's path. Afterwards the terminal is as it was found.
. "$(dirname "$(realpath "$0")")/../lib/tmux.sh" "$1" fileselect
# Drive A: F01-F25, README.TXT and the directory SETUP (entries 1-27: page 1 holds 21-27).
mkdir -p a/SETUP b
for i in $(seq -w 1 25); do : >"a/F$i"; done
: >a/README.TXT
: >a/SETUP/INSTALL.EXE
: >b/ON-B.TXT
: >text
cat >script <<'SCR'
VAR
S:STRING
BEGIN
CLS
S = FILESELECT(5,3,10,2,'A:\')
PRINT(0,22,7,'chosen ['+S+']')
PAUSE(0)
SCR

tm new-session -d -x 80 -y 25 "PS1='\$ ' bash --norc --noprofile -i" || fail "tmux did not start"
sleep 0.3
tm send-keys -t 0 "stty -a >before; KOLU_DRIVE_A='$work/a' KOLU_DRIVE_B='$work/b' '$KOLU' script text; stty -a >after; touch ended" Enter

# Waits until a line of the screen matches the extended pattern.
expect() { pane_shows -E "$1" || fail "after $2: nothing on the screen matches '$1'"; }
# Waits until no line of the screen matches the pattern.
expect_gone() {
  for _ in $(seq 100); do
    tm capture-pane -p -t 0 | grep -Eq -- "$1" || return 0
    sleep 0.05
  done
  fail "after $2: the screen still shows '$1'"
}
# The line of the screen that holds the highlighted slot, with its attributes: the reverse
# video of the cursor must be on the name given.
expect_cursor_on() {
  local esc=$'\e'
  for _ in $(seq 100); do
    tm capture-pane -p -e -t 0 | grep -Eq -- "$esc\[([0-9]+;)*7(;[0-9]+)*m($esc\[[0-9;]*m)*$1" && return 0
    sleep 0.05
  done
  fail "after $2: the cursor is not on $1"
}

expect '│F01 .*F11 ' "the start"
expect '│F10 .*F20 ' "the start"
expect_cursor_on 'F01' "the start"
tm send-keys -t 0 NPage
expect '│F21 ' "PageDown (ROLL UP)"
expect '│SETUP ' "PageDown (ROLL UP)"
expect_gone 'F20' "PageDown (ROLL UP)"
tm send-keys -t 0 g
expect '│readme  \.txt' "G"
expect '│setup ' "G"
tm send-keys -t 0 G
expect '│README  \.TXT' "a second G"
tm send-keys -t 0 Up
expect_cursor_on 'SETUP' "Up from the first slot"
tm send-keys -t 0 Enter
expect '│このﾃﾞｨﾚｸﾄﾘ' "Enter on SETUP"
expect '│ 親 ﾃﾞｨﾚｸﾄﾘ' "Enter on SETUP"
expect '│INSTALL \.EXE' "Enter on SETUP"
tm send-keys -t 0 BSpace
expect '│F21 ' "Backspace"
expect_cursor_on 'SETUP' "Backspace: back on the directory just left"
tm send-keys -t 0 l
expect 'Select Disk Drive = \[A\]' "L"
tm send-keys -t 0 b
expect '│ON-B    \.TXT' "L and b"
expect_gone 'Select Disk Drive' "L and b"
tm send-keys -t 0 L
expect 'Select Disk Drive = \[B\]' "L on drive B"
tm send-keys -t 0 Escape
expect_gone 'Select Disk Drive' "Escape at the prompt"
expect '│ON-B    \.TXT' "Escape at the prompt"
tm send-keys -t 0 L a
expect '│F01 ' "L and a"
tm send-keys -t 0 NPage
expect '│F21 ' "PageDown"
tm send-keys -t 0 PPage
expect '│F01 ' "PageUp (ROLL DOWN)"
tm send-keys -t 0 NPage Up Enter Down
expect_cursor_on 'INSTALL \.EXE' "Down in SETUP"
tm send-keys -t 0 Enter
expect 'chosen \[A:\\SETUP\\INSTALL\.EXE\]' "Enter on INSTALL.EXE"
expect_gone '│|INSTALL \.EXE' "Enter on INSTALL.EXE: the box is erased"
tm send-keys -t 0 Enter
for _ in $(seq 100); do [ -f ended ] && break; sleep 0.05; done
[ -f ended ] || fail "the installer did not end after the last key"
diff <(tr ' ' '\n' <before | sort) <(tr ' ' '\n' <after | sort) >/dev/null ||
  fail "the terminal was not left as it was found"
echo "fileselect on a terminal: pages, lower case, directories, the parent, drives and the choice"
