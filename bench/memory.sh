#!/usr/bin/env bash
# Peak memory that does not grow with the input: a script of 10 million lines, and EXCHANGE
# and GETSTRING on a text file holding a line of 1 GiB. Peak resident sizes in MB.
set -eu
KOLU=$1
. "$(dirname "$0")/lib.sh"
scratch_work
# Peak resident memory of "$@", in MB.
peak_mb() {
  /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1 || { echo "memory FAILED: $*"; exit 1; }
  awk 'END { printf "%.1f", $1 / 1024 }' "$work/peak"
}

# 10 million empty lines, and a jump back over all of them.
{ printf 'VAR\nI:WORD\nBEGIN\nFOR I = 1 TO 2\n'; awk 'BEGIN { for (i = 0; i < 10000000; i++) print "" }'; printf 'FOREND\n'; } >"$work/long.scr"
: >"$work/text"
echo "script_10m_lines_peak_mb $(peak_mb "$KOLU" "$work/long.scr" "$work/text") (target <= 32)"
rm -f "$work/long.scr"

# A 1 GiB line between two short ones; the EXCHANGE keeps it whole.
{ printf 'A=1\r\n'; head -c $((1 << 30)) /dev/zero | tr '\0' 'x'; printf '\r\nFILES=20\r\n'; } >"$work/text"
printf "BEGIN\nEXCHANGE('FILES=','30')\n" >"$work/exchange.scr"
echo "exchange_1gib_line_peak_mb $(peak_mb "$KOLU" "$work/exchange.scr" "$work/text") (target <= 64)"
[ "$(stat -c %s "$work/text")" = $(((1 << 30) + 17)) ] && [ "$(tail -c 10 "$work/text")" = "$(printf 'FILES=30\r\n')" ] ||
  { echo "exchange FAILED: the text file is not what it should be"; exit 1; }
printf "VAR\nS:STRING\nBEGIN\nS = GETSTRING('x')\n" >"$work/getstring.scr"
echo "getstring_1gib_line_peak_mb $(peak_mb "$KOLU" "$work/getstring.scr" "$work/text") (target <= 64)"
