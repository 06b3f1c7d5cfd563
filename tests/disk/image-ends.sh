#!/usr/bin/env bash
# How a run tells about its images: a malformed image ends the run before the script with exit
# code 78 and one line; an image that can only be read is a drive all the same and one line at
# the end says why; an image whose changes cannot be put in place (a file-size limit stands for
# a full host disk) stays as it was, with one line and exit code 101; on a full image COPY
# removes its short copy and keeps what the destination held, as on a folder drive, and the
# filesystem stays clean.
HERE=$(dirname "$(realpath "$0")")/..
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"
mkdir a
head -c 2000000 /dev/urandom >a/BIG.DAT
echo hello >a/SMALL.TXT
: >text
printf "BEGIN\nCOPY('A:\\\\SMALL.TXT','C:\\\\')\n" >small.scr

"$HERE/image/make-image" fdi GOOD.FDI
head -c 100000 GOOD.FDI >CUT.FDI
KOLU_DRIVE_A=a KOLU_DRIVE_C=CUT.FDI "$KOLU" small.scr text >out 2>err
rc=$?
[ "$rc" = 78 ] || fail "a cut FDI ended with $rc"
[ "$(cat err)" = "kolu: CUT.FDI: the header gives 4096 bytes of header and 1261568 bytes of data, the file holds 100000 bytes" ] ||
  fail "a cut FDI reported: $(cat err)"

"$HERE/image/make-image" d88 ODD.D88 --odd
cp ODD.D88 ODD.before
printf "BEGIN\nCOPY('C:\\\\NONE','A:\\\\')\nCOPY('A:\\\\SMALL.TXT','C:\\\\')\n" >odd.scr
KOLU_DRIVE_A=a KOLU_DRIVE_C=ODD.D88 "$KOLU" odd.scr text >out 2>err
rc=$?
[ "$rc" = 0 ] || fail "a COPY onto a D88 that can only be read ended with $rc: $(cat err)"
printf '%s\n' "kolu: drive C: $work/ODD.D88: not every sector is there with 1024 bytes; the drive can only be read" \
  'odd.scr:2: COPY: source C:\NONE not found; nothing copied' \
  'odd.scr:3: COPY: destination C:\SMALL.TXT cannot be created (read-only medium); A:\SMALL.TXT not copied' >want
diff -u want err || fail "the D88 that can only be read reported otherwise"
cmp -s ODD.D88 ODD.before || fail "the D88 that can only be read changed"
# --strict does not start an installation onto a drive that can only be read.
printf "BEGIN\nMKDIR('A:\\\\RAN')\n" >ran.scr
KOLU_DRIVE_A=a KOLU_DRIVE_C=ODD.D88 "$KOLU" --strict ran.scr text >out 2>err
rc=$?
[ "$rc" = 1 ] || fail "--strict with a drive that can only be read ended with $rc: $(cat err)"
printf '%s\n' "kolu: drive C: $work/ODD.D88: not every sector is there with 1024 bytes; the drive can only be read" \
  'kolu: --strict: a drive can only be read; the installation does not start' >want
diff -u want err || fail "--strict with a drive that can only be read reported otherwise"
[ -e a/RAN ] && fail "--strict ran the script with a drive that can only be read"

cp GOOD.FDI LIMIT.FDI
(ulimit -f 1000; KOLU_DRIVE_A=a KOLU_DRIVE_C=LIMIT.FDI "$KOLU" small.scr text >out 2>err)
rc=$?
[ "$rc" = 101 ] || fail "an image that could not be put in place ended with $rc: $(cat err)"
grep -q "^kolu: LIMIT.FDI: the run's changes could not be put in place (File too large); the image is as it was$" err ||
  fail "an image that could not be put in place reported: $(cat err)"
cmp -s LIMIT.FDI GOOD.FDI || fail "an image that could not be put in place changed"
[ -z "$(ls -A | grep 'LIMIT.FDI.kolu-')" ] || fail "the new file of the image was left behind"

