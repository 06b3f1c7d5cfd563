#!/usr/bin/env bash
# The sample installation's COPY work (its MKDIR and four COPYs) with and without the install
# journal: the ratio of the best wall times (journal / none). New files cost the journal only a
# record each, so the target is at most 1.5. The same with the sample's files grown to 16 MiB
# each, where the copying itself weighs; and, for information, copies over files that exist,
# whose old content the journal must keep.
set -eu
KOLU=$(realpath "$1")
ROOT=$(dirname "$(realpath "$0")")/..
. "$(dirname "$0")/lib.sh"
scratch_work
# The journal lies outside the working directory, which stands in as the current drive.
mkdir "$work/run" "$work/kept"
cd "$work/run"
cat >copy.scr <<'SCRIPT'
BEGIN
MKDIR('D:\MYAPP')
COPY('A:\README.DOC','D:\MYAPP\')
COPY('A:\SAMPLE.EXE','D:\MYAPP\')
COPY('A:\SAMPLE.CFG','D:\MYAPP\')
COPY('A:\SAMPLE.SYS','D:\MYAPP\')
SCRIPT
export KOLU_DRIVE_C=$work/run/drives/C KOLU_DRIVE_D=$work/run/drives/D
fresh() {
  rm -rf drives "$work/kept/journal"
  mkdir -p drives
  cp -R "$ROOT/examples/drives/C" "$ROOT/examples/drives/D" drives/
  if [ "${1:-}" = over ]; then mkdir drives/D/MYAPP && cp "$KOLU_DRIVE_A"/* drives/D/MYAPP/; fi
}
plain() { "$KOLU" copy.scr drives/C/CONFIG.SYS; }
journaled() { "$KOLU" --journal "$work/kept/journal" copy.scr drives/C/CONFIG.SYS; }
# The best of several runs of each, timed in turns so that a change in the machine's load
# touches both alike; every run starts from fresh drives.
measure() {
  local p=0 j=0 t0 t1
  for _ in $(seq "${RUNS:-9}"); do
    fresh "$@"; t0=$(now_ns); plain >/dev/null 2>&1; t1=$(now_ns)
    if [ "$p" = 0 ] || [ $((t1 - t0)) -lt "$p" ]; then p=$((t1 - t0)); fi
    fresh "$@"; t0=$(now_ns); journaled >/dev/null 2>&1; t1=$(now_ns)
    if [ "$j" = 0 ] || [ $((t1 - t0)) -lt "$j" ]; then j=$((t1 - t0)); fi
  done
  cmp -s "$KOLU_DRIVE_A/SAMPLE.EXE" drives/D/MYAPP/SAMPLE.EXE || return 1
  ratio "$j" "$p"
}
# The sample's four files, as its floppy and its archive hold them.
mkdir sample
cp "$ROOT/examples/drives/A/README.DOC" "$ROOT"/examples/archive/SAMPLE.* sample/
export KOLU_DRIVE_A=$work/run/sample
r=$(measure) || { echo "journal FAILED: nothing was copied"; exit 1; }
echo "journal $r (target <= 1.5)"
mkdir big
for f in README.DOC SAMPLE.EXE SAMPLE.CFG SAMPLE.SYS; do head -c $((16 << 20)) /dev/urandom >"big/$f"; done
export KOLU_DRIVE_A=$work/run/big
r=$(measure) || { echo "journal-16mib-files FAILED: nothing was copied"; exit 1; }
echo "journal-16mib-files $r (target <= 1.5)"
r=$(measure over) || { echo "journal-16mib-over-old-files FAILED: nothing was copied"; exit 1; }
echo "journal-16mib-over-old-files $r (no target: the journal keeps every old content)"
