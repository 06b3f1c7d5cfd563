#!/usr/bin/env bash
# --cast FILE: the sample installation, run with a key script and standard output no terminal,
# leaves an asciicast v2 file: a header of 80x25, then ["seconds", "o", text] events in time
# order, one at least for each question; its text played on a real 80x25 terminal shows the
# run's last screen, as --screen wrote it.
ROOT=$(dirname "$(realpath "$0")")/../..
. "$(dirname "$(realpath "$0")")/../lib/tmux.sh" "$1" cast
cp -r "$ROOT/examples/drives" drives
keys='Space Enter Down Down Enter Home "MYAPP" Enter wait:150 Space'
"$KOLU" --drive A=drives/A --drive C=drives/C --drive D=drives/D --keys "$keys" --screen screen.txt \
  --cast run.cast "$ROOT/examples/INSTALL.SCR" 'C:\CONFIG.SYS' >out 2>err || fail "the run failed: $(cat err)"
python3 - run.cast played <<'PY' || fail "the cast is no asciicast v2 file of 80x25"
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
header = json.loads(lines[0])
assert header["version"] == 2 and header["width"] == 80 and header["height"] == 25, header
events = [json.loads(line) for line in lines[1:]]
assert all(len(e) == 3 and e[1] == "o" and isinstance(e[2], str) for e in events), "an event is not [time, 'o', text]"
times = [e[0] for e in events]
assert times == sorted(times) and times[0] >= 0, times
assert times[-1] >= 1.5, "the wait of the key script is not in the times: %s" % times
# The title, the drive choice, the tree, the name and the closing screen: a frame each at least.
assert len(events) >= 5, len(events)
open(sys.argv[2], "w", encoding="utf-8").write("".join(e[2] for e in events))
PY
tm new-session -d -x 80 -y 25 "cat played; touch shown; sleep 30" || fail "tmux did not start"
for _ in $(seq 100); do [ -e shown ] && break; sleep 0.05; done
sleep 0.2
tm capture-pane -p -t 0 | sed 's/ *$//' >pane.txt
diff <(sed 's/ *$//' screen.txt) pane.txt || fail "the cast played does not end on the run's last screen"
echo "cast: an asciicast v2 file of 80x25 that plays the run to its last screen"
