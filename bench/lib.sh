# Shared helpers of the benchmark scripts.
# Makes the scratch folder $work, removed when the benchmark ends.
scratch_work() { work=$(mktemp -d); trap 'rm -rf "$work"' EXIT; }
now_ns() { date +%s%N; }
# Prints the best wall time in ns of running "$@" RUNS times (default 5).
best_of() {
  local best=0 t0 t1 d
  for _ in $(seq "${RUNS:-5}"); do
    t0=$(now_ns); "$@" >/dev/null 2>&1; t1=$(now_ns)
    d=$((t1 - t0))
    if [ "$best" = 0 ] || [ "$d" -lt "$best" ]; then best=$d; fi
  done
  echo "$best"
}
# The same, with the command SETUP (a function) run untimed before each run.
best_after() {
  local setup=$1 best=0 t0 t1 d
  shift
  for _ in $(seq "${RUNS:-5}"); do
    "$setup"
    t0=$(now_ns); "$@" >/dev/null 2>&1; t1=$(now_ns)
    d=$((t1 - t0))
    if [ "$best" = 0 ] || [ "$d" -lt "$best" ]; then best=$d; fi
  done
  echo "$best"
}
# The smaller of two times, where 0 stands for none yet.
min_of() { if [ "$1" = 0 ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