cp GOOD.FDI FULL.FDI
echo "the old file" >a/OLD.DAT
printf "BEGIN\nCOPY('A:\\\\OLD.DAT','C:\\\\')\nCOPY('A:\\\\BIG.DAT','C:\\\\')\nCOPY('A:\\\\BIG.DAT','C:\\\\OLD.DAT')\nMKDIR('C:\\\\WENT.ON')\n" >full.scr
KOLU_DRIVE_A=a KOLU_DRIVE_C=FULL.FDI "$KOLU" full.scr text >out 2>err
rc=$?
[ "$rc" = 0 ] || fail "COPY onto a full image ended with $rc: $(cat err)"
"$HERE/image/fsck-clean" FULL.FDI 4096 || fail "the full image is not clean"
"$(dirname "$KOLU")/kolu_image_tool" unpack FULL.FDI got
[ -e got/BIG.DAT ] && fail "the short copy stayed: $(wc -c <got/BIG.DAT) bytes"
[ "$(cat got/OLD.DAT)" = "the old file" ] || fail "a short copy over an existing file changed it"
[ -d got/WENT.ON ] || fail "the script did not go on after COPY"
[ "$(ls -A got)" = "$(printf 'OLD.DAT\nWENT.ON')" ] || fail "COPY left files behind: $(ls -A got)"
# A fatal script error keeps what the run did before it, as on a folder drive.
cp GOOD.FDI FATAL.FDI
printf "BEGIN\nMKDIR('C:\\\\DONE')\nCOPY('A:\\\\SMALL.TXT','C:\\\\DONE')\nCOPY('a')\nMKDIR('C:\\\\NEVER')\n" >fatal.scr
KOLU_DRIVE_A=a KOLU_DRIVE_C=FATAL.FDI "$KOLU" fatal.scr text >out 2>err
rc=$?
[ "$rc" = 65 ] || fail "a fatal script error ended with $rc: $(cat err)"
"$HERE/image/fsck-clean" FATAL.FDI 4096 || fail "the image after a fatal script error is not clean"
rm -rf got && "$(dirname "$KOLU")/kolu_image_tool" unpack FATAL.FDI got
cmp -s a/SMALL.TXT got/DONE/SMALL.TXT || fail "the changes before a fatal script error were lost"
[ -e got/NEVER ] && fail "the script ran on after its fatal error"

# A run ended by a signal keeps on its image what it did before the program EXEC started (put
# in place before the program), and nothing after.
cp GOOD.FDI SIGNAL.FDI
printf '#!/bin/sh\nsleep 5\n' >slow.sh
chmod +x slow.sh
printf "BEGIN\nMKDIR('C:\\\\DONE')\nEXEC('WAIT','')\nMKDIR('C:\\\\NEVER')\n" >signal.scr
KOLU_SHELL=$work/slow.sh KOLU_DRIVE_C=SIGNAL.FDI "$KOLU" signal.scr text >out 2>err &
pid=$!
sleep 0.5
kill -TERM "$pid"
wait "$pid"
rm -rf got && "$(dirname "$KOLU")/kolu_image_tool" unpack SIGNAL.FDI got
[ "$(ls got)" = DONE ] || fail "a run ended by a signal during EXEC left on its image: $(ls got)"

