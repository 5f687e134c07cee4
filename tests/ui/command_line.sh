#!/bin/sh
# The window's program asked for its help and version: answered without a
# display (no environment at all), and a failed write is a failure.
# Usage: command_line.sh CORVALEN
set -u
corvalen=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$(env -i "$corvalen" --version) || fail "--version: status $?"
[ "$out" = "corvalen 1.0.0" ] || fail "--version said: $out"
out=$(env -i "$corvalen" --help) || fail "--help: status $?"
case $out in "Usage: corvalen"*"takes no arguments"*) ;; *) fail "--help said: $out" ;; esac
if [ -w /dev/full ]; then
  for flag in --help --version; do
    env -i "$corvalen" $flag > /dev/full 2>/dev/null
    status=$?
    [ $status = 1 ] || fail "$flag > /dev/full: status $status"
  done
fi
echo "command line ok"
