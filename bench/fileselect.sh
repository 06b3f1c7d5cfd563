#!/usr/bin/env bash
# FILESELECT in a folder of 20,000 long names that share their first bytes (each gets a ~N
# alias), up to its first key wait, against the 0.2 s it may take.
set -eu
KOLU=$1
. "$(dirname "$0")/lib.sh"
scratch_work
mkdir "$work/a"
(cd "$work/a" && seq -f "installation component %05g.data" 1 20000 | xargs -d '\n' touch)
: >"$work/text"
printf "VAR\nS:STRING\nBEGIN\nS = FILESELECT(5,3,3,1,'A:\\\\')\n" >"$work/fileselect.scr"
run_fileselect() { KOLU_DRIVE_A="$work/a" KOLU_KEYS= KOLU_SCREEN="$work/screen" "$KOLU" "$work/fileselect.scr" "$work/text"; }
run_fileselect >/dev/null 2>&1 || true
grep -q "INSTAL~1.DAT" "$work/screen" || { echo "fileselect FAILED: the first alias is not shown"; exit 1; }
k=$(RUNS=${RUNS:-5} best_of run_fileselect)
echo "fileselect_20000_long_names_vs_0.2s $(ratio "$k" 200000000) (target <= 1.0)"
