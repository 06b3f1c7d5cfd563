#!/usr/bin/env bash
# kolu-image put, get, ls, mkdir, rm, ren and attrib on a made hard disk: a tree with Japanese
# names (ソ and 表 end on a 5Ch byte) goes in and comes out the same, its directory entries hold
# the names' Shift-JIS bytes, and a refused change leaves the image as it was.
HERE=$(dirname "$(realpath "$0")")
. "$HERE/../lib/scratch.sh" "$1"
FSCK=$HERE/../image/fsck-clean
K=$KOLU
"$K" create HDD.HDI --disk 10M,10M >/dev/null || fail "create"
part2=$("$K" info --json HDD.HDI | python3 -c 'import json,sys; print(json.load(sys.stdin)["filesystems"][1]["offset"])')
mkdir -p tree/ソフト/表示 tree/GAME
echo hello >tree/説明書.TXT
head -c 5000 /dev/urandom >tree/ソフト/表.DAT
head -c 100000 /dev/urandom >tree/GAME/BIG.BIN
: >tree/GAME/EMPTY
printf 'x\n' >tree/ソフト/表示/READ.ME
chmod a-w tree/GAME/EMPTY
"$K" put -R HDD.HDI:2 tree/説明書.TXT tree/ソフト tree/GAME '\' || fail "put"
"$FSCK" HDD.HDI "$part2" || fail "fsck.fat after put"
"$K" check HDD.HDI >/dev/null || fail "check after put"
# The names' bytes as DOS stores them: ソフト is 83 5C 83 74 83 67, 表 95 5C.
python3 - HDD.HDI "$part2" <<'PY' || fail "the directory entries do not hold the Shift-JIS names"
import sys
data = open(sys.argv[1], "rb").read()[int(sys.argv[2]):]
for name in ("ソフト".encode("cp932").ljust(11, b" "), "表".encode("cp932").ljust(8, b" ") + b"DAT",
             "説明書".encode("cp932").ljust(8, b" ") + b"TXT"):
    assert name in data, name
PY
# mtools, reading names as code page 932, finds the files by their Japanese names.
printf 'mtools_skip_check=1\ndefault_codepage=932\n' >mtoolsrc
MTOOLSRC=$work/mtoolsrc LANG=C.UTF-8 mtype -i "HDD.HDI@@$part2" '::ソフト/表.DAT' >mtype.out &&
  cmp -s mtype.out tree/ソフト/表.DAT || fail "mtools does not read ソフト/表.DAT"
mkdir out
"$K" get -R HDD.HDI:2 '\' out || fail "get"
diff -r tree out || fail "get gives another tree"
[ "$(stat -c %A out/GAME/EMPTY | tr -cd w)" = "" ] || fail "a read-only file came out writable"
"$K" ls -l HDD.HDI:2 '\GAME' >ls.txt || fail "ls"
grep -Eq '^R--A +0  [0-9-]+ [0-9:]+  EMPTY$' ls.txt || fail "ls -l: $(cat ls.txt)"
"$K" ls -R HDD.HDI:2 >lsr.txt || fail "ls -R"
grep -qx '\\ソフト\\表示:' lsr.txt || fail "ls -R: $(cat lsr.txt)"
mkdir some && "$K" get HDD.HDI:2 '\GAME\*.BIN' '\ソフト\表.*' some && [ "$(ls some | tr '\n' ' ')" = "BIG.BIN 表.DAT " ] ||
  fail "get with wildcards: $(ls some)"
[ "$("$K" attrib HDD.HDI:2 '\GAME\*.*')" = "$(printf -- '---A  \\GAME\\BIG.BIN\nR--A  \\GAME\\EMPTY')" ] ||
  fail "attrib shows $("$K" attrib HDD.HDI:2 '\GAME\*.*')"
mkdir single && "$K" get HDD.HDI:2 '\ソフト\表.DAT' single/copy.dat && cmp -s single/copy.dat tree/ソフト/表.DAT ||
  fail "get of one file to a host name"

