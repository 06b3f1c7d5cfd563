#!/usr/bin/env bash
# --screens DIR and KOLU_SCREENS: a numbered screen at every key wait and at the end, with an
# index naming the script line; dumps of an earlier run go, other files stay. --render turns a
# dump into an HTML page.
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"
: >text
cat >script <<'SCR'
VAR
D : STRING
BEGIN
PRINT(0,0,7,'press a key')
PAUSE(0)
D = SELECT(0,2,'A:','B:')
PAUSE(5)
PRINT(0,6,7,D)
SCR

mkdir shots
echo stale >shots/0009.txt
echo mine >shots/notes.txt
KOLU_KEYS='Space Down Enter' "$KOLU" --screens shots script text </dev/null >out 2>err || fail "exit code $? ($(cat err))"
printf '%s\n' '0001 key wait at line 5' '0002 key wait at line 6' '0003 key wait at line 6' \
  '0004 key wait at line 7' '0005 end' >want
diff -u want shots/index.txt || fail "the index differs"
[ "$(ls shots | grep -c '^[0-9]*\.txt$')" = 5 ] || fail "not five screens: $(ls shots)"
[ -f shots/notes.txt ] && [ ! -f shots/0009.txt ] || fail "the earlier run's dump stayed, or another file went"
[ "$(head -1 shots/0001.txt)" = "press a key" ] || fail "screen 1: $(head -1 shots/0001.txt)"
cmp -s <(sed -n 7p shots/0005.txt) <(echo 'B:') || fail "the last screen does not show the choice"
for n in 0001 0002 0003 0004 0005; do
  [ "$(stat -c %s shots/$n.vram)" = 16384 ] || fail "$n.vram is not a dump of both planes"
done
# The SELECT bar is on the first item at screen 2 and on the second at screen 3 (reverse white).
bar() { od -An -tx1 -j $((8192 + $2 * 160 + 2)) -N1 "shots/$1.vram" | tr -d ' '; }
[ "$(bar 0002 3)" = e5 ] && [ "$(bar 0003 4)" = e5 ] || fail "the bar is not where the keys put it"

# The run itself is the same with the screens as without them.
KOLU_KEYS='Space Down Enter' KOLU_VRAM=with.vram "$KOLU" --screens shots3 script text </dev/null >out.with 2>&1 || fail "with: $?"
KOLU_KEYS='Space Down Enter' KOLU_VRAM=without.vram "$KOLU" script text </dev/null >out.without 2>&1 || fail "without: $?"
cmp -s with.vram without.vram && cmp -s out.with out.without || fail "the screens changed the run"
cmp -s with.vram shots3/0005.vram || fail "the end's dump is not the last screen"

# The environment variable does the same.
rm -rf shots2
KOLU_SCREENS=shots2 KOLU_KEYS='Space Down Enter' "$KOLU" script text </dev/null >out 2>err || fail "KOLU_SCREENS: exit $?"
cmp -s shots/index.txt shots2/index.txt || fail "KOLU_SCREENS made other dumps"

# A folder that cannot be made: the run does not start.
code=0
KOLU_KEYS= "$KOLU" --screens text/sub script text </dev/null >out 2>err || code=$?
[ "$code" = 78 ] || fail "an unusable screens folder: exit code $code"
grep -q 'cannot make the screens folder text/sub' err || fail "no reason given: $(cat err)"

# The HTML page: the bar reverse, the text escaped, every row there.
"$KOLU" --render shots/0003.vram >page.html || fail "--render: exit $?"
grep -q '<span class="s r7">B</span>' page.html || fail "the bar is not reverse in the page"
[ "$(grep -c '<div class="row">' page.html)" = 25 ] || fail "the page has not 25 rows"
code=0
"$KOLU" --render text >page.html 2>err || code=$?
[ "$code" = 66 ] && grep -q 'is no screen dump: 0 bytes' err || fail "--render of no dump: $code $(cat err)"
code=0
timeout 10 "$KOLU" --render /dev/zero >page.html 2>err || code=$?
[ "$code" = 66 ] && grep -q 'is a character device' err || fail "--render of a device: $code $(cat err)"
echo "screens: a dump at every key wait and at the end; --render draws one"
