#!/usr/bin/env bash
# tools/check-layers on the project's own tree, and on copies of it with an include planted that
# points up, one that points across a layer's wings, and a pair that closes a cycle: each copy
# fails with the planted file and line named.
ROOT=$(dirname "$(realpath "$0")")/../..
. "$(dirname "$(realpath "$0")")/../lib/scratch.sh" "${1:-}"
CHECK="$ROOT/tools/check-layers"

"$CHECK" "$ROOT" >out || fail "the tree itself: $(cat out)"

# A copy of the sources and the layer table, with one planted change.
plant() {
  rm -rf tree && mkdir -p tree/docs && cp -r "$ROOT/src" tree/ && cp "$ROOT/docs/hacking.md" tree/docs/
}
expect_fault() {
  code=0
  "$CHECK" tree >out || code=$?
  [ "$code" = 1 ] || fail "$1: exit $code, $(cat out)"
  grep -qF "$2" out || fail "$1: no '$2' in: $(cat out)"
}

plant
printf '#include "tools/options.h"\n' >>tree/src/run/program_end.cc
line=$(wc -l <tree/src/run/program_end.cc)
expect_fault "an upward include" "src/run/program_end.cc:$line: includes tools/options.h: tools/ is a layer above run/"

plant
printf '#include "host/keys/key_decoder.h"\n' >>tree/src/host/terminal/glyphs.cc
expect_fault "an include across wings" "includes host/keys/key_decoder.h: host/keys/ is in the same layer as host/terminal/"

plant
printf '#include "engine/statement_loop.h"\n' >>tree/src/engine/control.cc
expect_fault "a cycle" "a cycle of includes between engine/control, engine/keywords, engine/statement_loop"

plant
mkdir -p tree/src/stray && printf '#include "run/run_state.h"\n' >tree/src/stray/x.cc
expect_fault "a folder of no layer" "src/stray/x.cc: its folder is in no layer"
exit 0
