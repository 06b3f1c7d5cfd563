#!/usr/bin/env bash
# Kills the program at random moments of a COPY over an existing file. After every kill the
# destination's name must hold the old file or the whole new one: never a truncated old file,
# never a part of the new. Then the same for a COPY to a new name, which leaves nothing behind.
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"

mkdir a c
head -c 48000000 /dev/urandom >a/SETUP.DAT
head -c 3000000 /dev/urandom >old
printf "BEGIN\nCOPY('A:\\\\SETUP.DAT','C:\\\\SETUP.DAT')\n" >script
: >text
export KOLU_DRIVE_A=a KOLU_DRIVE_C=c

now_us() { echo $(( $(date +%s%N) / 1000 )); }

# One whole run, to learn how long a COPY takes here.
cp old c/SETUP.DAT
t0=$(now_us)
"$KOLU" script text || { echo "FAIL: the COPY itself failed"; exit 1; }
span=$(( $(now_us) - t0 ))
cmp -s a/SETUP.DAT c/SETUP.DAT || { echo "FAIL: the COPY gave the wrong content"; exit 1; }
[ "$(ls -A c)" = SETUP.DAT ] || { echo "FAIL: the COPY left files behind: $(ls -A c)"; exit 1; }

rounds=30
killed=0
for i in $(seq $rounds); do
  cp old c/SETUP.DAT
  "$KOLU" script text &
  pid=$!
  delay=$(( RANDOM * span / 32768 ))
  sleep "$(printf '0.%06d' "$delay")"
  kill -9 "$pid" 2>/dev/null && killed=$((killed + 1))
  wait "$pid" 2>/dev/null
  if ! cmp -s c/SETUP.DAT old && ! cmp -s c/SETUP.DAT a/SETUP.DAT; then
    echo "FAIL: after a kill ${delay}us into the COPY the destination is neither old nor new ($(wc -c <c/SETUP.DAT) bytes)"
    exit 1
  fi
done
if [ "$killed" = 0 ]; then
  echo "FAIL: no kill landed while the COPY ran (one run takes ${span}us)"
  exit 1
fi

# A COPY to a name that does not exist yet: after every kill the folder holds nothing or the
# whole new file, and nothing beside it.
landed=0
for i in $(seq $rounds); do
  rm -rf c && mkdir c
  "$KOLU" script text &
  pid=$!
  delay=$(( RANDOM * span / 32768 ))
  sleep "$(printf '0.%06d' "$delay")"
  kill -9 "$pid" 2>/dev/null && landed=$((landed + 1))
  wait "$pid" 2>/dev/null
  left=$(ls -A c)
  if [ -n "$left" ] && { [ "$left" != SETUP.DAT ] || ! cmp -s c/SETUP.DAT a/SETUP.DAT; }; then
    echo "FAIL: after a kill ${delay}us into a COPY to a new name the folder holds: $left"
    exit 1
  fi
done
[ "$landed" = 0 ] && { echo "FAIL: no kill landed while a COPY to a new name ran"; exit 1; }
echo "copy crash test: $killed and $landed of $rounds kills landed during a ${span}us COPY; the destination was always old or whole, nothing left beside it"
