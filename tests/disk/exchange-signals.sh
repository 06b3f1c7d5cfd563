#!/usr/bin/env bash
# Sends SIGTERM, SIGINT and SIGHUP at random moments of an EXCHANGE on a large text file. The
# signal stops the run (after the EXCHANGE, at the next line; a second one at once, with the
# temporary file removed on its way out): the text file holds its
# old or its new content, whole, and no KOLUTEMP.@@@ is left behind.
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"

lines=400000
awk -v n=$lines 'BEGIN { for (i = 0; i < n; i++) printf "FILES=%d and some more text on line %d\r\n", i, i }' >old
awk -v n=$lines 'BEGIN { for (i = 0; i < n; i++) printf "FILES=30\r\n" }' >new
printf "BEGIN\nEXCHANGE('FILES=','30')\n" >script

now_us() { echo $(( $(date +%s%N) / 1000 )); }

cp old text
t0=$(now_us)
"$KOLU" script text || { echo "FAIL: the EXCHANGE itself failed"; exit 1; }
span=$(( $(now_us) - t0 ))

rounds=8
for signal in TERM INT HUP; do
  landed=0
  for i in $(seq $rounds); do
    cp old text
    # A background job of a shell without job control starts with SIGINT ignored: not here.
    env --default-signal=INT,HUP,TERM "$KOLU" script text &
    pid=$!
    sleep "$(printf '0.%06d' $(( RANDOM * span / 32768 )))"
    kill -s "$signal" "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    status=$?
    [ "$status" -gt 128 ] && landed=$((landed + 1))
    if [ -e KOLUTEMP.@@@ ]; then
      echo "FAIL: SIG$signal left KOLUTEMP.@@@ ($(wc -c <KOLUTEMP.@@@) bytes; exit status $status)"
      exit 1
    fi
    if ! cmp -s text old && ! cmp -s text new; then
      echo "FAIL: after SIG$signal the text file is neither old nor new ($(wc -c <text) bytes)"
      exit 1
    fi
  done
  if [ "$landed" = 0 ]; then
    echo "FAIL: no SIG$signal landed while the EXCHANGE ran (one run takes ${span}us)"
    exit 1
  fi
  echo "SIG$signal: $landed of $rounds landed during a ${span}us EXCHANGE; nothing was left behind"
done
