#!/usr/bin/env bash
# The sample installation (examples/INSTALL.SCR) run unattended with its case's keys, against
# a sh script doing the same file work with mkdir, cp, lhasa and sed (target <= 1.2).
set -eu
KOLU=$1
HERE=$(dirname "$(realpath "$0")")
. "$HERE/lib.sh"
command -v lhasa >/dev/null || { echo "sample_install SKIPPED: lhasa is needed"; exit 0; }
scratch_work
CASE=$HERE/../examples/cases/install
keys=$(cat "$CASE/keys")
fresh() { rm -rf "$work/drives" && cp -RL "$CASE/drives" "$work/drives"; }
run_kolu() {
  KOLU_KEYS=$keys KOLU_DRIVE_A="$work/drives/A" KOLU_DRIVE_C="$work/drives/C" KOLU_DRIVE_D="$work/drives/D" \
    "$KOLU" "$HERE/../examples/INSTALL.SCR" "$work/drives/C/CONFIG.SYS"
}
cat >"$work/install.sh" <<'SH'
set -e
d=$1
mkdir "$d/D/MYAPP"
cp "$d/A/README.DOC" "$d/D/MYAPP/"
for f in SAMPLE.EXE SAMPLE.CFG SAMPLE.SYS; do (cd "$d/D/MYAPP" && lhasa eq "$d/A/SAMPLE.LZH" "$f"); done
sed -i 's/^FILES=[^\r]*/FILES=30/' "$d/C/CONFIG.SYS"
printf 'DEVICE=D:\\MYAPP\\SAMPLE.SYS\r\n' >>"$d/C/CONFIG.SYS"
SH
run_sh() { sh "$work/install.sh" "$work/drives"; }
k=0 s=0
for _ in $(seq "${RUNS:-9}"); do
  k=$(min_of "$k" "$(RUNS=1 best_after fresh run_kolu)")
  s=$(min_of "$s" "$(RUNS=1 best_after fresh run_sh)")
done
fresh && run_kolu >/dev/null 2>&1 && cmp -s "$work/drives/C/CONFIG.SYS" "$CASE/drives.expected/C/CONFIG.SYS" &&
  [ -f "$work/drives/D/MYAPP/SAMPLE.SYS" ] || { echo "sample_install FAILED: the installation did not finish as its case says"; exit 1; }
fresh && run_sh && cmp -s "$work/drives/C/CONFIG.SYS" "$CASE/drives.expected/C/CONFIG.SYS" ||
  { echo "sample_install FAILED: the sh script does other work"; exit 1; }
echo "sample_install_vs_sh $(ratio "$k" "$s") (target <= 1.2)"
