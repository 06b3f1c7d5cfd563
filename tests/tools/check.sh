#!/usr/bin/env bash
# kolu --check as an author runs it: the FILE:LINE form, the exit codes with and without
# --strict, several scripts at once, and nothing written anywhere.
ROOT=$(dirname "$(realpath "$0")")/../..
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"
printf 'VAR\r\nN:WORD\r\nBEGIN\r\nN = 1\r\n' >CLEAN.SCR
printf 'VAR\r\nN:WORD\r\nBEGIN\r\nCOPPY(1)\r\n' >WARN.SCR
printf 'VAR\r\nN:WORD\r\nBEGIN\r\nPRINT(0,0,0,N)\r\nFOREND\r\n' >ERROR.SCR
run() { code=0; "$KOLU" --check "$@" >out 2>err || code=$?; }

run CLEAN.SCR
[ "$code" = 0 ] && [ ! -s out ] || fail "a clean script: exit $code, $(cat out)"
run WARN.SCR
[ "$code" = 0 ] || fail "warnings alone: exit $code"
[ "$(cat out)" = "WARN.SCR:4: warning: unknown statement word 'COPPY': the line does nothing (did you mean COPY?)" ] ||
  fail "the warning: $(cat out)"
run --strict WARN.SCR
[ "$code" = 1 ] || fail "warnings with --strict: exit $code"
run ERROR.SCR CLEAN.SCR WARN.SCR
[ "$code" = 1 ] || fail "errors: exit $code"
cat >want <<'OUT'
ERROR.SCR:4: error: 色 が範囲外です(4) (colour out of range): 0 lies outside 1-7; the run stops here
ERROR.SCR:5: error: ループ関数エラーです(5) (loop error): FOREND without FOR; the run goes on
WARN.SCR:4: warning: unknown statement word 'COPPY': the line does nothing (did you mean COPY?)
OUT
diff -u want out || fail "the findings of three scripts differ"
run
[ "$code" = 64 ] && grep -q Usage err || fail "no script: exit $code"
run --strcit WARN.SCR
[ "$code" = 64 ] && grep -q 'unknown option --strcit' err && [ ! -s out ] || fail "a misspelt option: exit $code, $(cat out err)"
cp WARN.SCR ./--W.SCR
run --strict -- --W.SCR
[ "$code" = 1 ] && grep -q '^--W.SCR:4: warning' out || fail "a script named --W.SCR after --: exit $code, $(cat out err)"
rm ./--W.SCR
run MISSING.SCR
[ "$code" = 1 ] && grep -q '^MISSING.SCR: error: cannot open the script' out || fail "a missing script: $code $(cat out)"
[ "$(ls | sort | tr '\n' ' ')" = "CLEAN.SCR ERROR.SCR WARN.SCR err out want " ] || fail "the check wrote files: $(ls)"

# The sample installation checks clean, warnings included.
"$KOLU" --check --strict "$ROOT/examples/INSTALL.SCR" >out || fail "the sample installation: $(cat out)"
echo "check: findings, exit codes, --strict"
