# What the terminal tests share: sourced as `. tests/lib/tmux.sh KOLU NAME`.
# Sets KOLU (the program), work (a scratch folder, the working directory, removed at the end),
# tm (tmux on a server of this test's own, so that tests may run side by side) and fail (says
# what went wrong, shows the pane, ends the test).
set -u
# The panes hold UTF-8, and the tests measure it in characters (wc -m, printf widths): a
# machine without a locale (a fresh container) must not change that.
export LC_ALL=C.UTF-8
KOLU=$(realpath "$1")
work=$(mktemp -d)
socket="kolu-$2-$$"
tm() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }
trap 'tm kill-server 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
fail() {
  echo "FAIL: $*"
  tm capture-pane -p -t 0 2>/dev/null
  exit 1
}
printf 'set -g default-terminal tmux-256color\nset -g status off\n' >tmux.conf
# Waits up to TRIES times 50 ms (100 unless given) until the pane shows PATTERN, read as grep
# reads it with OPTION (-F fixed text, -E an extended pattern); false when it never did.
pane_shows() {
  local option=$1 pattern=$2 tries=${3:-100}
  for _ in $(seq "$tries"); do
    tm capture-pane -p -t 0 | grep -q "$option" -- "$pattern" && return 0
    sleep 0.05
  done
  return 1
}