# What a program that EXEC starts writes to an image stays, and the run goes on from it; a
# program that writes the image while the run has it, outside EXEC, keeps what it wrote: the
# run ends with 75 and one line, its own changes not put in place.
for kind in fdi hdi-ide; do
  img=W.FDI off=4096 && [ $kind = fdi ] || img=W.HDI off=$((4096 + 69632))
  "$HERE/image/make-image" $kind $img
  # An emulator writing the disk, as mtools does: no lock, no journal.
  printf '#!/bin/sh\nMTOOLS_SKIP_CHECK=1 mcopy -i %s/%s@@%s %s/from/FROM.TXT ::\n' "$work" "$img" "$off" "$work" >writer.sh
  mkdir -p from && echo "from the program" >from/FROM.TXT
  chmod +x writer.sh
  printf "BEGIN\nMKDIR('C:\\\\BEFORE')\nEXEC('WRITE','')\nCOPY('C:\\\\FROM.TXT','C:\\\\AFTER.TXT')\n" >exec.scr
  KOLU_SHELL=$work/writer.sh KOLU_DRIVE_C=$img "$KOLU" exec.scr text >out 2>err
  rc=$?
  [ "$rc" = 0 ] || fail "$kind: a run whose program wrote its image ended with $rc: $(cat err)"
  rm -rf got && "$(dirname "$KOLU")/kolu_image_tool" unpack $img got
  [ "$(ls got | tr '\n' ' ')" = "AFTER.TXT BEFORE FROM.TXT " ] || fail "$kind: after a program wrote the image it holds: $(ls got)"

  "$HERE/image/make-image" $kind $img
  cp $img W.before
  printf '#!/bin/sh\n(sleep 0.05; printf other | dd of=%s/'"$img"' bs=1 seek=100 conv=notrunc 2>/dev/null) &\n' "$work" >writer.sh
  # Found at the end of the run, and before the next program EXEC would start.
  for last in "" "EXEC('WRITE','')\nMKDIR('C:\\\\NEVER')\n"; do
    cp W.before $img
    printf "VAR\nI:WORD\nJ:WORD\nBEGIN\nEXEC('WRITE','')\nMKDIR('C:\\\\RUN')\nFOR I = 1 TO 8\nFOR J = 1 TO 60000\nFOREND\nFOREND\n$last" >other.scr
    KOLU_SHELL=$work/writer.sh KOLU_DRIVE_C=$img "$KOLU" other.scr text >out 2>err
    rc=$?
    [ "$rc" = 75 ] || fail "$kind: a run whose image another program wrote ended with $rc: $(cat err)"
    [ "$(grep -c "another program wrote the image while the run had it" err)" = 1 ] || fail "$kind: another writer reported: $(cat err)"
    sleep 0.2
    [ "$(head -c 100 $img | sha1sum)" = "$(head -c 100 W.before | sha1sum)" ] && [ "$(tail -c +101 $img | head -c 5)" = other ] &&
      [ "$(tail -c +106 $img | sha1sum)" = "$(tail -c +106 W.before | sha1sum)" ] ||
      fail "$kind: the image is not as the other program left it"
  done
done

# A text file on a full image: APPEND and EXCHANGE end with I/O error 102 and leave it as it was.
mkdir fill
head -c 1024 /dev/zero | tr '\0' 'x' >fill/CONFIG.SYS
head -c $(( (1221 - 1) * 1024 )) /dev/zero >fill/FILL.DAT
cp GOOD.FDI TEXT.FDI
"$(dirname "$KOLU")/kolu_image_tool" pack TEXT.FDI fill
printf "BEGIN\nAPPEND('DEVICE=MORE')\n" >append.scr
printf "BEGIN\nEXCHANGE('x','y')\n" >exchange.scr
for scr in append.scr exchange.scr; do
  KOLU_DRIVE_C=TEXT.FDI "$KOLU" $scr 'C:\CONFIG.SYS' >out 2>err
  rc=$?
  [ "$rc" = 102 ] || fail "$scr on a full image ended with $rc: $(cat err)"
  [ "$(head -n 1 err)" = 'kolu: I/O error 102 (disk full): C:\CONFIG.SYS' ] ||
    [ "$(head -n 1 err)" = 'kolu: I/O error 102 (disk full): C:\KOLUTEMP.@@@' ] || fail "$scr on a full image reported: $(cat err)"
  "$HERE/image/fsck-clean" TEXT.FDI 4096 || fail "the full image is not clean after $scr"
  rm -rf got && "$(dirname "$KOLU")/kolu_image_tool" unpack TEXT.FDI got
  cmp -s fill/CONFIG.SYS got/CONFIG.SYS || fail "$scr on a full image changed the text file"
  [ "$(ls got)" = "$(printf 'CONFIG.SYS\nFILL.DAT')" ] || fail "$scr left files behind: $(ls got)"
done
echo "image ends ok"
