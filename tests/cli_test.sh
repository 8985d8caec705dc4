#!/usr/bin/env bash
# The command line of the windowed program: --help and --version answer on
# stdout and end with 0 before anything starts, an unknown option gets a
# short message on stderr and 2.
#   cli_test.sh TIEFGRAB VERSION
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
out=$(env -u DISPLAY "$program" --help)
grep -q '^Usage: tiefgrab \[--fullscreen\]' <<<"$out" || { echo "no usage: $out"; exit 1; }
[ "$(ls -A "$work")" = "" ] || { echo "--help started the game"; exit 1; }
[ "$("$program" --version)" = "tiefgrab $2" ] || { echo "wrong version"; exit 1; }
code=0
"$program" --frobnicate >out.txt 2>err.txt || code=$?
[ "$code" -eq 2 ] || { echo "an unknown option ended with $code"; exit 1; }
[ ! -s out.txt ] && grep -q "unknown option --frobnicate" err.txt || { echo "no message for the unknown option"; exit 1; }
echo "command line ok"
