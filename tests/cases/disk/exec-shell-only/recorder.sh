#!/bin/sh
# Records the program and the words it is given: a line "--", then one argument a line.
{ echo "--"; printf "[%s]\n" "$@"; } >>"$(dirname "$0")/calls"
