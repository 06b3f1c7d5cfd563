#!/usr/bin/env bash
# Every script case once more, each run with a journal and then undone: the wrapper below runs
# the case with --journal, undoes it, checks that the case's folder (drives, text file and all)
# is byte for byte as before, and then puts the run's results back, so that the case's own
# expectations are checked as usual. A program that EXEC ran changes what no journal sees: a
# case whose undo names one is not compared (the built-in commands work through the disk and
# are compared like the statements). A run with a set drive refuses a journal: such a case runs
# without one.
ROOT=$(dirname "$(realpath "$0")")/../..
. "$ROOT/tests/lib/scratch.sh" "$1"
cat >"$work/kolu" <<WRAPPER
#!/usr/bin/env bash
case "\${1:-}" in --*) exec "$KOLU" "\$@" ;; esac
env | grep -q '^KOLU_DRIVE_[A-Z]=.*,' && exec "$KOLU" "\$@"
. "$ROOT/tests/lib/case-snapshot.sh" || exit 125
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
"$KOLU" --test --whole-drives --program "$work/kolu" "$ROOT/tests/cases"
