#!/usr/bin/env bash
# The documents' runner finds what it is there to find: tests/docs/faults.md holds one example
# of each fault, and each must fail with its own line, the good ones pass, and the summary count
# them.
set -u
ROOT=$(dirname "$(realpath "$0")")/../..
KOLU=$(realpath "$1")
out=$("$ROOT/tests/docs/run-docs" "$KOLU" "$ROOT" tests/docs/faults.md) && { echo "FAIL: faults.md passed"; exit 1; }
status=0
while IFS= read -r want; do
  grep -qF -- "$want" <<<"$out" || { echo "FAIL: no line: $want"; status=1; }
done <<'LINES'
FAIL tests/docs/faults.md:5: an example without a marker
FAIL tests/docs/faults.md:9: a fragment says why it is not run
FAIL tests/docs/faults.md:13 wrong-output: the output of `echo hello` differs from the document
FAIL tests/docs/faults.md:19 wrong-exit: `true`: exit code 0, expected 3
FAIL tests/docs/faults.md:23 unknown-word: unknown word 'frobnicate' in the marker
FAIL tests/docs/faults.md:27 unknown-setting: unknown setting colour= in the marker
FAIL tests/docs/faults.md:31 noise: `echo oops >&2` wrote on standard error
FAIL tests/docs/faults.md:38 wrong-screen: the script case fails
FAIL tests/docs/faults.md:53 good: the name good is taken by an earlier example
FAIL tests/docs/faults.md: `PRINT(81,0,7,'a')` is said to stop the run with X 座標が範囲外です(n): it gives exit code 65 and 'X が範囲外です(6)'
ok   tests/docs/faults.md:47 good
tests/docs/faults.md: 1 examples run, 10 failed, 1 fragments skipped (1 an illustration); 2 script errors of the text checked
LINES
[ "$status" = 0 ] || echo "$out"
exit $status
