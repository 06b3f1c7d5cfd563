#!/usr/bin/env bash
# kolu-image create: every floppy format in every container that holds it, and hard disks of
# both sector sizes in HDI, NHD and raw files. Each filesystem passes fsck.fat, mtools reads
# it, and info agrees with both on the logical sector, the cluster and the FAT type.
HERE=$(dirname "$(realpath "$0")")
. "$HERE/../lib/scratch.sh" "$1"
FSCK=$HERE/../image/fsck-clean
printf 'mtools_skip_check=1\ndefault_codepage=932\n' >mtoolsrc
export MTOOLSRC=$work/mtoolsrc
# FILE | create's options | the filesystems' logical sector, cluster bytes and FAT bits
while IFS='|' read -r file options expected; do
  [ -z "$file" ] && continue
  # shellcheck disable=SC2086
  "$KOLU" create "$file" $options >/dev/null || fail "create $file $options"
  "$KOLU" check "$file" >/dev/null || fail "check $file: $("$KOLU" check "$file")"
  "$KOLU" info --json "$file" >info.json || fail "info $file"
  got=$(python3 -c 'import json,sys; print(" ".join("%d/%d/%d" % (f["sector_size"], f["cluster_size"], f["fat_bits"]) for f in json.load(open("info.json"))["filesystems"]))')
  [ "$got" = "$(echo $expected)" ] || fail "$file: info gives $got, not $expected"
  # A sector map is checked through its raw form.
  plain=$file
  case "$file" in *.D88 | *.DIM) plain=$file.HDM && "$KOLU" convert "$file" "$plain" || fail "convert $file" ;; esac
  for offset in $(python3 -c 'import json; print(" ".join(str(f["offset"]) for f in json.load(open("info.json"))["filesystems"]))'); do
    "$FSCK" "$plain" "$offset" || fail "$file at $offset: fsck.fat finds faults"
    dd if="$plain" of=fs.img bs=4096 iflag=skip_bytes skip="$offset" status=none
    fsck.fat -v -n fs.img >fsck.txt 2>&1
    minfo -i fs.img :: >minfo.txt 2>&1 || fail "$file at $offset: minfo cannot read it"
    mdir -i fs.img :: >/dev/null || fail "$file at $offset: mdir cannot read it"
    sector=$(sed -n 's/^sector size: \([0-9]*\) bytes$/\1/p' minfo.txt)
    bits=$(sed -n 's/.* FATs, \([0-9]*\) bit entries$/\1/p' fsck.txt)
    cluster=$(sed -n 's/^ *\([0-9]*\) bytes per cluster$/\1/p' fsck.txt)
    case " $got " in *" $sector/$cluster/$bits "*) ;; *) fail "$file at $offset: mtools and fsck.fat give $sector/$cluster/$bits, info $got" ;; esac
  done
done <<'TABLE'
A.HDM|--floppy 2HD --label INSTALL|1024/1024/12
A.FDI|--floppy 2HD|1024/1024/12
A.D88|--floppy 2hd|1024/1024/12
A.DIM|--floppy 2HD|1024/1024/12
B.FDI|--floppy 2HC|512/512/12
C.D88|--floppy 1.44M|512/512/12
C.DIM|--floppy 1.44M|512/512/12
D.FDI|--floppy 640K|512/1024/12
E.XDF|--floppy 720K|512/1024/12
H.HDI|--disk 40M,20M|1024/2048/16 1024/1024/16
S.HDI|--disk 10M,3M --sector 256 --label GAMES|1024/1024/16 1024/1024/12
N.NHD|--disk 100M|1024/4096/16
R.IMG|--disk 2M,2M,2M|1024/1024/12 1024/1024/12 1024/1024/12
TABLE
# The 2HD floppy is what PC-98 DOS's FORMAT makes: 1221 clusters of 1024 bytes, media FEh.
"$KOLU" info A.HDM | grep -q 'clusters of 1024 bytes (1,221)' || fail "2HD: not 1221 clusters"
cmp -s <(od -An -tx1 -j21 -N1 A.HDM) <(echo " fe") || fail "2HD: media byte"
"$KOLU" info A.HDM | grep -q 'label: INSTALL' || fail "the label"
mdir -i A.HDM :: | grep -q 'Volume in drive : is INSTALL' || fail "mtools reads no label"
# What create refuses, each with one line and no file left behind.
while IFS='|' read -r file options code message; do
  [ -z "$file" ] && continue
  # shellcheck disable=SC2086
  "$KOLU" create "$file" $options >out.txt 2>err.txt
  [ $? = "$code" ] || fail "create $file $options: exit code, not $code"
  grep -qF -- "$message" err.txt || fail "create $file $options: $(cat err.txt)"
  [ "$(wc -l <err.txt)" -ge 1 ] || fail "no line"
done <<'TABLE'
A.HDM|--floppy 2HD|73|the file exists
X.FDI|--floppy 3M|64|unknown floppy format 3M
X.HDI|--floppy 2HD|64|a floppy goes into
X.FDI|--disk 10M|64|a hard disk goes into
X.DIM|--floppy 640K|65|a DIM image holds
X.HDI|--disk 10Q|64|--disk takes sizes
X.HDI|--disk 1M,1M,1M,1M,1M,1M,1M,1M,1M --sector 256|65|holds 1 to 8 partitions
X.HDI|--disk 4G|65|too large for FAT16
X.HDI|--disk 8G|65|more than its table can name
X.NFD|--floppy 2HD|64|kolu-image writes
X.HDM|--floppy 2HD --label TOO.LONG.LABEL|64|not one DOS can store
TABLE
[ -z "$(ls -A | grep '^X\.\|kolu-image')" ] || fail "refused images left files: $(ls -A)"
# Each subcommand tells its use.
for sub in create info ls get put mkdir rm ren attrib check convert; do
  "$KOLU" "$sub" --help >help.txt || fail "$sub --help: exit code"
  head -1 help.txt | grep -q "^Usage: kolu-image $sub " || fail "$sub --help: $(cat help.txt)"
done
"$KOLU" info A.HDM >/dev/full 2>err.txt
[ $? = 74 ] && grep -q 'could not be written' err.txt || fail "a full standard output: $(cat err.txt)"
exit 0
