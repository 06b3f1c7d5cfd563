#!/usr/bin/env bash
# The plan of a dry run says when a drive would fill: a 2 MB copy onto a 1.2 MB floppy image is
# listed, and so is the lack of room, which the real run would meet.
ROOT=$(dirname "$(realpath "$0")")/../..
. "$ROOT/tests/lib/scratch.sh" "$1"
mkdir a
head -c 2000000 /dev/zero >a/BIG.DAT
"$ROOT/tests/image/make-image" hdm C.HDM >/dev/null
printf 'BEGIN\nCOPY(%s,%s)\nCOPY(%s,%s)\n' "'A:\\BIG.DAT'" "'C:\\BIG.DAT'" "'A:\\BIG.DAT'" "'A:\\COPY.DAT'" >s.scr
: >text
KOLU_KEYS= KOLU_DRIVE_A=$PWD/a KOLU_DRIVE_C=$PWD/C.HDM "$KOLU" --dry-run s.scr text </dev/null >plan 2>err ||
  fail "the dry run: $? $(cat err)"
grep -q '^  created         C:\\BIG.DAT (2000000 bytes)$' plan || fail "the copy is not in the plan: $(cat plan)"
grep -q '^  drive full      the changes need 2000896 bytes, the drive has 1250304 bytes free$' plan ||
  fail "the plan does not say that drive C: would fill: $(cat plan)"
[ "$(grep -c 'drive full' plan)" = 1 ] || fail "a drive with room is said to be full: $(cat plan)"
echo "dry run: the plan says when a drive would fill"
