#!/usr/bin/env bash
# Renders the Windows program's two windows under Wine and saves them as
# docs/images/main-window-windows.png and about-window-windows.png.
# Needs a 64-bit build and its prefix as scripts/test-windows.sh leaves them
# (Wine's fonts, one Wine desktop), and ImageMagick and xdotool.
# Usage: pictures.sh [BUILD_DIR]   (build-win64 by default)
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=$(cd "${1:-build-win64}" && pwd)
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all
out=docs/images
work=$(mktemp -d /tmp/corvalen-pictures-XXXXXX)

display=90
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
program_pid=""
finish() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  /usr/lib/wine/wineserver64 --kill >/dev/null 2>&1 || true
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"

/usr/lib/wine/wine64 "$build/bin/corvalen.exe" </dev/null >/dev/null 2>&1 &
program_pid=$!
# Cuts a window out of the desktop's plain background once it is up: the
# About window centred on the 1280 x 1024 screen, the main window at 266, 115.
shoot() {
  local area=$1 name=$2
  for _ in $(seq 60); do
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "$area" +repage -trim +repage "$work/$name" 2>/dev/null || true
    [ "$(identify -format %w "$work/$name")" -gt 200 ] && { cp "$work/$name" "$out/$name"; return; }
    sleep 0.5
  done
  echo "$name: the window did not come up" >&2
  exit 1
}
shoot 420x200+430+425 about-window-windows.png
sleep 1
xdotool key alt+F4
sleep 1
shoot 420x340+250+100 main-window-windows.png
identify "$out/about-window-windows.png" "$out/main-window-windows.png"
