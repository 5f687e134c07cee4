#!/usr/bin/env bash
# Builds Corvalen and starts it. Without a display (no DISPLAY or
# WAYLAND_DISPLAY), it runs on a virtual X display from Xvfb, where nothing is
# seen. Ctrl+C closes the window (status 0), as closing it does; SIGTERM
# closes it too (status 143); the virtual display ends with it.
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
cd "$corvalen_root"
# Without any locale (a minimal Debian, a container), one that every Debian
# has, so that Qt reads and writes file names as UTF-8.
if [ -z "${LC_ALL:-}${LC_CTYPE:-}${LANG:-}" ]; then export LANG=C.UTF-8; fi
# Nor, there, a folder of the user's for Qt's run-time files: one of its own.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d /tmp/corvalen-runtime-XXXXXX)
  export XDG_RUNTIME_DIR
  at_exit 'rm -rf "$XDG_RUNTIME_DIR"'
fi

bash scripts/setup-debian.sh window
# A build/ that is already configured (by scripts/test.sh, say) is used as it
# is: configuring it again with other settings would rebuild everything. A new
# one gets the settings of scripts/test.sh (warnings are errors), which then
# reuses what is built here, but leaves out the tests, which need GoogleTest.
if [ ! -f build/CMakeCache.txt ]; then
  timed "Configuring build/" cmake --preset ci -DBUILD_TESTING=OFF
fi
timed "Building the programs in build/" cmake --build build --target corvalen corvalen-extract

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  start_xvfb "$corvalen_logs/start-xvfb.log"
  echo "No display here: Corvalen runs on a virtual X display (Xvfb, $DISPLAY), where it is not seen. Ctrl+C ends it."
fi
run_window build/bin/corvalen || exit $?
