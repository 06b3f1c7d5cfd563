#!/usr/bin/env bash
# kolu --test as an author runs it: a passing case prints nothing, each failing case one line
# with what differed and a unified diff, and the run ends with the counts.
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "$1"
mkdir -p cases/good/drives/C cases/screen cases/exit cases/files/drives/C cases/files/drives.expected/C
printf 'VAR\r\nS:STRING\r\nBEGIN\r\nPRINT(0,0,7,%sready%s)\r\nS = INPUT(0,1,10,%sAPP%s)\r\nMKDIR(%sC:\\%s+S)\r\nAPPEND(S)\r\n' \
  "'" "'" "'" "'" "'" "'" >SETUP.SCR
echo ../../SETUP.SCR >cases/good/script.path
echo 'Bs Bs Bs "TOOLS" Enter' >cases/good/keys
printf 'FILES=20\r\n' >cases/good/text
printf 'FILES=20\r\nTOOLS\r\n' >cases/good/text.expected
mkdir -p cases/good/drives.expected/C/TOOLS
touch cases/good/drives.expected/C/TOOLS/.keep
printf 'ready\nTOOLS\n' >cases/good/screen
for _ in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23; do echo; done >>cases/good/screen
cp SETUP.SCR cases/screen/script
echo 'Enter' >cases/screen/keys
sed 's/TOOLS/OTHER/' cases/good/screen >cases/screen/screen
cp SETUP.SCR cases/exit/script
echo 0 >cases/exit/exit
mkdir -p cases/good-env
printf 'VAR\r\nS:STRING\r\nBEGIN\r\nS = ENV(%sGREETING%s)\r\nAPPEND(S)\r\n' "'" "'" >cases/good-env/script
echo 'GREETING=hello' >cases/good-env/env
printf 'hello\r\n' >cases/good-env/text.expected
cp SETUP.SCR cases/files/script
echo 'Enter' >cases/files/keys
echo old >cases/files/drives/C/NOTE.TXT
echo new >cases/files/drives.expected/C/NOTE.TXT

code=0
"$KOLU" --test cases >out 2>err || code=$?
[ "$code" = 1 ] || fail "exit code $code"
cat >want <<'OUT'
FAIL cases/exit: exit code 79, expected 0 (kolu: KOLU_KEYS has no key left for the key wait at line 5 of SCRIPT)
FAIL cases/files: files differ: C/NOTE.TXT
--- drives.expected/C/NOTE.TXT
+++ drives/C/NOTE.TXT
@@ -1 +1 @@
-new
+old
FAIL cases/screen: the last screen differs
--- screen
+++ run
@@ -1,5 +1,5 @@
 ready
-OTHER
+APP
 
 
 
2 passed, 3 failed
OUT
sed -i "s|at line 5 of .*)|at line 5 of SCRIPT)|" out
diff -u want out || fail "the report differs"
code=0
"$KOLU" --test cases/good >out 2>&1 || code=$?
[ "$code" = 0 ] && [ "$(cat out)" = "1 passed, 0 failed" ] || fail "one good case: $code $(cat out)"
code=0
"$KOLU" --test . >out 2>&1 || code=$?
[ "$code" = 1 ] && [ "$(tail -1 out)" = "2 passed, 3 failed" ] || fail "the cases found below a folder: $code $(tail -1 out)"
code=0
"$KOLU" --test drives-none >out 2>&1 || code=$?
[ "$code" = 66 ] || fail "no such folder: exit $code"
echo "cases: failing cases report what differed, with diffs, and the counts"
