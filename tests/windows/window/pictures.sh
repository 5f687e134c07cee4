#!/usr/bin/env bash
# Renders the Windows program's two windows under Wine and saves them as
# docs/images/main-window-windows.png and about-window-windows.png.
# Needs a 64-bit build and its prefix as scripts/test-windows.sh leaves them
# (Wine's fonts, one Wine desktop), and ImageMagick and xdotool.
# Usage: pictures.sh [BUILD_DIR]   (build-win64 by default)
# CORVALEN_PICTURES_DPI=144 (or 120) renders them in the prefix of that many
# pixels per inch instead, as *-windows-144dpi.png.
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../../../scripts/lib.sh"
cd "$corvalen_root"
use_fixed_locale
build=$(cd "${1:-build-win64}" && pwd)
dpi=${CORVALEN_PICTURES_DPI:-96}
if [ "$dpi" = 96 ]; then
  export WINEPREFIX=$build/wineprefix
  suffix="" about_area=420x200+430+425 main_area=420x340+250+100
else
  export WINEPREFIX=$build/wineprefix-${dpi}dpi
  suffix=-${dpi}dpi about_area=700x360+290+332 main_area=720x600+250+100
  # The main window lies behind the About window there: the frame alone.
  [ "$dpi" = 120 ] && about_area=369x153+455+435
  [ "$dpi" = 144 ] && about_area=458x183+411+423
fi
export WINEDEBUG=-all
out=docs/images
work=$(mktemp -d /tmp/corvalen-pictures-XXXXXX)
at_exit 'rm -rf "$work"'

start_xvfb "$corvalen_logs/pictures-xvfb.log"
program_pid=""
finish() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  /usr/lib/wine/wineserver64 --kill >/dev/null 2>&1 || true
}
at_exit finish

/usr/lib/wine/wine64 "$build/bin/Corvalen.exe" </dev/null >/dev/null 2>&1 &
program_pid=$!
# Cuts a window out of the desktop's plain background once it is up: the
# About window centred on the 1280 x 1024 screen, the main window at 266, 115.
shoot() {
  local area=$1 name=$2
  for _ in $(seq 60); do
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "$area" +repage -trim +repage "$work/$name" 2>/dev/null || true
    # Up and drawn: wide, and more than a frame's few colours.
    [ "$(identify -format %w "$work/$name")" -gt 200 ] && [ "$(identify -format %k "$work/$name")" -gt 8 ] &&
      { cp "$work/$name" "$out/$name"; return; }
    sleep 0.5
  done
  die "$name: the window did not come up"
}
shoot "$about_area" "about-window-windows$suffix.png"
sleep 1
xdotool key alt+F4
sleep 1
shoot "$main_area" "main-window-windows$suffix.png"
identify "$out/about-window-windows$suffix.png" "$out/main-window-windows$suffix.png"
