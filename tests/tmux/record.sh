#!/usr/bin/env bash
# The sample installation walked with real keys under --record, then replayed from the
# recording with nobody at the keyboard: the same last screen, the same drives, and the sample
# installation's own test case passes with the recording for its keys.
ROOT=$(dirname "$(realpath "$0")")/../..
. "$(dirname "$(realpath "$0")")/../lib/tmux.sh" "$1" record
cp -R "$ROOT/examples/drives" live
cp -R "$ROOT/examples/drives" replay
# run FOLDER: the sample installation on the drives in FOLDER.
cat >run <<SH
d=\$1; shift
KOLU_DRIVE_A=\$d/A KOLU_DRIVE_C=\$d/C KOLU_DRIVE_D=\$d/D KOLU_SCREEN=\$d.screen '$KOLU' "\$@" '$ROOT/examples/INSTALL.SCR' \$d/C/CONFIG.SYS
SH
tm new-session -d -x 80 -y 25 "PS1='\$ ' bash --norc --noprofile -i" || fail "tmux did not start"
sleep 0.3
tm send-keys -t 0 "bash run live --record keys.rec --screens live.shots; touch ended" Enter

expect() { pane_shows -F "$1" 200 || fail "never showed: $1"; }
expect '何かキーを押してください'
tm send-keys -t 0 Space
expect 'インストール先のドライブを選んでください'
tm send-keys -t 0 Down Enter                  # D:
expect 'インストールするディレクトリの場所を選んでください'
tm send-keys -t 0 Down Down Enter
expect '場所: D:\'
tm send-keys -t 0 Home MYAPP Enter
expect '何かキーを押すと終了します'
tm send-keys -t 0 Space
for _ in $(seq 100); do [ -e ended ] && break; sleep 0.05; done
[ -e ended ] || fail "the installation did not end"

# Every key as pressed; a wait only before the last, which came after the copying's PAUSEs
# (4 x 41 ticks) and the closing PAUSE(100) had run out.
head -3 keys.rec >got
printf '%s\n' 'Space Down Enter' 'Down Down Enter' 'Home "MYAPP" Enter' | diff -u - got || fail "the recording differs"
last=$(sed -n 4p keys.rec)
[[ "$last" =~ ^wait:26[5-7]\ Space$ ]] && [ "$(wc -l <keys.rec)" = 4 ] || fail "the last key: $(sed -n '4,$p' keys.rec)"

bash run replay --keys-file keys.rec --screens replay.shots </dev/null >out 2>&1 || fail "the replay: exit code $? ($(cat out))"
diff -u live.screen replay.screen || fail "the replay's last screen differs"
diff -r live replay || fail "the replay's drives differ"
diff -r live.shots replay.shots >/dev/null || fail "the replay's screens at the key waits differ: $(diff live.shots/index.txt replay.shots/index.txt)"

# The sample's own case, with the recording for its keys. Its index of key waits is left out:
# it was made with keys that end the copying's PAUSEs early, where the recording lets them
# run out, and a PAUSE that runs out is a key wait of its own.
cp -RL "$ROOT/examples/cases/install" case
cp keys.rec case/keys
rm case/screens/index.txt
echo "$ROOT/examples/INSTALL.SCR" >case/script.path
"$KOLU" --test case >out 2>&1 || fail "the sample case with the recorded keys: $(cat out)"

# A key pressed while a PAUSE waits ends it, and the replay has it come inside that PAUSE.
: >text
cat >pause.scr <<'SCR'
VAR
S:STRING
BEGIN
PRINT(0,0,7,'waiting')
PAUSE(3000)
PRINT(0,1,7,'after')
PAUSE(20)
S = INPUT(0,2,10,'')
PRINT(0,3,7,S)
SCR
rm -f ended
tm send-keys -t 0 "clear; '$KOLU' --record pause.rec --screens pause.live pause.scr text; touch ended" Enter
expect 'waiting'
sleep 0.5
tm send-keys -t 0 x
expect 'after'
sleep 0.5
tm send-keys -t 0 yz Enter
for _ in $(seq 100); do [ -e ended ] && break; sleep 0.05; done
[ -e ended ] || fail "the PAUSE script did not end"
# x waits in the keyboard through PAUSE(20), which it ends at once, so y and z need no wait.
[[ "$(cat pause.rec)" =~ ^wait:([0-9]+)\ \"xyz\"\ Enter$ ]] && [ "${BASH_REMATCH[1]}" -gt 0 ] &&
  [ "${BASH_REMATCH[1]}" -lt 3000 ] || fail "the PAUSE recording: $(cat pause.rec)"
"$KOLU" --keys-file pause.rec --screens pause.replay pause.scr text </dev/null >out 2>&1 || fail "the PAUSE replay: $?"
diff -r pause.live pause.replay >/dev/null || fail "the PAUSE replay's screens differ"
last=$(tail -1 pause.replay/index.txt | cut -d' ' -f1)
[ "$(sed -n 4p "pause.replay/$last.txt")" = xyz ] || fail "the INPUT did not get xyz"
echo "recorded with real keys, replayed unattended"
