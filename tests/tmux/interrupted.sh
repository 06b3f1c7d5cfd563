#!/usr/bin/env bash
# Ctrl-C at a question, on a real terminal: the run ends with exit code 130 and, after the
# terminal is given back, one report says where the script stopped, what it had changed drive
# by drive, whether the text file changed, and how the journal takes it back; the undo does.
. "$(dirname "$(realpath "$0")")/../lib/tmux.sh" "$1" interrupted

mkdir -p C/DOS
printf 'FILES=20\r\n' >C/CONFIG.SYS
cp C/CONFIG.SYS config.before
cat >script <<'SCR'
BEGIN
CLS
MKDIR('C:\APP')
COPY('C:\CONFIG.SYS','C:\APP\ONE.SYS')
COPY('C:\CONFIG.SYS','C:\APP\TWO.SYS')
EXCHANGE('FILES=','30')
PRINT(2,1,7,'WAITING FOR A KEY')
PAUSE(0)
MKDIR('C:\NEVER')
SCR

tm new-session -d -x 80 -y 25 "stty -a >before; PS1='\$ ' bash --norc --noprofile -i" || fail "tmux did not start"
for _ in $(seq 100); do [ -f before ] && break; sleep 0.05; done
sleep 0.2
tm send-keys -t 0 "'$KOLU' --drive C=C --current-drive C --journal j script 'C:\\CONFIG.SYS' 2>err; echo \$? >rc" Enter
pane_shows -F 'WAITING FOR A KEY' || fail "the screen was not shown before the key wait"
tm send-keys -t 0 C-c
for _ in $(seq 100); do [ -s rc ] && break; sleep 0.05; done
[ "$(cat rc)" = 130 ] || fail "Ctrl-C at a key wait ended with $(cat rc): $(cat err)"
cat >want <<'TXT'
kolu: the installation was stopped (Ctrl-C) at script:8
  drive C: 2 files written, 1 folder made
  the text file C:\CONFIG.SYS was changed
  to take back what was done: kolu --undo j
TXT
diff -u want err || fail "the report after Ctrl-C differs"
[ -e C/NEVER ] && fail "the script ran on after Ctrl-C"
tm send-keys -t 0 "stty -a >after" Enter
for _ in $(seq 100); do [ -s after ] && break; sleep 0.05; done
diff <(tr ' ' '\n' <before | sort) <(tr ' ' '\n' <after | sort) >/dev/null || fail "the terminal modes differ"

"$KOLU" --undo j >undo.out 2>&1 || fail "the undo the report names failed: $(cat undo.out)"
[ -e C/APP ] && fail "the undo left C:\\APP"
cmp -s C/CONFIG.SYS config.before || fail "the undo did not give CONFIG.SYS back"
echo "Ctrl-C at a key wait: exit code 130, the report, the terminal restored, the undo it names works"
