#!/bin/sh
# A Linux program on drive A: run directly; records its arguments.
{ echo "-- run"; printf "[%s]\n" "$@"; } >>"$CASE/calls"
