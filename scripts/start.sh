#!/usr/bin/env bash
# Builds Corvalen and starts it. Without a display (no DISPLAY or
# WAYLAND_DISPLAY), it runs on a virtual X display from Xvfb, where nothing is
# seen; Ctrl+C ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
cmake --preset default
cmake --build --preset default
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/corvalen
fi
echo "No display here: starting Corvalen on a virtual X display (Xvfb). Ctrl+C ends it." >&2
exec xvfb-run -a build/bin/corvalen
