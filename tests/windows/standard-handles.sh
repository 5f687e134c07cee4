#!/usr/bin/env bash
# corvalen-extract.exe with its standard handles redirected by the shell that
# starts it, the way Wine hands them over: the log on standard input and a
# statements file of the same name, or the log (one of several, too)
# appended to itself through standard output, must be refused with the log
# untouched; other files
# through the same handles are read and written.
# Usage: standard-handles.sh WINDOWS_EXTRACT [RUNNER...]
set -euo pipefail
[ $# -ge 1 ] || { echo "Usage: $0 WINDOWS_EXTRACT [RUNNER...]" >&2; exit 2; }
extract=$1
shift
runner=("$@")

work=$(mktemp -d /tmp/corvalen-handles-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
lead=$(printf '%-28s' 'x')
for i in 1 2 3; do printf '%sUPDATE TESTDTA.F1 SET A=%s\r\n' "$lead" "$i"; done >log
records=$(printf 'UPDATE TESTDTA.F1 SET A=%s;\r\n' 1 2 3 | od -An -tx1)

failures=0
# check NAME EXPECTED_STATUS SCRIPT: the script runs with $x as the program.
check() {
  local name=$1 expected=$2 script=$3 status=0
  cp log "$name.log"
  x() { "${runner[@]}" "$extract" "$@"; }
  eval "$script" 2>"$name.err" || status=$?
  if [ "$status" != "$expected" ]; then
    echo "$name: status $status, expected $expected: $script; it said: $(cat "$name.err")"
    failures=$((failures + 1))
  fi
  if [ "$expected" != 0 ] && ! cmp -s log "$name.log"; then
    echo "$name: the log changed: $script"
    failures=$((failures + 1))
  fi
}

check stdin-as-output 1 'x --force - stdin-as-output.log < stdin-as-output.log'
check appended-to-itself 1 'x appended-to-itself.log - >> appended-to-itself.log'
check through-both 1 'x - - < through-both.log >> through-both.log'
check through-a-link 1 'ln through-a-link.log link.log; x link.log - >> through-a-link.log'
# One of several logs: the second, or the one on standard input.
check second-of-several 1 'cp log first.log; x -o - first.log second-of-several.log >> second-of-several.log'
check stdin-of-several 1 'cp log first.log; x -o - first.log - < stdin-of-several.log >> stdin-of-several.log'
# Other files through the same handles.
check stdin-to-file 0 'x - stdin-to-file.sql < stdin-to-file.log'
check stdout-to-file 0 'x stdout-to-file.log - > stdout-to-file.sql'
check both-to-file 0 'x - - < both-to-file.log > both-to-file.sql'
check several-to-file 0 'x -o - - < several-to-file.log > several-to-file.sql'
# A gzip log through a pipe is read; a zstd one is refused, nothing created.
check gzip-through-a-pipe 0 'gzip -c gzip-through-a-pipe.log | x - gzip-through-a-pipe.sql'
check zstd-through-a-pipe 1 '{ printf "\050\265\057\375\004\000"; cat zstd-through-a-pipe.log; } | x - zstd-through-a-pipe.sql'
if [ -e zstd-through-a-pipe.sql ] || ! grep -q 'compressed with zstd' zstd-through-a-pipe.err; then
  echo "zstd-through-a-pipe: not refused before the statements file was created: $(cat zstd-through-a-pipe.err)"
  failures=$((failures + 1))
fi
for name in stdin-to-file stdout-to-file both-to-file several-to-file gzip-through-a-pipe; do
  if [ "$(od -An -tx1 <"$name.sql")" != "$records" ]; then
    echo "$name: the statements file is not the log's records"
    failures=$((failures + 1))
  fi
done
echo "12 cases, $failures failures"
[ "$failures" = 0 ]
