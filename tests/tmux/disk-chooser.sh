#!/usr/bin/env bash
# A two-floppy installation by hand: F12 shows the chooser of the set's disks (two FDI images)
# on the terminal, over the screen, and never in the screen dumps; Esc leaves it, Down Enter
# puts disk 2 in. The run report names the change, --record keeps it as disk:A=2, and the
# recording replays to the same result.
ROOT=$(dirname "$(realpath "$0")")/../..
. "$(dirname "$(realpath "$0")")/../lib/tmux.sh" "$1" disk-chooser
TOOL=$(dirname "$KOLU")/kolu_image_tool
mkdir -p d1 d2 c
echo one >d1/FILE.TXT
echo two >d2/FILE.TXT  # on both disks: only the person can tell which one is meant
for n in 1 2; do "$ROOT/tests/image/make-image" fdi DISK$n.FDI && "$TOOL" pack DISK$n.FDI d$n || fail "no disk $n"; done
cp DISK1.FDI FIRST1.FDI && cp DISK2.FDI FIRST2.FDI
: >text
cat >chooser.scr <<'SCR'
BEGIN
PRINT(0,0,7,'insert disk 2')
PAUSE(30000)
COPY('A:\FILE.TXT','C:\FILE.TXT')
SCR
cat >run <<SH
'$KOLU' --drive A=DISK1.FDI,DISK2.FDI --drive C=c "\$@" chooser.scr text 2>report; echo \$? >ended
SH
tm new-session -d -x 80 -y 25 "PS1='\$ ' bash --norc --noprofile -i" || fail "tmux did not start"
sleep 0.3
tm send-keys -t 0 "bash run --record keys.rec --screens shots" Enter
pane_shows -F 'insert disk 2' || fail "the prompt never showed"
tm send-keys -t 0 F12
pane_shows -F 'Disk in drive A:' || fail "F12 showed no chooser"
pane_shows -F '* 1 DISK1.FDI' || fail "the chooser does not mark disk 1 in the drive"
tm send-keys -t 0 Escape
chooser_gone() {
  for _ in $(seq 40); do tm capture-pane -p -t 0 | grep -q 'Disk in drive' || return 0; sleep 0.05; done
  return 1
}
chooser_gone || fail "Esc left the chooser on the screen"
tm send-keys -t 0 F12
pane_shows -F 'Disk in drive A:' || fail "F12 showed no chooser the second time"
tm send-keys -t 0 Down Enter
chooser_gone || fail "the chooser stayed after Enter"
tm capture-pane -p -t 0 | grep -q 'insert disk 2' || fail "the screen under the chooser did not come back"
tm send-keys -t 0 Space
for _ in $(seq 100); do [ -e ended ] && break; sleep 0.05; done
[ "$(cat ended 2>/dev/null)" = 0 ] || fail "the run did not end well: $(cat ended report 2>/dev/null)"
[ "$(cat c/FILE.TXT)" = two ] || fail "COPY did not read disk 2: $(cat c/FILE.TXT)"
grep -qx 'kolu: A: DISK2.FDI in by hand (line 3)' report || fail "the report: $(cat report)"
grep -rq 'Disk in drive' shots && fail "a screen dump shows the chooser"
grep -q 'disk:A=2' keys.rec || fail "the recording has no disk:A=2: $(cat keys.rec)"
grep -q 'F12\|Down' keys.rec && fail "the recording holds the chooser's own keys: $(cat keys.rec)"

# The images are as they were: the run only read them.
cmp -s DISK1.FDI FIRST1.FDI && cmp -s DISK2.FDI FIRST2.FDI || fail "a floppy image changed"
rm -f c/FILE.TXT ended
bash run --keys-file keys.rec </dev/null
[ "$(cat c/FILE.TXT)" = two ] || fail "the replay did not put disk 2 in"
# Ctrl-C while the chooser shows: the program's own screen is what stays, the terminal as it was.
rm -f ended
tm send-keys -t 0 clear Enter
tm send-keys -t 0 "bash run" Enter
pane_shows -F 'insert disk 2' || fail "the prompt never showed the third time"
tm send-keys -t 0 F12
pane_shows -F 'Disk in drive A:' || fail "F12 showed no chooser the third time"
tm send-keys -t 0 C-c
# The shell's prompt comes back (Ctrl-C ends the run's shell script too, so no exit code is kept).
pane_shows -E '^\$ ?$' || fail "Ctrl-C did not end the run"
chooser_gone || fail "the chooser stayed on the terminal after Ctrl-C"
tm capture-pane -p -t 0 | grep -q 'insert disk 2' || fail "the program's screen did not stay after Ctrl-C"
echo PASS
