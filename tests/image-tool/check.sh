#!/usr/bin/env bash
# kolu-image check: a clean image, an image of each damage (each made from a clean one by
# changing a few bytes) and a file that is no image, with their exit codes and lines.
HERE=$(dirname "$(realpath "$0")")
. "$HERE/../lib/scratch.sh" "$1"
K=$KOLU
"$K" create CLEAN.HDM --floppy 2HD >/dev/null || fail "create"
head -c 3000 /dev/zero >A.TXT && head -c 1500 /dev/zero >B.TXT && head -c 100 /dev/zero >C.TXT
"$K" put CLEAN.HDM A.TXT B.TXT C.TXT '\' || fail "put"
"$K" check CLEAN.HDM >out.txt || fail "a clean image: $(cat out.txt)"
[ "$(cat out.txt)" = "CLEAN.HDM: clean" ] || fail "clean: $(cat out.txt)"
"$K" create HDD.HDI --disk 5M,5M >/dev/null || fail "create HDI"
# A.TXT holds clusters 2-4, B.TXT 5-6, C.TXT 7; the FATs start at 1024 and 3072, the root at
# 5120. The patch is Python over `d` (the image's bytes), with fat(c, v) setting a FAT12 entry
# in both copies and size(i, n) the size of root entry i.
while IFS='|' read -r image patch expected; do
  [ -z "$image" ] && continue
  cp "$image" DAMAGED."${image##*.}"
  python3 - DAMAGED."${image##*.}" "$patch" <<'PY'
import struct, sys
path, patch = sys.argv[1], sys.argv[2]
d = bytearray(open(path, "rb").read())
def fat(c, v, copies=(1024, 3072)):
    for base in copies:
        at = base + c * 3 // 2
        pair = d[at] | d[at + 1] << 8
        pair = (pair & 0x000F) | (v << 4) if c & 1 else (pair & 0xF000) | v
        d[at], d[at + 1] = pair & 0xFF, pair >> 8
def size(i, n):
    d[5120 + 32 * i + 28:5120 + 32 * i + 32] = struct.pack("<I", n)
exec(patch)
open(path, "wb").write(d)
PY
  "$K" check DAMAGED."${image##*.}" >out.txt 2>&1
  [ $? = 1 ] || fail "$patch: not damaged: $(cat out.txt)"
  grep -qF -- "$expected" out.txt || fail "$patch: $(cat out.txt)"
  tail -1 out.txt | grep -q 'damaged (' || fail "$patch: no summary: $(cat out.txt)"
  # fsck.fat, from outside, calls the same filesystems faulty.
  if [ "${image##*.}" = HDM ] && "$HERE/../image/fsck-clean" DAMAGED.HDM >/dev/null; then
    fail "$patch: fsck.fat finds DAMAGED.HDM clean"
  fi
done <<'TABLE'
CLEAN.HDM|fat(4, 2)|\A.TXT: its chain loops
CLEAN.HDM|fat(6, 7)|\C.TXT: its chain runs into the chain of \B.TXT
CLEAN.HDM|fat(100, 0xFFF)|1 lost cluster (in 1 chain that no file holds)
CLEAN.HDM|fat(100, 101); fat(101, 0xFFF); fat(200, 0xFFF)|3 lost clusters (in 2 chains that no file holds)
CLEAN.HDM|size(1, 5000)|\B.TXT: it claims 5000 bytes, its chain holds 2048
CLEAN.HDM|size(2, 0)|\C.TXT: its chain holds 1 clusters, its 0 bytes need 0
CLEAN.HDM|fat(7, 0xFF0)|\C.TXT: its chain points past the end of the disk
CLEAN.HDM|fat(3, 0)|\A.TXT: its chain runs into a free cluster
CLEAN.HDM|fat(4, 0xFF7)|\A.TXT: its chain holds a bad-cluster mark
CLEAN.HDM|fat(100, 0xFFF, copies=(1024,))|FAT copy 2 differs from the first
CLEAN.HDM|d[5120 + 32 + 1] = 0x01|\B\x01.TXT: the name holds control bytes
CLEAN.HDM|d[5120 + 64:5120 + 72] = b"A       "|\A.TXT: the name stands twice in its folder
CLEAN.HDM|d[19:21] = struct.pack("<H", 1300)|the filesystem claims 1331200 bytes, the disk holds 1261568
HDD.HDI|d[4096 + 512 + 32 + 10:4096 + 512 + 32 + 12] = b"\x05\x00"|partition 2: it overlaps partition 1
HDD.HDI|d[4096 + 512 + 32 + 10:4096 + 512 + 32 + 12] = b"\x00\x20"|partition 2: it starts past the end of the disk
HDD.HDI|d[4096 + 512 + 10:4096 + 512 + 12] = b"\x00\x00"|partition 1: it starts on cylinder 0, over the partition table
HDD.HDI|d[4096 + 512 + 14:4096 + 512 + 16] = b"\xff\x00"|partition 1: it ends past the end of the disk
TABLE
# Floppies with bytes of their boot sector, FAT and root changed at random (the same ones
# every time): check calls each clean or damaged as fsck.fat does.
mkdir -p tree/SUB && for i in 1 2 3 4 5; do head -c $((i * 1500)) /dev/zero >tree/F$i.DAT && cp tree/F$i.DAT tree/SUB/; done
"$K" create RANDOM.HDM --floppy 2HD >/dev/null && "$K" put -R RANDOM.HDM tree/F1.DAT tree/F2.DAT tree/F3.DAT tree/F4.DAT tree/F5.DAT tree/SUB '\' ||
  fail "the floppy to damage"
python3 - <<'PY'
import random
d = bytearray(open("RANDOM.HDM", "rb").read())
random.seed(7)
for n in range(40):
    e = bytearray(d)
    for _ in range(random.randint(1, 40)):
        at = random.choice([random.randrange(0, 64), random.randrange(1024, 1088), random.randrange(5120, 5376),
                            random.randrange(len(e))])
        e[at] = random.randrange(256)
    open("R%02d.HDM" % n, "wb").write(e)
PY
for image in R??.HDM; do
  "$K" check "$image" >out.txt 2>&1
  code=$?
  "$HERE/../image/fsck-clean" "$image" >/dev/null 2>&1
  fsck=$?
  if { [ $code = 0 ] && [ $fsck != 0 ]; } || { [ $code = 1 ] && [ $fsck = 0 ]; }; then
    fail "$image: check exits $code, fsck.fat finds it $([ $fsck = 0 ] && echo clean || echo faulty): $(cat out.txt)"
  fi
done

# Not an image at all; not there at all.
echo 'just text' >NOTES.TXT
"$K" check NOTES.TXT >out.txt 2>&1
[ $? = 65 ] || fail "a text file: $(cat out.txt)"
grep -q 'not an image' out.txt || fail "a text file: $(cat out.txt)"
"$K" check NONE.HDM >out.txt 2>&1
[ $? = 66 ] || fail "no file: $(cat out.txt)"
exit 0
