#!/usr/bin/env bash
# Kills the program at random moments of an EXCHANGE on a large text file. After every kill
# the text file must hold its old or its new content, whole: never nothing, never a part. A
# temporary file left by the kill has the text file's mode: it never let anyone read what the
# text file does not.
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"

lines=400000
awk -v n=$lines 'BEGIN { for (i = 0; i < n; i++) printf "FILES=%d and some more text on line %d\r\n", i, i }' >old
awk -v n=$lines 'BEGIN { for (i = 0; i < n; i++) printf "FILES=30\r\n" }' >new
printf "BEGIN\nEXCHANGE('FILES=','30')\n" >script

now_us() { echo $(( $(date +%s%N) / 1000 )); }

# One whole run, to learn how long an EXCHANGE takes here.
cp old text
t0=$(now_us)
"$KOLU" script text || { echo "FAIL: the EXCHANGE itself failed"; exit 1; }
t1=$(now_us)
cmp -s text new || { echo "FAIL: the EXCHANGE gave the wrong content"; exit 1; }
span=$(( t1 - t0 ))

rounds=30
killed=0
for i in $(seq $rounds); do
  cp old text
  chmod 600 text
  "$KOLU" script text &
  pid=$!
  delay=$(( RANDOM * span / 32768 ))
  sleep "$(printf '0.%06d' "$delay")"
  kill -9 "$pid" 2>/dev/null && killed=$((killed + 1))
  wait "$pid" 2>/dev/null
  if ! cmp -s text old && ! cmp -s text new; then
    echo "FAIL: after a kill ${delay}us into the EXCHANGE the text file is neither old nor new ($(wc -c <text) bytes)"
    exit 1
  fi
  if [ -e KOLUTEMP.@@@ ] && [ "$(stat -c %a KOLUTEMP.@@@)" != 600 ]; then
    echo "FAIL: the temporary file of a 600 text file has mode $(stat -c %a KOLUTEMP.@@@)"
    exit 1
  fi
done
if [ "$killed" = 0 ]; then
  echo "FAIL: no kill landed while the EXCHANGE ran (one run takes ${span}us)"
  exit 1
fi
echo "exchange crash test: $killed of $rounds kills landed during a ${span}us EXCHANGE; the text file was always whole"