# Refused changes: one line naming what is refused, the image untouched.
cp HDD.HDI before.HDI
touch 'long name.txt' toolongname.txt 'a+b.txt'
mkdir -p badtree/ok && touch badtree/ok/A.TXT badtree/ok/bad\;name
mkdir twins && echo a >twins/Readme.txt && echo b >twins/README.TXT
while IFS='|' read -r code message args; do
  [ -z "$code" ] && continue
  eval "set -- $args"
  "$K" "$@" >out.txt 2>err.txt
  [ $? = "$code" ] || fail "$args: exit code not $code: $(cat err.txt)"
  grep -qF -- "$message" err.txt || fail "$args: $(cat err.txt)"
  cmp -s HDD.HDI before.HDI || fail "$args changed the image"
done <<'TABLE'
65|long name.txt: DOS cannot store the name|put HDD.HDI:2 'long name.txt' '\'
65|toolongname.txt: DOS cannot store the name|put HDD.HDI:2 toolongname.txt '\'
65|a+b.txt: DOS cannot store the name|put HDD.HDI:2 a+b.txt '\'
65|badtree/ok/bad;name: DOS cannot store the name|put -R HDD.HDI:2 badtree '\'
65|twins/Readme.txt: another name put here becomes \TWINS\README.TXT too|put -R HDD.HDI:2 twins '\'
65|\説明書.TXT: exists on the image (-f replaces it)|put HDD.HDI:2 tree/説明書.TXT '\'
65|\LONGNAME.TEXT: DOS cannot store the name|put HDD.HDI:2 tree/説明書.TXT '\LONGNAME.TEXT'
65|tree/GAME: a folder (-R copies folders)|put HDD.HDI:2 tree/GAME '\'
66|\NONE: not a folder on the image|put HDD.HDI:2 tree/説明書.TXT tree/GAME/BIG.BIN '\NONE'
65|\GAME: a folder (-R removes folders)|rm HDD.HDI:2 '\GAME'
65|\GAME\EMPTY: access denied (-f removes read-only files)|rm HDD.HDI:2 '\GAME\EMPTY'
66|\NONE.TXT: not found|rm HDD.HDI:2 '\NONE.TXT'
65|\GAME: the name is taken|mkdir HDD.HDI:2 '\GAME'
66|\NO\DIR: not found|mkdir HDD.HDI:2 '\NO\DIR'
65|BIG.BIN: the name is taken in the folder|ren HDD.HDI:2 '\GAME\EMPTY' BIG.BIN
65|A B: not a name DOS can store|ren HDD.HDI:2 '\GAME\EMPTY' 'A B'
65|HDD.HDI:7: its partition table holds 2 partitions, not 7|ls HDD.HDI:7
66|NONE.HDI: no such image file|ls NONE.HDI
64|unknown option -x|ls -x HDD.HDI
TABLE

# Changes that go through, each seen by ls afterwards.
while IFS='|' read -r expected args; do
  [ -z "$expected" ] && continue
  eval "set -- $args"
  "$K" "$@" >/dev/null || fail "$args"
  "$K" ls -lR HDD.HDI:2 >now.txt
  grep -Eq -- "$expected" now.txt || fail "$args: ls shows $(cat now.txt)"
done <<'TABLE'
<DIR> .*  NEW\\$|mkdir HDD.HDI:2 '\NEW'
^---A +6 .*  README\.TXT$|put HDD.HDI:2 tree/説明書.TXT '\NEW\readme.txt'
^---A +100000 .*  説明書\.TXT$|put -f HDD.HDI:2 tree/GAME/BIG.BIN '\説明書.TXT'
^-HS- .*  README\.TXT$|attrib HDD.HDI:2 +H +S -A '\NEW\README.TXT'
^-HS- .*  表示\.TXT$|ren HDD.HDI:2 '\NEW\README.TXT' 表示.TXT
^---A +0 .*  EMPTY$|attrib HDD.HDI:2 -r '\GAME\*'
^---A +100000 .*  BIG\.BIN$|rm HDD.HDI:2 '\GAME\EMP*'
^\\ソフト:$|rm -R HDD.HDI:2 '\NEW'
TABLE
grep -q 'NEW' now.txt && fail "rm -R left the folder"
"$FSCK" HDD.HDI "$part2" || fail "fsck.fat after the changes"
"$K" check HDD.HDI >/dev/null || fail "check after the changes"
exit 0
