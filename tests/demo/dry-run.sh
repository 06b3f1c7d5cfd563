#!/usr/bin/env bash
# The sample installation as a dry run: every drive folder and the text file stay byte for
# byte as they were, and the plan names every change that the real run then makes.
set -eu
ROOT=$(dirname "$(realpath "$0")")/../..
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"
keys='Space Down Enter Down Down Enter Home "MYAPP" Enter Space'
cp -R "$ROOT/examples/drives" "$work/drives"
export KOLU_DRIVE_A=$work/drives/A KOLU_DRIVE_C=$work/drives/C KOLU_DRIVE_D=$work/drives/D KOLU_KEYS=$keys
# Names, kinds, sizes and checksums of everything in the drives.
snapshot() { (cd drives && find . -printf '%y %p %s\n' | sort && find . -type f -print0 | sort -z | xargs -0 md5sum); }
snapshot >before
cp drives/C/CONFIG.SYS config.before

"$KOLU" --dry-run "$ROOT/examples/INSTALL.SCR" drives/C/CONFIG.SYS >out 2>err || fail "dry run: exit code $? ($(cat err))"
snapshot >after-dry
diff -u before after-dry || fail "the dry run changed the drives"
sed -n '/^Dry run: nothing was changed/,$p' out >plan
[ -s plan ] || fail "no plan on standard output"
# The dry run showed what the real run shows: GETSTRING read back the line EXCHANGE wrote.
grep -q 'FILES=30' out || fail "the dry run's screens did not see its own EXCHANGE"

"$KOLU" "$ROOT/examples/INSTALL.SCR" drives/C/CONFIG.SYS >real-out 2>&1 || fail "real run: exit code $?"
# Every entry the real run added, removed or changed, as DOS paths, is in the plan.
diff <(sed -n 's/^\([df]\) \.\(.*\) [0-9]*$/\1 \2/p' before | sort) \
     <(sed -n 's/^\([df]\) \.\(.*\) [0-9]*$/\1 \2/p' <(snapshot) | sort) | sed -n 's/^[<>] //p' >added-or-removed || true
[ -s added-or-removed ] || fail "the real run changed no names"
while read -r kind path; do
  dos=$(printf '%s' "${path#/}" | sed 's|^\(.\)/|\1:\\|; s|/|\\|g')
  case "$kind" in
    d) grep -qiF "folder made     $dos" plan || grep -qiF "folder removed  $dos" plan || fail "the plan misses the folder $dos" ;;
    f) grep -qiF "$dos (" plan || fail "the plan misses the file $dos" ;;
  esac
done <added-or-removed
# The text file's change is shown as diff -u shows it.
diff -u <(tr -d '\r' <config.before) <(tr -d '\r' <drives/C/CONFIG.SYS) | sed -n '/^@@/,$p' >want-diff || true
sed -n '/^--- drives\/C\/CONFIG.SYS$/,$p' plan | sed -n '/^@@/,$p' >got-diff
diff -u want-diff got-diff || fail "the plan's diff of the text file differs from the real change"
# The files the real run wrote have the sizes the plan gave.
for f in README.DOC SAMPLE.EXE SAMPLE.CFG SAMPLE.SYS; do
  size=$(stat -c %s "drives/D/MYAPP/$f")
  grep -qF "D:\\MYAPP\\$f ($size bytes)" plan || fail "the plan's size of $f is not $size"
done
echo "dry run ok"
