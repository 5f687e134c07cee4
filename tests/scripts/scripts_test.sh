#!/usr/bin/env bash
# The scripts' own behaviour, on the few things a new machine brings out: a
# virtual display that cannot start or is held by a server these scripts
# cannot see, a step that fails, a window ended by Ctrl+C or SIGTERM.
# Stand-ins for Xvfb and the window come first on PATH, so that the cases run
# in a second and need no X server, except the one that needs a real one.
# Usage: scripts_test.sh CASE   (the cases are the functions case_*)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# The stand-ins are run from here: a folder of the build (CORVALEN_TEST_WORK),
# since /tmp may be mounted noexec.
work=$(mktemp -d "${CORVALEN_TEST_WORK:-/tmp}/corvalen-scripts-XXXXXX")
export CORVALEN_LOG_DIR=$work/logs FAKE_PIDS=$work/pids
mkdir -p "$work/bin"
failures=0
cleanup() {
  local pid
  # Whatever a case left running is a failure already counted; end it here.
  cat "$FAKE_PIDS" "$work/all-pids" 2>/dev/null | while read -r pid; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
expect_status() { [ "$2" = "$1" ] || fail "$3: status $2, expected $1"; }
expect_in() { [[ $2 == *"$1"* ]] || fail "$3: '$1' is not in: $2"; }
lines() { if [ -z "$1" ]; then echo 0; else printf '%s\n' "$1" | wc -l; fi; }

# Waits, a bounded time, for a file that a stand-in writes when it is up.
await_file() {
  local _
  for _ in $(seq 200); do [ -s "$1" ] && return 0; sleep 0.05; done
  fail "$1 never appeared"
  return 1
}

# No process that a stand-in started may be left.
expect_none_left() {
  local pid
  [ -f "$FAKE_PIDS" ] || return 0
  while read -r pid; do
    # A zombie of this shell's does not count: it has ended.
    if kill -0 "$pid" 2>/dev/null && [ "$(ps -o stat= -p "$pid" | cut -c1)" != Z ]; then
      fail "$1: process $pid ($(ps -o args= -p "$pid")) is still running"
    fi
  done <"$FAKE_PIDS"
}

# An Xvfb that behaves as FAKE_XVFB says: fail (with the lines a real one
# gives when it cannot listen), never (never names a display) or up (names
# display 77 and runs until ended).
cat >"$work/bin/Xvfb" <<'EOF'
#!/usr/bin/env bash
echo $$ >>"$FAKE_PIDS"
fd=""
while [ $# -gt 0 ]; do
  if [ "$1" = -displayfd ]; then fd=$2; fi
  shift
done
case $FAKE_XVFB in
  fail) echo "_XSERVTransMakeAllCOTSServerListeners: server already running"
        echo "(EE) Fatal server error:"
        echo "(EE) Cannot establish any listening sockets - Make sure an X server isn't already running(EE)"
        echo
        exit 1 ;;
  never) exec sleep 1000 ;;
  up) echo 77 >&"$fd"; exec sleep 1000 ;;
esac
EOF
# A window that runs until ended (FAKE_WINDOW=run), ignores SIGTERM
# (stubborn: it notes each one), or ends by itself with a status (exit N).
cat >"$work/bin/window" <<'EOF'
#!/usr/bin/env bash
echo $$ >>"$FAKE_PIDS"
echo "$DISPLAY" >"$FAKE_PIDS.display"
case $FAKE_WINDOW in
  run) echo $$ >"$FAKE_PIDS.window"; exec sleep 1000 ;;
  stubborn) trap 'echo TERM >>"$FAKE_PIDS.terms"' TERM
            echo $$ >"$FAKE_PIDS.window"
            while :; do sleep 0.05; done ;;
  exit*) exit "${FAKE_WINDOW#exit }" ;;
  crash) kill -SEGV $$ ;;
esac
EOF
# What start.sh does once the programs are built.
cat >"$work/start" <<EOF
source "$root/scripts/lib.sh"
start_xvfb "$work/logs/xvfb.log"
run_window window || exit \$?
EOF
chmod +x "$work/bin/Xvfb" "$work/bin/window"
export PATH=$work/bin:$PATH

