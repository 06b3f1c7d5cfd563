#!/usr/bin/env bash
# --record FILE keeps the keys a run takes as a key script, and --keys-file FILE replays it to
# the same screens. The keys here come from a key script on its virtual clock, so the moments
# are exact: a wait is recorded only where a timed PAUSE made the moment matter.
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"
: >text
iconv -f UTF-8 -t CP932 >script <<'SCR'
VAR
S,T,D:STRING
BEGIN
CLS
PAUSE(50)
S = INPUT(0,2,10,'')
PAUSE(30)
T = INPUT(0,4,10,'')
PRINT(0,6,7,S+'/'+T)
D = SELECT(0,8,'A:','B:')
SCR
# x comes while the first PAUSE waits and ends it; "ab" is typed long after; "cd" comes after
# the second PAUSE has run out, so the INPUT waits for it (a screen of its own under
# --screens). Typed at once, c would end that PAUSE early and wait for the INPUT unseen.
keys='wait:20 x wait:100 "ab" Enter wait:40 "cd" Enter wait:500 Down wait:7 Enter'
KOLU_KEYS="$keys" "$KOLU" --record rec --screens first script text </dev/null >out 2>err || fail "exit code $? ($(cat err))"
[ "$(sed -n 7p first/0011.txt)" = "xab/cd" ] || fail "the keys do not give xab/cd: $(sed -n 7p first/0011.txt)"
printf '%s\n' 'wait:20 "xab" Enter' 'wait:32 "cd" Enter' 'Down Enter' >want
diff -u want rec || fail "the recording differs"
# What the person typed is for the person's eyes: the file is readable by its owner only.
[ "$(stat -c %a rec)" = 600 ] || fail "the recording is readable by others: $(stat -c %a rec)"

# The recording replays to the same screens, from its file and from KOLU_KEYS.
"$KOLU" --keys-file rec --screens again script text </dev/null >out 2>err || fail "replay: exit code $? ($(cat err))"
diff -r first again >/dev/null || fail "--keys-file: the replay's screens differ: $(diff first/index.txt again/index.txt)"
KOLU_KEYS="$(cat rec)" "$KOLU" --screens env script text </dev/null >out 2>err || fail "KOLU_KEYS replay: exit code $?"
diff -r first env >/dev/null || fail "KOLU_KEYS: the replay's screens differ"
# Without the waits the same keys give other screens: the waits are what keeps them.
KOLU_KEYS="$(sed 's/wait:[0-9]*//g' rec)" "$KOLU" --screens bare script text </dev/null >out 2>&1
diff -q first/index.txt bare/index.txt >/dev/null && fail "the waits of the recording change nothing"

# A key that sends nothing (ROLL UP) does not end a PAUSE: the key after it still falls inside.
printf 'VAR\nBEGIN\nPAUSE(50)\nPAUSE(0)\nPAUSE(50)\nPAUSE(0)\n' >roll.scr
KOLU_KEYS='wait:10 RollUp wait:10 x wait:80 y' "$KOLU" --record roll roll.scr text </dev/null >out 2>err || fail "RollUp: $?"
[ "$(cat roll)" = 'wait:10 RollUp wait:10 "x" wait:52 "y"' ] || fail "the RollUp recording: $(cat roll)"

# A run that ends early keeps the keys taken up to then; a recording of a recording is itself.
KOLU_KEYS='wait:20 x wait:100 "ab"' "$KOLU" --record short script text </dev/null >out 2>err
[ $? = 79 ] || fail "too few keys: not exit 79"
[ "$(cat short)" = 'wait:20 "xab"' ] || fail "the short recording: $(cat short)"
"$KOLU" --keys-file rec --record rec2 script text </dev/null >out 2>err || fail "recording a replay: $?"
cmp -s rec rec2 || fail "the replay's recording differs: $(cat rec2)"

# Files that cannot be used stop the run before it starts.
code=0
KOLU_KEYS= "$KOLU" --record nodir/rec script text </dev/null >out 2>err || code=$?
[ "$code" = 78 ] && grep -q 'cannot write the key file nodir/rec' err || fail "an unwritable record file: $code $(cat err)"
code=0
"$KOLU" --keys-file missing script text </dev/null >out 2>err || code=$?
[ "$code" = 78 ] && grep -q 'cannot read the key file missing' err || fail "a missing key file: $code $(cat err)"
echo "record and replay ok"
