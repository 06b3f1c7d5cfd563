#!/usr/bin/env bash
# A long key file: its keys are the run's own, so a program started by EXEC neither inherits them
# nor is kept from starting by an environment variable above the host's limit.
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"
python3 -c "print(' '.join(['Space'] * 30000))" >big.keys
: >text
printf 'BEGIN\nEXEC(%s,%s)\n' "'/bin/sh'" "'-c env>seen'" >exec.scr
code=0
"$KOLU" --allow-programs --keys-file big.keys exec.scr text >out 2>err || code=$?
[ -f seen ] || fail "EXEC did not start with a long key file: exit $code, $(cat err)"
grep -q '^KOLU_KEYS=' seen && fail "the program started by EXEC inherited the key script"
echo "keys file: 30,000 keys, and EXEC starts its program without them"
