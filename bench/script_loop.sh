#!/usr/bin/env bash
# The statement loop's hot path against a POSIX shell doing the same work under dash, and the
# cost of a jump whose target lies far down the script.
set -eu
KOLU=$1
. "$(dirname "$0")/lib.sh"
scratch_work
: >"$work/text"

# 60,000 turns of an assignment of a numeric expression and an IF.
printf 'VAR\nI,N:WORD\nBEGIN\nFOR I = 1 TO 60000\nN = N+I*3\nIF N = 5 THEN\nENDIF\nFOREND\n' >"$work/loop.scr"
cat >"$work/loop.sh" <<'SH'
i=1; n=0
while [ $i -le 60000 ]; do
  n=$(( ((n + i) * 3) & 65535 ))
  if [ $n -eq 5 ]; then :; fi
  i=$((i + 1))
done
SH
k=$(best_of "$KOLU" "$work/loop.scr" "$work/text")
d=$(best_of dash "$work/loop.sh")
echo "statement_loop_vs_dash $(ratio "$k" "$d") (target <= 1.0)"

# A 10,000-turn loop at the top of the script, and the same loop after 10,000 other lines.
body='FOR I = 1 TO 10000\nN = N+1\nFOREND\n'
printf "VAR\nI,N:WORD\nBEGIN\n$body" >"$work/top.scr"
{ printf 'VAR\nI,N:WORD\nBEGIN\n'; for _ in $(seq 10000); do echo ';'; done; printf "$body"; } >"$work/far.scr"
t=$(RUNS=15 best_of "$KOLU" "$work/top.scr" "$work/text")
f=$(RUNS=15 best_of "$KOLU" "$work/far.scr" "$work/text")
echo "far_jump_vs_near_jump $(ratio "$f" "$t") (target <= 1.3)"

# The same 60,000-turn loop with --trace against without.
RUNS=${RUNS:-5}
traced=$(best_of "$KOLU" --trace "$work/trace" "$work/loop.scr" "$work/text")
plain=$(best_of "$KOLU" "$work/loop.scr" "$work/text")
[ "$(grep -c '^5: N = N+I\*3' "$work/trace")" = 60000 ] || { echo "trace FAILED: the trace misses lines"; exit 1; }
echo "trace_loop_vs_untraced $(ratio "$traced" "$plain") (target <= 3.0)"
