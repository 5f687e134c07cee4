#!/usr/bin/env bash
# The window driven as a person drives it: the real program on an X display,
# keys and clicks sent through the X test extension (xdotool), while a run
# reads a log on a named pipe that this script holds open, so that the run
# lasts as long as the script wants.
#   1. During a run: a click into Position, 77 typed, a click on the greyed
#      Go, Enter and Space; once while the run waits for the log, once more
#      between two parts of it. After the run the statements file is whole,
#      no second run has opened the log, and the window is still up.
#   2. Then a run on a plain log, started with the keys and clicks given
#      after the first: its statements are found at column 29, so Position
#      still reads 29, and input given after a run is taken.
#   3. Alt+F4 during a run: the window stays until the run is over, then
#      closes (status 0), with the statements file whole.
# Usage: real_input.sh qt|win32 WORK-DIR COMMAND...
#   qt     the Linux window, on an Xvfb of its own under a window manager
#          (openbox), the window manager a person's desktop would have
#   win32  the Windows window under Wine, on the display of DISPLAY (the
#          one scripts/test-windows.sh starts, whose Wine desktop the
#          prefix has) or else on an Xvfb of its own
# Skips (status 77) with the reason where no display can be had.
set -u
kind=$1 work=$2
shift 2
program=("$@")

skip() {
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  [ -n "${CORVALEN_DEBUG_INPUT:-}" ] && { echo "DISPLAY=$DISPLAY"; xdotool search --name "" getwindowname %@ 2>&1 | sort | uniq -c; } >&2
  echo "FAIL: $*" >&2
  [ -s "$work/program.log" ] && sed 's/^/  program: /' "$work/program.log" >&2
  exit 1
}

for tool in Xvfb xdotool; do
  command -v $tool >/dev/null || skip "$tool is not installed (scripts/setup-debian.sh test installs it)"
done
if [ "$kind" = win32 ] && [ ! -d "${WINEPREFIX:-/nonexistent}" ]; then
  skip "no Wine prefix in WINEPREFIX (scripts/test-windows.sh makes it, with Wine's fonts and desktop)"
fi
if [ "$kind" = qt ]; then
  command -v openbox >/dev/null || skip "no window manager: openbox is not installed (scripts/setup-debian.sh test installs it)"
fi

rm -rf "$work"
mkdir -p "$work"
fifo=$work/log.fifo
mkfifo "$fifo" 2>/dev/null || skip "cannot make a named pipe in $work"

pids=()
finish() {
  exec 3>&- 2>/dev/null
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
}
trap finish EXIT

start_display() {
  local number="" i
  : >"$work/display"
  Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>"$work/display" >"$work/xvfb.log" 2>&1 </dev/null &
  local xvfb=$!
  pids=("$xvfb" "${pids[@]}")
  for i in $(seq 100); do
    read -r number <"$work/display" && [[ $number =~ ^[0-9]+$ ]] && break
    kill -0 "$xvfb" 2>/dev/null || skip "Xvfb cannot run here: $(tail -n 1 "$work/xvfb.log")"
    sleep 0.1
  done
  [[ $number =~ ^[0-9]+$ ]] || skip "Xvfb named no display within 10 s"
  export DISPLAY=:$number
}

if [ "$kind" = qt ]; then
  start_display
  openbox >"$work/openbox.log" 2>&1 </dev/null &
  pids=("$!" "${pids[@]}")
  # Up once it has said which window manager it is (_NET_SUPPORTING_WM_CHECK).
  for ((i = 0; i < 100; ++i)); do
    xdotool search --name '^Openbox$' >/dev/null 2>&1 && break
    sleep 0.1
  done
  export QT_QPA_PLATFORM=xcb QT_FONT_DPI=96 QT_ENABLE_HIGHDPI_SCALING=0
  [ -n "${XDG_RUNTIME_DIR:-}" ] || { mkdir -m 700 "$work/runtime" && export XDG_RUNTIME_DIR=$work/runtime; }
  # Paths are typed as the system names them.
  name() { printf '%s' "$1"; }
  timeout=20
else
  [ -n "${DISPLAY:-}" ] || start_display
  name() { printf 'Z:%s' "$1" | tr / '\\'; }
  timeout=60
fi
export LC_ALL=C.UTF-8

# until TENTHS WHAT COMMAND...: waits for the command to succeed.
until_true() {
  local tenths=$1 what=$2 i
  shift 2
  for ((i = 0; i < tenths; ++i)); do
    "$@" && return 0
    sleep 0.1
  done
  fail "$what, not within $((tenths / 10)) s"
}
# The shown window of that very title (xdotool's search ignores case); of
# several, the widest: Wine keeps a tiny window under the application's
# title, which is the main window's caption too.
window_of() {
  local id best="" widest=0 WIDTH
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] || continue
    WIDTH=0
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null | grep '^WIDTH=')"
    [ "$WIDTH" -gt "$widest" ] && { best=$id; widest=$WIDTH; }
  done
  [ -n "$best" ] && echo "$best"
}
shown() { [ -n "$(window_of "$1")" ]; }
gone() { [ -z "$(window_of "$1")" ]; }
size_is() { [ -f "$1" ] && [ "$(stat -c %s "$1")" = "$2" ]; }
running() { kill -0 "$program_pid" 2>/dev/null; }
closed() { ! running; }

