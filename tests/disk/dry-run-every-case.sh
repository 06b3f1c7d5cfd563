#!/usr/bin/env bash
# Every script case once more, each first as a dry run: the wrapper below checks that the dry
# run leaves the case's folder (drives, text file and all) byte for byte as it was, and that it
# ends as the real run then ends, with the same standard output (the plan, and a real run's
# --summary, left aside), standard
# error and last screen. A case whose dry run would have started a program is compared only
# for leaving its folder alone, since the program's work is missing from the dry run (the
# built-in commands work through the disk and are compared in full).
ROOT=$(dirname "$(realpath "$0")")/../..
. "$ROOT/tests/lib/scratch.sh" "$1"
cat >"$work/kolu" <<WRAPPER
#!/usr/bin/env bash
case "\${1:-}" in --*) exec "$KOLU" "\$@" ;; esac
. "$ROOT/tests/lib/case-snapshot.sh" || exit 125
d=\$(mktemp -d)
snapshot >"\$d/before"
"$KOLU" --dry-run "\$@" >"\$d/dry.out" 2>"\$d/dry.err" </dev/null
dry=\$?
programs=0
grep -q '^Programs that would have run:' "\$d/dry.out" && programs=1
perl -0pi -e 's/Dry run: nothing was changed\..*//s' "\$d/dry.out"
for f in screen vram; do [ -f \$f.out ] && mv \$f.out "\$d/dry.\$f"; done
snapshot >"\$d/after"
"$KOLU" "\$@" >"\$d/real.out" 2>"\$d/real.err" </dev/null
code=\$?
cat "\$d/real.out"
cat "\$d/real.err" >&2
# A --summary of the real run stands where the dry run's plan stood.
perl -0pi -e 's/The installation made these changes\..*//s' "\$d/real.out"
why=""
cmp -s "\$d/before" "\$d/after" || why="the dry run changed the case's folder: \$(diff "\$d/before" "\$d/after" | head -5)"
if [ "\$programs" = 0 ]; then
[ "\$dry" = "\$code" ] || why="the dry run ended with \$dry, the real run with \$code"
cmp -s "\$d/dry.out" "\$d/real.out" || why="the dry run's standard output differs: \$(diff "\$d/dry.out" "\$d/real.out" | head -5)"
cmp -s "\$d/dry.err" "\$d/real.err" || why="the dry run's standard error differs: \$(diff "\$d/dry.err" "\$d/real.err" | head -5)"
for f in screen vram; do
  [ -f \$f.out ] && { cmp -s \$f.out "\$d/dry.\$f" || why="the dry run's last \$f differs"; }
done
fi
rm -rf "\$d"
if [ -n "\$why" ]; then echo "\$why" >&2; exit 125; fi
exit \$code
WRAPPER
chmod +x "$work/kolu"
"$KOLU" --test --whole-drives --program "$work/kolu" "$ROOT/tests/cases"
