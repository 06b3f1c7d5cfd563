#!/usr/bin/env bash
# Every script case once more, each run with a journal and then undone: the wrapper below runs
# the case with --journal, undoes it, checks that the case's folder (drives, text file and all)
# is byte for byte as before, and then puts the run's results back, so that the case's own
# expectations are checked as usual. A program that EXEC ran changes what no journal sees: a
# case whose undo names one is not compared (the built-in commands work through the disk and
# are compared like the statements).
set -u
KOLU=$(realpath "$1")
ROOT=$(dirname "$(realpath "$0")")/../..
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/kolu" <<WRAPPER
#!/usr/bin/env bash
case "\${1:-}" in --*) exec "$KOLU" "\$@" ;; esac
# The case's folder but the files the case runner and the screen dumps write there.
snapshot() {
  find . -regextype egrep ! -regex '\./(stdout|stderr|screen|vram)\.out' -printf '%y %p %m\n' | sort
  find . -regextype egrep -type f ! -regex '\./(stdout|stderr|screen|vram)\.out' -print0 | sort -z | xargs -0 -r md5sum
}
jdir=\$(mktemp -d)
snapshot >"\$jdir/before"
"$KOLU" --journal "\$jdir/journal" "\$@"
code=\$?
cp -a . "\$jdir/after"
"$KOLU" --undo "\$jdir/journal" >"\$jdir/undo" 2>&1
snapshot >"\$jdir/undone"
if ! grep -q '^not undone ' "\$jdir/undo" && ! cmp -s "\$jdir/before" "\$jdir/undone"; then
  echo "the undo did not put the case back: \$(diff "\$jdir/before" "\$jdir/undone" | head -5) \$(cat "\$jdir/undo")" >&2
  code=125
fi
# The run's results, for the case's own checks.
find . -mindepth 1 -delete
cp -a "\$jdir/after/." .
rm -rf "\$jdir"
exit \$code
WRAPPER
chmod +x "$work/kolu"
"$ROOT/tests/run-cases" "$work/kolu" "$ROOT/tests/cases"