# The script that renders the pictures, like every script that starts a
# display, stops with one line when the display cannot start, at once.
case_display_cannot_start() {
  local out status=0
  out=$(FAKE_XVFB=fail CORVALEN_XVFB_TIMEOUT=600 bash "$root/tests/windows/window/pictures.sh" "$work" 2>&1) || status=$?
  expect_status 1 $status "pictures.sh"
  expect_in "cannot start a virtual X display: Xvfb exited with status 1" "$out" "pictures.sh"
  expect_in "Cannot establish any listening sockets" "$out" "pictures.sh"
  expect_in "its log is $work/logs/pictures-xvfb.log" "$out" "pictures.sh"
  [ "$(lines "$out")" = 1 ] || fail "pictures.sh said more than one line: $out"
  expect_none_left "pictures.sh"
}

# A display that never comes up is given up after the time allowed, and the
# server that was started is not left running.
case_display_never_ready() {
  local out status=0
  out=$(FAKE_XVFB=never CORVALEN_XVFB_TIMEOUT=1 bash "$work/start" 2>&1) || status=$?
  expect_status 1 $status "start"
  expect_in "Xvfb named no display within 1 s (it said nothing)" "$out" "start"
  [ "$(lines "$out")" = 1 ] || fail "more than one line: $out"
  [ ! -e "$FAKE_PIDS.window" ] || fail "the window was started without a display"
  expect_none_left "start"
}

# A display number held by a server whose lock file and socket file this
# machine cannot see (one outside a chroot): the number is not used, and a
# client reaches the new server. A real Xvfb plays both parts.
case_display_held_unseen() {
  [ -x /usr/bin/Xvfb ] || { echo "No Xvfb here"; exit 77; }
  rm "$work/bin/Xvfb"
  # The first server takes the lowest number that is really free (another
  # server outside a chroot may hold one whose files are free here), which is
  # the first one the second would try.
  local held number out status=0 unseen_pid
  /usr/bin/Xvfb -displayfd 3 -screen 0 640x480x8 -nolisten tcp 3>"$work/held" >"$work/unseen.log" 2>&1 &
  unseen_pid=$!
  echo $unseen_pid >>"$FAKE_PIDS"
  await_file "$work/held" || { fail "the first Xvfb did not come up: $(cat "$work/unseen.log")"; return; }
  held=$(cat "$work/held")
  [ -e "/tmp/.X11-unix/X$held" ] || { fail "the first Xvfb has no socket file: $(cat "$work/unseen.log")"; return; }
  # Only its abstract socket is left, as seen from a chroot.
  rm -f "/tmp/.X$held-lock" "/tmp/.X11-unix/X$held"
  out=$(
    # shellcheck source=scripts/lib.sh
    source "$root/scripts/lib.sh"
    start_xvfb "$work/logs/xvfb.log"
    echo "display $DISPLAY"
    if command -v xdpyinfo >/dev/null; then xdpyinfo | grep dimensions; fi
  ) || status=$?
  kill $unseen_pid
  # Ended, not just asked to end, before what is left is looked at.
  wait $unseen_pid 2>/dev/null
  expect_status 0 $status "a second display"
  number=$(sed -n 's/^display :\([0-9]*\)$/\1/p' <<<"$out")
  [ -n "$number" ] || fail "no display named: $out"
  [ "$number" != "$held" ] || fail "display :$held is used although another server holds it"
  # The screen of the new server, not that of the one holding the number.
  if command -v xdpyinfo >/dev/null; then expect_in "1280x1024 pixels" "$out" "the display reached"; fi
  expect_none_left "a second display"
}

# The one line said about a failed command: what it was, its status, where.
case_failure_is_told() {
  local body expected status want out table
  # status | expected text | script body
  table=(
    "1|failed with status 1 at line 3: false|true; false; echo not reached"
    "3|failed with status 3 at line 3: value=\$(exit 3)|value=\$(exit 3); echo not reached"
    "4|failed with status 4 at line 3: return 4|inner() { return 4; }; outer() { inner; echo not reached; }; outer"
    "7|failed with status 7 at line 3, in a pipeline whose commands ended with 7 0: cat|( exit 7 ) | cat; echo not reached"
  )
  for row in "${table[@]}"; do
    IFS='|' read -r want expected body <<<"$row"
    printf 'source "%s/scripts/lib.sh"\n#\n%s\n' "$root" "$body" >"$work/failing"
    status=0
    out=$(bash "$work/failing" 2>&1) || status=$?
    expect_status "$want" $status "$body"
    expect_in "failing: $expected" "$out" "$body"
    [ "$(lines "$out")" = 1 ] || fail "$body: not one line: $out"
  done
}

