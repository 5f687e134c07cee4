#!/usr/bin/env bash
# Builds Corvalen and starts it. Without a display (no DISPLAY or
# WAYLAND_DISPLAY), it runs on a virtual X display from Xvfb, where nothing is
# seen; Ctrl+C ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh window
# A build/ that is already configured (by scripts/test.sh, say) is used as it
# is: configuring it again with other settings would rebuild everything. A new
# one gets the settings of scripts/test.sh (warnings are errors), which then
# reuses what is built here, but leaves out the tests, which need GoogleTest.
if [ ! -f build/CMakeCache.txt ]; then
  cmake --preset ci -DBUILD_TESTING=OFF
fi
cmake --build build --target corvalen corvalen-extract
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/corvalen
fi
echo "No display here: starting Corvalen on a virtual X display (Xvfb). Ctrl+C ends it." >&2
exec xvfb-run -a build/bin/corvalen
