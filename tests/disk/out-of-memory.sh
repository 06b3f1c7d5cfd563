#!/usr/bin/env bash
# A run that runs out of memory says so and ends with 71, the terminal and the files in order:
# never an uncaught std::bad_alloc (an abort, 134). The dry run keeps what it writes beyond a
# few MB in a scratch file, so a dry run copying a file larger than its address space may grow
# goes well; one holding many small files under a limit just above what the program needs to
# start runs out.
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"
# A sanitizer build reserves more address space than the limit allows: nothing to learn there.
(ulimit -v 300000; "$KOLU" --version >/dev/null 2>&1) || { echo "out of memory: not tried under this build"; exit 0; }
mkdir a c
head -c 400000000 /dev/zero >a/BIG.DAT
printf 'BEGIN\nCOPY(%s,%s)\n' "'A:\\BIG.DAT'" "'C:\\BIG.DAT'" >s.scr
: >text
code=0
(ulimit -v 300000; KOLU_KEYS= KOLU_DRIVE_A=$PWD/a KOLU_DRIVE_C=$PWD/c "$KOLU" --dry-run s.scr text </dev/null >out 2>err) || code=$?
[ "$code" = 0 ] && grep -q 'created         C:\\BIG.DAT (400000000 bytes)' out ||
  fail "a dry run copying more than its address space: exit $code, $(cat err) $(cat out)"
rm a/BIG.DAT
for i in $(seq 300); do head -c 60000 /dev/zero >a/F$i.DAT; done
{ printf 'BEGIN\n'; for i in $(seq 300); do printf "COPY('A:\\\\F$i.DAT','C:\\\\F$i.DAT')\n"; done; } >many.scr
# The least address space the program starts in, and a little more.
limit=0
for l in $(seq 4000 1000 60000); do (ulimit -v $l; "$KOLU" --version >/dev/null 2>&1) && { limit=$((l + 2000)); break; }; done
[ "$limit" != 0 ] || fail "the program does not start in 60 MB of address space"
code=0
(ulimit -v $limit; KOLU_KEYS= KOLU_DRIVE_A=$PWD/a KOLU_DRIVE_C=$PWD/c "$KOLU" --dry-run many.scr text </dev/null >out 2>err) || code=$?
[ "$code" = 71 ] && grep -q '^kolu: the dry run ran out of memory and stopped; it gives no plan$' err ||
  fail "a dry run out of memory: exit $code, $(cat err)"
[ -z "$(ls c)" ] || fail "the dry run changed drive C: $(ls c)"
echo "out of memory: reported, exit 71"
