#!/usr/bin/env bash
# The built-in LHA x against lhasa's lha x on the same archive, both onto a folder: 1,000 small
# files, and one member of 50 MB (targets <= 1.3). The archives are made with jlha-utils.
set -eu
KOLU=$1
. "$(dirname "$0")/lib.sh"
command -v jlha >/dev/null && command -v lhasa >/dev/null || { echo "lha SKIPPED: jlha-utils and lhasa are needed"; exit 0; }
scratch_work
: >"$work/text"
mkdir "$work/small" "$work/big" "$work/a"
# Text-like content, so that the archives hold compressed members.
for i in $(seq 1 1000); do seq "$i" $((i + 300)) >"$work/small/F$i.TXT"; done
seq 1 8000000 | head -c $((50 * 1000 * 1000)) >"$work/big/BIG.TXT"
(cd "$work/small" && jlha aq "$work/a/SMALL.LZH" ./*.TXT) >/dev/null
(cd "$work/big" && jlha aq "$work/a/BIG.LZH" BIG.TXT) >/dev/null
printf "BEGIN\nEXEC('LHA','x A:\\\\SMALL.LZH C:\\\\')\n" >"$work/small.scr"
printf "BEGIN\nEXEC('LHA','x A:\\\\BIG.LZH C:\\\\')\n" >"$work/big.scr"
empty_c() { rm -rf "$work/c"; mkdir "$work/c"; }
run_kolu() { KOLU_DRIVE_A="$work/a" KOLU_DRIVE_C="$work/c" "$KOLU" "$1" "$work/text"; }
run_lhasa() { (cd "$work/c" && lhasa xq "$work/a/$1"); }
ks=0 ls=0 kb=0 lb=0
for _ in $(seq "${RUNS:-5}"); do
  ks=$(min_of "$ks" "$(RUNS=1 best_after empty_c run_kolu "$work/small.scr")")
  ls=$(min_of "$ls" "$(RUNS=1 best_after empty_c run_lhasa SMALL.LZH)")
  kb=$(min_of "$kb" "$(RUNS=1 best_after empty_c run_kolu "$work/big.scr")")
  lb=$(min_of "$lb" "$(RUNS=1 best_after empty_c run_lhasa BIG.LZH)")
done
empty_c && run_kolu "$work/big.scr" >/dev/null && cmp -s "$work/big/BIG.TXT" "$work/c/BIG.TXT" &&
  empty_c && run_kolu "$work/small.scr" >/dev/null && [ "$(ls "$work/c" | wc -l)" = 1000 ] && cmp -s "$work/small/F777.TXT" "$work/c/F777.TXT" ||
  { echo "lha FAILED: the built-in LHA did not unpack the archives"; exit 1; }
echo "lha_x_1000_small_vs_lhasa $(ratio "$ks" "$ls") (target <= 1.3)"
echo "lha_x_50mb_member_vs_lhasa $(ratio "$kb" "$lb") (target <= 1.3)"
