#!/usr/bin/env bash
# A file-size limit (ulimit -f) stands in for a full disk. COPY removes its short copy, keeps
# what the destination held and the script goes on; APPEND and EXCHANGE end the program with
# I/O error 102 and leave the text file as it was.
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"
limit_blocks=100
limit=$((limit_blocks * 1024))
mkdir a c
head -c 300000 /dev/urandom >a/BIG.DAT
echo "the old file" >c/OLD.DAT
: >text
printf "BEGIN\nCOPY('A:\\\\BIG.DAT','C:\\\\')\nCOPY('A:\\\\BIG.DAT','C:\\\\OLD.DAT')\nMKDIR('C:\\\\WENT.ON')\n" >copy.scr
(ulimit -f $limit_blocks; KOLU_DRIVE_A=a KOLU_DRIVE_C=c "$KOLU" copy.scr text >out 2>err)
rc=$?
[ "$rc" = 0 ] || fail "COPY on a full disk ended with $rc: $(cat err)"
# The run report names both short copies, and nothing else.
grep -q '^copy.scr:2: COPY: C:\\BIG.DAT took 102400 of the 300000 bytes of A:\\BIG.DAT (disk full)' err &&
  grep -q '^copy.scr:3: COPY: C:\\OLD.DAT took' err && [ "$(wc -l <err)" = 2 ] ||
  fail "the run report of the short copies: $(cat err)"
[ -e c/BIG.DAT ] && fail "the short copy stayed: $(wc -c <c/BIG.DAT) bytes"
[ "$(cat c/OLD.DAT)" = "the old file" ] || fail "a short copy over an existing file changed it"
[ -d c/WENT.ON ] || fail "the script did not go on after COPY"
[ "$(ls -A c)" = "$(printf 'OLD.DAT\nWENT.ON')" ] || fail "COPY left files behind: $(ls -A c)"

# A text file right at the limit: the new line cannot be written.
head -c "$limit" /dev/zero | tr '\0' 'x' >text
cp text text.old
printf "BEGIN\nAPPEND('MORE')\n" >append.scr
(ulimit -f $limit_blocks; "$KOLU" append.scr text >out 2>err)
rc=$?
[ "$rc" = 102 ] || fail "APPEND on a full disk ended with $rc"
[ "$(cat err)" = "kolu: I/O error 102 (disk full): text" ] || fail "APPEND reported: $(cat err)"
cmp -s text text.old || fail "APPEND changed the text file"
# Room for part of the line only: what was written of it is cut off again.
head -c "$((limit - 3))" /dev/zero | tr '\0' 'x' >text
cp text text.old
(ulimit -f $limit_blocks; "$KOLU" append.scr text >out 2>err)
rc=$?
[ "$rc" = 102 ] || fail "APPEND with room for half a line ended with $rc"
cmp -s text text.old || fail "APPEND left part of its line: $(tail -c 8 text | od -c | head -1)"

# A text file whose rewrite does not fit: the old one stays, the temporary file goes.
awk 'BEGIN { for (i = 0; i < 3000; i++) printf "LINE%d=%060d\r\n", i, i }' >text
cp text text.old
printf "BEGIN\nEXCHANGE('NONE','')\n" >exchange.scr
(ulimit -f $(( $(wc -c <text) / 1024 - 1 )); "$KOLU" exchange.scr text >out 2>err)
rc=$?
[ "$rc" = 102 ] || fail "EXCHANGE on a full disk ended with $rc: $(cat err)"
[ "$(cat err)" = "kolu: I/O error 102 (disk full): KOLUTEMP.@@@" ] || fail "EXCHANGE reported: $(cat err)"
cmp -s text text.old || fail "EXCHANGE changed the text file"
[ -e KOLUTEMP.@@@ ] && fail "EXCHANGE left its temporary file"
echo "disk full: COPY stops quietly, APPEND and EXCHANGE end with error 102, the text file is kept"
