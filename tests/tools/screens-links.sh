#!/usr/bin/env bash
# --screens never writes through a link planted under a dump's name: links left in the folder
# are removed (not what they lead to), and every dump is made anew.
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"
mkdir shots
printf 'mine' >kept
ln -s ../victim shots/0001.txt
ln -s ../kept shots/index.txt
ln -s ../kept shots/0002.vram
printf 'BEGIN\nPRINT(0,0,7,%s)\n' "'hi'" >s.scr
: >text
KOLU_KEYS= "$KOLU" --screens shots s.scr text </dev/null >out 2>&1 || fail "the run: $? $(cat out)"
[ ! -e victim ] || fail "a dump was written through a planted link"
[ "$(cat kept)" = mine ] || fail "the index or a dump was written through a planted link: $(cat kept)"
[ -f shots/0001.txt ] && [ ! -L shots/0001.txt ] && [ ! -L shots/index.txt ] || fail "the dumps were not made: $(ls -l shots)"
echo "screens: planted links are removed, never written through"
