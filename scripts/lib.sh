# shellcheck shell=bash
# Sourced by the scripts, never run: failures that say what failed, quiet
# steps whose output goes to a log, virtual X displays that are really up, and
# a window that ends cleanly on Ctrl+C.

# A failed command stops the script (also inside functions) with one line
# naming it, its status and where its output went, so that nothing fails
# without a word. The line is said once, by the shell the trap was set in,
# not again by every command substitution on the way out.
set -eEuo pipefail
corvalen_script=${0#./}
corvalen_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
corvalen_logs=${CORVALEN_LOG_DIR:-$corvalen_root/build/logs}
corvalen_level=$BASH_SUBSHELL
trap 'corvalen_failed $? "$BASH_COMMAND" $LINENO "${PIPESTATUS[*]}"' ERR

corvalen_failed() {
  [ "$BASH_SUBSHELL" = "$corvalen_level" ] || return 0
  local where="at line $3"
  # A line of this file, in one of the functions above, or of the script's.
  [ "${BASH_SOURCE[1]}" = "$0" ] || where="$where of ${BASH_SOURCE[1]#"$corvalen_root"/}"
  # Of a pipeline, the shell names only the last command.
  [[ $4 != *" "* ]] || where="$where, in a pipeline whose commands ended with $4"
  echo "$corvalen_script: failed with status $1 $where: $2 (its output is above)" >&2
}

# Stops the script with one line and status 1 (or the status given).
die() {
  echo "$corvalen_script: $1" >&2
  exit "${2:-1}"
}

# What ends with the script, whatever ends it: commands registered with
# at_exit, the last first.
corvalen_at_exit=()
at_exit() { corvalen_at_exit=("$1" "${corvalen_at_exit[@]}"); }
corvalen_exit() {
  local status=$? command
  trap - ERR
  for command in "${corvalen_at_exit[@]}"; do eval "$command" || true; done
  return $status
}
trap corvalen_exit EXIT

# Wine takes its code page from the locale, the tests take message texts and
# sort orders from it: the same one everywhere, whatever the caller's, and
# one that every Debian has.
use_fixed_locale() {
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
  unset LANGUAGE
}

# quiet_step WHAT LOG COMMAND...: says what is being done on one line, sends
# the command's output to LOG, and ends the line with the time it took (after
# step_summary, which a function run as the command may set); on failure it
# says so with the command, its status, the log and its last lines. A function
# run this way must pass its failures on itself (cmd || return): the shell
# does not stop inside it.
step_summary=""
quiet_step() {
  local what=$1 log=$2 started=$SECONDS status=0
  shift 2
  mkdir -p "$(dirname "$log")"
  printf '%s... ' "$what"
  step_summary=""
  "$@" >>"$log" 2>&1 </dev/null || status=$?
  if [ $status -ne 0 ]; then
    echo "failed"
    {
      echo "$corvalen_script: $what failed: '$*' exited with status $status; its log is $log, which ends:"
      tail -n 15 "$log" | sed 's/^/  /'
      # A full disk is the likeliest stranger among a step's causes.
      echo "  ($(df -Pm . | awk 'NR == 2 { print $4 }') MiB were free in $PWD when it failed)"
    } >&2
    exit $status
  fi
  echo "$step_summary$((SECONDS - started)) s"
}

# timed WHAT COMMAND...: runs a command whose output is worth seeing, with a
# line before it, and says how long it took after it.
timed() {
  local what=$1 started=$SECONDS status=0
  shift
  echo "== $what: $*"
  "$@" || status=$?
  if [ $status -ne 0 ]; then
    die "$what failed: '$*' exited with status $status (its output is above)" $status
  fi
  echo "== $what: $((SECONDS - started)) s"
}

# start_xvfb LOG: starts a virtual X display (Xvfb) and exports DISPLAY once
# the server takes connections. Xvfb picks the number itself (-displayfd),
# skipping one held by any other X server, even one outside a chroot whose
# lock files cannot be seen from here. Xvfb runs in a session of its own, so
# that Ctrl+C in the terminal does not end it under the programs still using
# it; it ends with the script. Fails at once, with one line, if it cannot start.
xvfb_pid=""
start_xvfb() {
  local log=$1 timeout=${CORVALEN_XVFB_TIMEOUT:-30} number="" number_file waited=0 status=0
  command -v Xvfb >/dev/null || die "cannot start a virtual X display: Xvfb is not installed (Debian package xvfb)"
  mkdir -p "$(dirname "$log")"
  number_file=$(mktemp)
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >"$log" 2>&1 </dev/null &
  xvfb_pid=$!
  at_exit stop_xvfb
  # The number comes with a new line once the server is ready.
  until read -r number <"$number_file" && [[ $number =~ ^[0-9]+$ ]]; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      wait "$xvfb_pid" || status=$?
      xvfb_pid=""
      rm -f "$number_file"
      die "cannot start a virtual X display: Xvfb exited with status $status ($(xvfb_last_words "$log")); its log is $log"
    fi
    if [ $waited -ge $((timeout * 10)) ]; then
      stop_xvfb
      rm -f "$number_file"
      die "cannot start a virtual X display: Xvfb named no display within $timeout s ($(xvfb_last_words "$log")); its log is $log"
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  rm -f "$number_file"
  export DISPLAY=":$number"
}

xvfb_last_words() {
  local line
  line=$(grep -v '^[[:space:]]*$' "$1" | tail -n 1 || true)
  echo "${line:-it said nothing}"
}

stop_xvfb() {
  [ -n "$xvfb_pid" ] || return 0
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
}

# run_window PROGRAM [ARGUMENTS...]: runs the window until it ends. Ctrl+C
# (SIGINT), SIGTERM and SIGHUP close it, and a second one kills it outright.
# The status is the program's when it ends by itself (0 when closed), 0 after
# Ctrl+C, which is how a user ends it in a terminal, and 128 plus the signal's
# number after SIGTERM or SIGHUP, as for any program a signal ends. A program
# that ends by itself with another status than 0 is told of on one line.
window_pid="" window_stop=""
run_window() {
  local status=0 shell_errors
  # Started in the background, the program ignores the terminal's SIGINT:
  # this shell takes it and closes the window itself.
  "$@" &
  window_pid=$!
  trap 'stop_window 0' INT
  trap 'stop_window 143' TERM
  trap 'stop_window 129' HUP
  # The shell's own notice of a program ended by a signal ("Killed") comes
  # whenever it sees it go; the line below says it instead, once.
  exec {shell_errors}>&2 2>/dev/null
  while :; do
    status=0
    wait "$window_pid" || status=$?
    # A signal taken by a trap ends the wait, not the program.
    kill -0 "$window_pid" 2>/dev/null || break
  done
  # Notices still due are given (to nobody) here, not after the return.
  jobs >/dev/null
  exec 2>&"$shell_errors" {shell_errors}>&-
  trap - INT TERM HUP
  window_pid=""
  if [ -n "$window_stop" ]; then return "$window_stop"; fi
  if [ $status -gt 128 ]; then
    echo "$corvalen_script: $1 ended with status $status (SIG$(kill -l $((status - 128))))" >&2
  elif [ $status -ne 0 ]; then
    echo "$corvalen_script: $1 ended with status $status" >&2
  fi
  return $status
}

stop_window() {
  if [ -n "$window_stop" ]; then
    kill -KILL "$window_pid" 2>/dev/null || true
  else
    window_stop=$1
    kill -TERM "$window_pid" 2>/dev/null || true
  fi
}
