#!/usr/bin/env bash
# The standard streams: a closed standard input is no keyboard that reads the script, and DOS
# output that cannot reach standard output (closed, a full disk, a pipe nobody reads) is
# reported on standard error and ends the run with 74, after the script has done its work.
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"

# INPUT with standard input closed: the keyboard has ended, the script's own bytes are never
# typed into the answer (its first line and CR would be an answer of "VAR").
printf "VAR\r\nS:STRING\r\nBEGIN\r\nS = INPUT(1,1,20,'')\r\nAPPEND(S)\r\n" >input.scr
: >text
"$KOLU" input.scr text <&- >out 2>err
rc=$?
[ "$rc" = 79 ] || fail "INPUT with standard input closed ended with $rc: $(cat err)"
[ -s text ] && fail "INPUT with standard input closed typed: $(cat text)"

# A syntax error on line 3 writes its message; MKDIR on line 2 has run before. The run failed
# already (65), so it keeps its code; the lost message is reported all the same.
printf "BEGIN\nMKDIR('done')\nCOPY('a')\n" >message.scr
check_failed_output() {
  local what=$1 rc=$2 why=$3
  [ "$rc" = 65 ] || fail "$what: exit code $rc"
  [ "$(head -n 1 err)" = "kolu: cannot write standard output: $why" ] || fail "$what: standard error: $(cat err)"
  [ -d done ] || fail "$what: the script did not run"
  rmdir done
}
"$KOLU" message.scr text >&- 2>err
check_failed_output "standard output closed" $? "Bad file descriptor"
"$KOLU" message.scr text >/dev/full 2>err
check_failed_output "standard output on a full disk" $? "No space left on device"
# The reader of the pipe is gone before the program starts.
{ sleep 0.3; "$KOLU" message.scr text 2>err; echo $? >rc; } | true
check_failed_output "standard output a pipe nobody reads" "$(cat rc)" "Broken pipe"

# Nothing written, nothing lost: a closed standard output is no failure.
printf "BEGIN\nMKDIR('done')\n" >quiet.scr
"$KOLU" quiet.scr text >&- 2>err || fail "a quiet run with standard output closed ended with $?: $(cat err)"

# A run that went well but lost its messages ends with 74: a non-fatal error's message is lost.
printf "VAR\nS:STRING\nBEGIN\nX='a'\n" >lost.scr
"$KOLU" lost.scr text >/dev/full 2>err
rc=$?
[ "$rc" = 74 ] || fail "a good run whose output was lost ended with $rc: $(cat err)"
grep -q "^kolu: cannot write standard output: No space left on device" err || fail "lost output not reported: $(cat err)"
echo "standard streams: a closed input ends the keyboard; lost output is reported and ends with 74"
