#!/usr/bin/env bash
# The screen while the installer waits for a key, on a real terminal: a resize repaints (a
# terminal smaller than 80x25 says so on its last row), a key lets the script go on, Ctrl-Z
# hands the terminal back to the shell and fg brings the screen back, and Ctrl-C or a TERM
# signal end the program with the last screen kept and the terminal in its normal mode.
. "$(dirname "$(realpath "$0")")/../lib/tmux.sh" "$1" signals
# Waits until the pane shows the pattern (grep -E), or fails saying what did not happen.
await() { pane_shows -E "$1" || fail "$2"; }
restored() {
  tm send-keys -t 0 "stty -a >after-$1" Enter
  for _ in $(seq 100); do [ -s "after-$1" ] && break; sleep 0.05; done
  diff <(tr ' ' '\n' <before | sort) <(tr ' ' '\n' <"after-$1" | sort) >/dev/null || fail "$1: the terminal modes differ"
  [ "$(tm display -p -t 0 '#{cursor_flag} #{wrap_flag}')" = "1 1" ] || fail "$1: cursor or auto-wrap not given back"
}

printf 'set -g default-terminal tmux-256color\nset -g status off\n' >tmux.conf
: >text
cat >script <<'SCR'
BEGIN
CLS
BOX(0,0,3,70,7)
PRINT(2,1,7,'WAITING FOR A KEY')
PRINT(0,20,6,'BOTTOM ROW')
PAUSE(0)
PRINT(2,2,2,'THE KEY CAME')
PAUSE(0)
SCR

tm new-session -d -x 80 -y 25 "stty -a >before; PS1='\$ ' bash --norc --noprofile -i" || fail "tmux did not start"
for _ in $(seq 100); do [ -f before ] && break; sleep 0.05; done
sleep 0.2

# A resize while the program waits.
tm send-keys -t 0 "sh -c 'echo \$\$ >pid; exec \"$KOLU\" script text'" Enter
await 'WAITING FOR A KEY' "the screen was not shown before the key wait"
tm resize-window -t 0 -x 60 -y 20
await "kolu: terminal 60x20, needs 80x25" "a small terminal does not say so"
tm capture-pane -p -t 0 | grep -q 'BOTTOM ROW' && fail "row 20 was drawn on a 20-row terminal"
tm resize-window -t 0 -x 80 -y 25
await 'BOTTOM ROW' "the resize back to 80x25 did not repaint"
tm capture-pane -p -t 0 | grep -q 'kolu: terminal' && fail "the notice stayed after the resize"

# A key: only the change is drawn, the rest stays.
tm send-keys -t 0 x
await 'THE KEY CAME' "the script did not go on after a key"

# Ctrl-Z and fg.
tm send-keys -t 0 C-z
await 'Stopped' "Ctrl-Z did not stop the program"
restored stopped
tm send-keys -t 0 "clear; fg" Enter
await 'THE KEY CAME' "fg did not bring the screen back"

# Ctrl-C ends the program; the last screen stays, the prompt comes after it.
tm send-keys -t 0 C-c
for _ in $(seq 100); do kill -0 "$(cat pid)" 2>/dev/null || break; sleep 0.05; done
kill -0 "$(cat pid)" 2>/dev/null && fail "Ctrl-C did not end the program"
await '^\$' "no prompt after Ctrl-C"
tm capture-pane -p -t 0 | grep -q 'WAITING FOR A KEY' || fail "the last screen did not stay after Ctrl-C"
restored interrupt

# A TERM signal.
tm send-keys -t 0 "clear; sh -c 'echo \$\$ >pid; exec \"$KOLU\" script text'" Enter
await 'WAITING FOR A KEY' "the second run did not show its screen"
kill -TERM "$(cat pid)"
for _ in $(seq 100); do kill -0 "$(cat pid)" 2>/dev/null || break; sleep 0.05; done
kill -0 "$(cat pid)" 2>/dev/null && fail "TERM did not end the program"
restored terminate
echo "screen while waiting: resize, key, Ctrl-Z and fg, Ctrl-C and TERM behave; the terminal is restored"