# Statements at column 29, numbered so that each part of a log is its own,
# and the records the window writes for them.
head28="Dec 15 09:12:01 4512/3320   "
log_lines() { # FIRST LAST
  local i
  for ((i = $1; i <= $2; ++i)); do
    printf '%sUPDATE TESTDTA.F0101 SET ABALPH='"'"'X'"'"' WHERE ABAN8=%d\n' "$head28" "$i"
    printf '%sEntering JDB_Fetch\n' "$head28"
  done
}
records() { log_lines "$1" "$2" | sed -n "s/^.\{28\}\(UPDATE.*\)\$/\1;\r/p"; }

"${program[@]}" >"$work/program.log" 2>&1 </dev/null &
program_pid=$!
pids=("$program_pid" "${pids[@]}")

until_true $((timeout * 10)) "the main window did not come up" shown Corvalen
# The About window comes with the main window's first activation, which a
# window manager may hold back from a window it did not see a user start.
for ((i = 0; i < 50; ++i)); do shown About && break; sleep 0.1; done
shown About || xdotool windowactivate "$(window_of Corvalen)" 2>/dev/null
until_true $((timeout * 10)) "the About window did not come up" shown About
# Closed as a person closes it, once it has the focus.
for ((i = 0; i < 5; ++i)); do
  [ "$kind" = win32 ] || xdotool windowactivate --sync "$(window_of About)" 2>/dev/null
  sleep 0.5
  gone About && break
  xdotool key alt+F4
  for ((j = 0; j < 20; ++j)); do gone About && break; sleep 0.1; done
done
until_true 10 "Alt+F4 did not close the About window" gone About
main=$(window_of Corvalen)
sleep 0.5

# Places in the window's client area (96 pixels per inch), 361 x 270. Under
# a window manager the X window is the client area; on Wine's desktop it
# holds the frame too: borders alike on three sides, the caption on top.
eval "$(xdotool getwindowgeometry --shell "$main")"
left=$(((WIDTH - 361) / 2)) top=$((HEIGHT - 270 - (WIDTH - 361) / 2))
click_at() { # X Y [COUNT]
  xdotool mousemove --window "$main" $((left + $1)) $((top + $2)) click --repeat "${3:-1}" --delay 80 1
  sleep 0.1
}
input_field() { click_at 236 30; }
output_field() { click_at 236 54; }
position_field() { click_at 152 182; }
go() { click_at 181 252; }
type_over() { # TEXT: in place of the focused field's text
  xdotool key End shift+Home
  xdotool type --delay 20 "$1"
  sleep 0.1
}
set_files() { # LOG STATEMENTS
  input_field
  type_over "$(name "$1")"
  output_field
  type_over "$(name "$2")"
}
# What would change the settings and start another run, given to the window.
everything_at_once() {
  position_field
  xdotool type --delay 20 77
  go
  xdotool key Return
  sleep 0.1
  xdotool key space
  go 2
}
# A second run would open the log again: a writer can then open it too.
nobody_reads_the_log() { ! timeout 3 bash -c 'exec 5>"$1"' sh "$fifo" 2>/dev/null; }

# 1. Input during a run.
records 1 300 >"$work/expected-1"
records 1 2000 >"$work/expected-2"
exec 3<>"$fifo"
set_files "$fifo" "$work/out-1.sql"
go
log_lines 1 300 >&3
until_true $((timeout * 10)) "the run did not write the first statements" size_is "$work/out-1.sql" "$(stat -c %s "$work/expected-1")"
everything_at_once
sleep 1
log_lines 301 2000 >&3
until_true $((timeout * 10)) "the run did not write the later statements" size_is "$work/out-1.sql" "$(stat -c %s "$work/expected-2")"
everything_at_once
sleep 1
exec 3>&-
sleep 2
running || fail "the window ended after the run"
cmp -s "$work/expected-2" "$work/out-1.sql" ||
  fail "the statements file is not what the run wrote: $(stat -c %s "$work/out-1.sql") bytes, not $(stat -c %s "$work/expected-2")"
nobody_reads_the_log || fail "input given during the run started a second run: the log was opened again"
echo "1. input during a run: dropped; the statements file whole, no second run"

# 2. A run on a plain log, with the window's settings as they were.
log_lines 1 5 >"$work/plain.log"
records 1 5 >"$work/expected-3"
set_files "$work/plain.log" "$work/out-2.sql"
go
until_true $((timeout * 10)) "the run after it found other statements (is Position still 29?)" \
  cmp -s "$work/expected-3" "$work/out-2.sql"
echo "2. input after the run: taken; Position still 29"

# 3. Alt+F4 during a run.
exec 3<>"$fifo"
set_files "$fifo" "$work/out-3.sql"
go
log_lines 1 300 >&3
until_true $((timeout * 10)) "the third run did not write the first statements" size_is "$work/out-3.sql" "$(stat -c %s "$work/expected-1")"
xdotool key alt+F4
sleep 1
running || fail "Alt+F4 closed the window during the run"
log_lines 301 2000 >&3
exec 3>&-
until_true $((timeout * 10)) "Alt+F4 given during the run did not close the window after it" closed
status=0
wait "$program_pid" || status=$?
pids=("${pids[@]:1}")
[ $status = 0 ] || fail "the window ended with status $status"
cmp -s "$work/expected-2" "$work/out-3.sql" || fail "the statements file of the run closed by Alt+F4 is not whole"
echo "3. Alt+F4 during a run: the window closed after it, status 0"
