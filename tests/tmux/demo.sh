#!/usr/bin/env bash
# The sample installation walked with real keys on a real terminal: title, drive choice,
# directory tree, folder name, copying and the closing screen; then the files, CONFIG.SYS and
# the terminal's modes are checked.
ROOT=$(dirname "$(realpath "$0")")/../..
. "$(dirname "$(realpath "$0")")/../lib/tmux.sh" "$1" demo
tm new-session -d -x 80 -y 25 "PS1='\$ ' bash --norc --noprofile -i" || fail "tmux did not start"
sleep 0.3
tm send-keys -t 0 "stty -a >before; '$ROOT/examples/run-demo' '$KOLU' '$work/scratch'; stty -a >after; touch ended" Enter

# Waits until the pane shows `text` somewhere.
expect() { pane_shows -F "$1" 200 || fail "never showed: $1"; }
expect 'サンプル・ソフトウェア Ver.1.00'
expect '何かキーを押してください'
tm send-keys -t 0 Space
expect 'インストール先のドライブを選んでください'
tm send-keys -t 0 Enter                       # C:
expect '├───DOS'
expect '└───TOOLS'
tm send-keys -t 0 Down Down Enter             # C:\TOOLS\.
expect '場所: C:\TOOLS\'
tm send-keys -t 0 Home MYAPP Enter            # clear SAMPLE, type the folder name
expect 'インストールが完了しました'
expect 'DEVICE=C:\TOOLS\MYAPP\SAMPLE.SYS'
expect '何かキーを押すと終了します'
tm send-keys -t 0 Space
for _ in $(seq 100); do [ -e ended ] && break; sleep 0.05; done
[ -e ended ] || fail "the demo did not end"

cmp -s "$ROOT/examples/drives/A/README.DOC" scratch/drives/C/TOOLS/MYAPP/README.DOC || fail "README.DOC not copied"
for f in SAMPLE.EXE SAMPLE.CFG SAMPLE.SYS; do
  cmp -s "$ROOT/examples/archive/$f" "scratch/drives/C/TOOLS/MYAPP/$f" || fail "$f not unpacked"
done
grep -q $'^FILES=30\r$' scratch/drives/C/CONFIG.SYS || fail "FILES= not exchanged"
grep -q $'^DEVICE=C:\\\\TOOLS\\\\MYAPP\\\\SAMPLE.SYS\r$' scratch/drives/C/CONFIG.SYS || fail "DEVICE= not appended"
cmp -s before after || fail "terminal modes differ after the demo: $(diff before after)"
# The closing screen stays visible above the prompt.
tm capture-pane -p -t 0 | grep -qF 'インストールが完了しました' || fail "closing screen gone"
echo "demo walk ok"
