#!/bin/sh
# Records the command line it is given, one argument a line.
printf "[%s]\n" "$@" >>"$(dirname "$0")/calls"
