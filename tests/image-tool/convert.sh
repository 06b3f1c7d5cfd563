#!/usr/bin/env bash
# kolu-image convert: a floppy through FDI, D88, DIM and raw and back, a hard disk through HDI,
# NHD and raw and back; every container holds the same disk bytes, and kolu-image reads the
# files of each.
HERE=$(dirname "$(realpath "$0")")
. "$HERE/../lib/scratch.sh" "$1"
K=$KOLU
head -c 30000 /dev/urandom >DATA.BIN
"$K" create A.FDI --floppy 2HD >/dev/null && "$K" put A.FDI DATA.BIN '\' || fail "floppy"
for step in A.FDI:B.D88 B.D88:C.DIM C.DIM:D.HDM D.HDM:E.FDI E.FDI:F.D88 F.D88:G.XDF; do
  "$K" convert "${step%%:*}" "${step##*:}" || fail "convert $step"
  "$K" get "${step##*:}" '\DATA.BIN' "got.$step" && cmp -s DATA.BIN "got.$step" || fail "$step: the file differs"
done
cmp -s A.FDI E.FDI || fail "FDI through D88, DIM and raw is not the same file"
cmp -s D.HDM G.XDF || fail "raw through FDI and D88 is not the same file"
cmp -s <(tail -c +4097 A.FDI) D.HDM || fail "the FDI's data is not the raw image"
"$K" create H.HDI --disk 4M,3M --sector 256 >/dev/null && "$K" put H.HDI:2 DATA.BIN '\' || fail "hard disk"
for step in H.HDI:I.NHD I.NHD:J.IMG J.IMG:K.HDI; do
  "$K" convert "${step%%:*}" "${step##*:}" || fail "convert $step"
  "$K" get "${step##*:}:2" '\DATA.BIN' "got.$step" && cmp -s DATA.BIN "got.$step" || fail "$step: the file differs"
done
cmp -s H.HDI K.HDI || fail "HDI through NHD and raw is not the same file"
cmp -s <(tail -c +4097 H.HDI) J.IMG || fail "the HDI's data is not the raw disk"
cmp -s <(tail -c +513 I.NHD) J.IMG || fail "the NHD's data is not the raw disk"
[ "$("$K" info J.IMG | sed -n 2p)" = "$("$K" info H.HDI | sed -n 2p)" ] || fail "the raw disk's geometry"
while IFS='|' read -r code message in out; do
  [ -z "$code" ] && continue
  "$K" convert "$in" "$out" >/dev/null 2>err.txt
  [ $? = "$code" ] || fail "convert $in $out: exit code: $(cat err.txt)"
  grep -qF -- "$message" err.txt || fail "convert $in $out: $(cat err.txt)"
  [ -e "$out" ] && [ "$out" != B.D88 ] && fail "convert $in $out left $out"
done <<'TABLE'
64|A.FDI is a floppy: it goes into an FDI, D88, DIM or raw image|A.FDI|X.HDI
64|H.HDI is a hard disk: it goes into an HDI, NHD or raw image|H.HDI|X.D88
73|B.D88: the file exists|A.FDI|B.D88
66|NONE.FDI|NONE.FDI|X.HDM
TABLE
[ -z "$(ls -A | grep 'kolu-image')" ] || fail "convert left files: $(ls -A)"
exit 0
