# What the program tests share: sourced as `. tests/lib/scratch.sh KOLU`.
# Sets KOLU (the program), work (a scratch folder, the working directory, removed at the end)
# and fail (says what went wrong, ends the test).
set -u
KOLU=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail() { echo "FAIL: $*"; exit 1; }