# A quiet step: one line on the terminal, its output in the log; when it
# fails, the command, its status and its log with the last lines.
case_quiet_step() {
  local out status=0
  printf 'source "%s/scripts/lib.sh"\nquiet_step "Making a thing" "%s" bash -c "echo detail; exit \\$1" - "$1"\necho after\n' \
    "$root" "$work/logs/step.log" >"$work/step"
  out=$(bash "$work/step" 0 2>&1) || status=$?
  expect_status 0 $status "a step that works"
  [[ $out =~ ^"Making a thing... "[0-9]+" s"$'\n'"after"$ ]] || fail "a step that works said: $out"
  expect_in detail "$(cat "$work/logs/step.log")" "its log"
  status=0
  out=$(bash "$work/step" 4 2>&1) || status=$?
  expect_status 4 $status "a step that fails"
  expect_in "Making a thing... failed" "$out" "a step that fails"
  expect_in "step: Making a thing failed: 'bash -c echo detail; exit \$1 - 4' exited with status 4; its log is $work/logs/step.log, which ends:" "$out" "a step that fails"
  expect_in "  detail" "$out" "a step that fails"
  [[ $out != *after* ]] || fail "the script went on after the failed step"
}

# run_window under a signal or a close: how it ends and what is left.
# run_case NAME WINDOW SIGNAL TARGET STATUS: SIGNAL sent to the script's
# process group (a terminal's Ctrl+C) or to the script alone.
run_case() {
  local name=$1 window=$2 signal=$3 target=$4 want=$5 pid status=0 out
  # Each case's own list; the lists of the cases before are kept for the end.
  if [ -f "$FAKE_PIDS" ]; then cat "$FAKE_PIDS" >>"$work/all-pids"; fi
  rm -f "$FAKE_PIDS" "$FAKE_PIDS".*
  # With job control the script gets a process group of its own, as in a
  # terminal, and takes SIGINT, which a background command would ignore.
  set -m
  FAKE_XVFB=up FAKE_WINDOW=$window bash "$work/start" >"$work/out" 2>&1 &
  pid=$!
  set +m
  if [ "$signal" != none ]; then
    await_file "$FAKE_PIDS.window" || return
    if [ "$target" = group ]; then kill "-$signal" -- "-$pid"; else kill "-$signal" "$pid"; fi
    if [ "$window" = stubborn ]; then
      # The first one asked it to close, which it ignored; the second ends it.
      await_file "$FAKE_PIDS.terms" || return
      if [ "$target" = group ]; then kill "-$signal" -- "-$pid"; else kill "-$signal" "$pid"; fi
    fi
  fi
  wait $pid || status=$?
  out=$(cat "$work/out")
  expect_status "$want" $status "$name"
  expect_in ":77" "$(cat "$FAKE_PIDS.display")" "$name: the window's display"
  expect_none_left "$name"
  case $want in
    0 | 129 | 143) [ -z "$out" ] || fail "$name said: $out" ;;
    3) [ "$out" = "$work/start: window ended with status 3" ] || fail "$name said: $out" ;;
    139) [ "$out" = "$work/start: window ended with status 139 (SIGSEGV)" ] || fail "$name said: $out" ;;
  esac
}

case_window_ends() {
  # name | window | signal | sent to | status
  local row
  for row in \
    "Ctrl+C|run|INT|group|0" \
    "SIGTERM|run|TERM|script|143" \
    "SIGHUP|run|HUP|script|129" \
    "Ctrl+C twice, the window ignoring SIGTERM|stubborn|INT|group|0" \
    "closed by its user|exit 0|none|-|0" \
    "ended in error|exit 3|none|-|3" \
    "crashed|crash|none|-|139"; do
    IFS='|' read -r name window signal target want <<<"$row"
    run_case "$name" "$window" "$signal" "$target" "$want"
  done
}

"case_$1"
if [ $failures -ne 0 ]; then
  echo "$1: $failures failures" >&2
  exit 1
fi
echo "$1: passed"
