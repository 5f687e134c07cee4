#!/usr/bin/env bash
# Cross-builds the engine, corvalen-extract, the window (Corvalen.exe) and
# their tests for Windows with mingw-w64, 64-bit and 32-bit, and runs the
# tests under Wine, each build in a Wine prefix of its own; the window's tests
# on a virtual X display (Xvfb) that this script starts and ends. Compares the
# results with the Linux build in build/ when it is there (scripts/test.sh
# builds it first).
# CORVALEN_WINDOWS_ARCHS picks the builds ("x86_64 i686" by default),
# CORVALEN_WINDOWS_BUILD_ROOT the folder of their build-win64/ and build-win32/
# (and of the release builds of the programs alone, build-win64-release/ and
# build-win32-release/, built with warnings as errors, not tested).
# Where the kernel runs no 32-bit programs (scripts/runs-32bit.sh), 32-bit
# Wine cannot run either: the 32-bit build is still made, its tests are not run.
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
cd "$corvalen_root"
use_fixed_locale
bash scripts/setup-debian.sh windows
runs32=$(bash scripts/runs-32bit.sh)

linux_extract=${CORVALEN_LINUX_EXTRACT:-$PWD/build/bin/corvalen-extract}
compare=""
if [ -x "$linux_extract" ]; then
  compare=$linux_extract
else
  echo "No Linux build at $linux_extract: the comparison with it is left out" >&2
fi
wineserver=/usr/lib/wine/wineserver64
export WINEDEBUG=-all
# No offer to install Wine's .NET and browser engines, which nothing here uses.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# The server of the prefix in use, if one runs (it was started for the tests).
stop_wine() { [ -n "${WINEPREFIX:-}" ] && "$wineserver" --kill >/dev/null 2>&1 || true; }

# The window's tests need an X display: a virtual one, ended after Wine's
# server, which holds windows on it.
start_xvfb "$corvalen_logs/windows-xvfb.log"
at_exit stop_wine

# Wine's own fonts, so that "MS Sans Serif" is its bitmap font and not a
# stand-in of other metrics; and one virtual desktop that holds every window,
# so that no window waits for a window manager that Xvfb does not have. Run
# by quiet_step, so each failure is passed on by hand. A prefix whose making was cut short (a failure, Ctrl+C) is made again from
# nothing: Wine does not mend one that is half made.
make_prefix() {
  if [ ! -e "$WINEPREFIX/.corvalen-made" ] && [ -e "$WINEPREFIX" ]; then
    "$wineserver" --kill || true
    rm -rf "$WINEPREFIX"
  fi
  mkdir -p "$WINEPREFIX" || return
  # One server stays up for every test program instead of one starting for
  # each; the prefix is made before the build runs the programs to list tests.
  "$wineserver" --persistent || return
  /usr/lib/wine/wine64 wineboot --init || return
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts" || return
  cp -u /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" || return
  if ! grep -q '^\[Software\\\\Wine\\\\Explorer\\\\Desktops\]' "$WINEPREFIX/user.reg" 2>/dev/null; then
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\n"Desktop"="Default"\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\n"Default"="1280x1024"\n' \
      >"$WINEPREFIX/drive_c/desktop.reg" || return
    /usr/lib/wine/wine64 regedit /S 'C:\desktop.reg' || true
    # Taken up by a server started afresh.
    "$wineserver" --kill || true
    "$wineserver" --wait || true
    "$wineserver" --persistent || return
  fi
  # The desktop comes up here, not in the first test program, whose output it
  # would otherwise keep open and make the build's test listing wait for.
  /usr/lib/wine/wine64 wineboot --init || return
  touch "$WINEPREFIX/.corvalen-made"
}

# Wine now and then fails to bring a new prefix up; a fault of the machine
# (a full disk) fails the second time too.
make_prefix_or_retry() {
  make_prefix && return
  echo "Making the prefix again from nothing"
  "$wineserver" --kill || true
  "$wineserver" --wait || true
  rm -rf "$WINEPREFIX"
  make_prefix
}

# A prefix at 120 or 144 pixels per inch for the window's scaling tests,
# beside the build's; its server is ended, so that its desktop comes up over
# the others' when its tests start it.
make_dpi_prefix() {
  local hex
  hex=$(printf '%08x' "$1")
  make_prefix_or_retry || return
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"LogPixels"=dword:%s\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts]\n"LogPixels"=dword:%s\n\n[HKEY_CURRENT_CONFIG\\Software\\Fonts]\n"LogPixels"=dword:%s\n' \
    "$hex" "$hex" "$hex" >"$WINEPREFIX/drive_c/dpi.reg"
  /usr/lib/wine/wine64 regedit /S 'C:\dpi.reg' || return
  "$wineserver" --kill || true
  "$wineserver" --wait || true
}

# A prefix of a Japanese locale (code page 932) for the window's texts:
# Wine takes the code page from the locale's name, installed or not.
make_cp932_prefix() {
  LC_ALL=ja_JP.UTF-8 make_prefix_or_retry || return
  "$wineserver" --kill || true
  "$wineserver" --wait || true
}

# Wine copies its 630 MB of libraries into every prefix. The prefixes made
# after the first share its copies (hard links; registries apart, which each
# prefix's server rewrites), so four prefixes take the room of one and a bit.
# The copy with the most links, else the oldest, is kept: the first prefix's,
# which the later ones then join instead of taking its names away.
share_with_first_prefix() {
  [ "$WINEPREFIX" = "$1" ] && return
  hardlink --quiet --respect-name --ignore-time --maximize --keep-oldest --exclude '\.reg$' "$1" "$WINEPREFIX"
}

# Free room the Windows builds, their release builds and the prefixes take,
# with a margin: below it they are left out and said to be, rather than
# failing half made on a full disk.
windows_room_mib=2048
free_mib=$(( $(df -Pk "${CORVALEN_WINDOWS_BUILD_ROOT:-$PWD}" | awk 'NR == 2 { print $4 }') / 1024 ))
if [ "$free_mib" -lt "$windows_room_mib" ]; then
  echo "The Windows builds and their tests under Wine were NOT run: $free_mib MiB free in ${CORVALEN_WINDOWS_BUILD_ROOT:-$PWD}, they need about $windows_room_mib MiB."
  exit 0
fi

for arch in ${CORVALEN_WINDOWS_ARCHS:-x86_64 i686}; do
  started=$(date +%s)
  case $arch in
    x86_64) bits=64 ;;
    i686) bits=32 ;;
    *) echo "Unknown Windows architecture: $arch" >&2; exit 2 ;;
  esac
  build=${CORVALEN_WINDOWS_BUILD_ROOT:-$PWD}/build-win$bits
  # Test discovery runs each test program right after linking it, unless it is
  # put off until the tests run, which they do not where 32-bit Wine cannot.
  run=yes discovery=POST_BUILD
  if [ $bits = 32 ] && [ "$runs32" != yes ]; then run=no discovery=PRE_TEST; fi
  if [ $run = yes ]; then
    export WINEPREFIX=$build/wineprefix
    first=$build/wineprefix-120dpi
    for dpi in 120 144; do
      (export WINEPREFIX=$build/wineprefix-${dpi}dpi
       quiet_step "Windows $arch: making the Wine prefix $WINEPREFIX" "$corvalen_logs/wineprefix-win$bits-${dpi}dpi.log" \
         make_dpi_prefix $dpi
       quiet_step "Windows $arch: sharing its libraries with $first" "$corvalen_logs/wineprefix-win$bits-${dpi}dpi.log" \
         share_with_first_prefix "$first")
    done
    (export WINEPREFIX=$build/wineprefix-cp932
     quiet_step "Windows $arch: making the Wine prefix $WINEPREFIX" "$corvalen_logs/wineprefix-win$bits-cp932.log" \
       make_cp932_prefix
     quiet_step "Windows $arch: sharing its libraries with $first" "$corvalen_logs/wineprefix-win$bits-cp932.log" \
       share_with_first_prefix "$first")
    quiet_step "Windows $arch: making the Wine prefix $WINEPREFIX" "$corvalen_logs/wineprefix-win$bits.log" make_prefix_or_retry
    quiet_step "Windows $arch: sharing its libraries with $first" "$corvalen_logs/wineprefix-win$bits.log" \
      share_with_first_prefix "$first"
  fi

  # The presets win64 and win32 (CMakePresets.json), in the folder asked for.
  timed "Windows $arch: configuring $build" cmake --preset "win$bits" -B "$build" \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=$discovery \
    -DCORVALEN_LINUX_EXTRACT="$compare"
  timed "Windows $arch: building" cmake --build "$build"
  # The programs as they are shipped (Release, -O3), where GCC 12 warns of
  # what -O2 does not look at: warnings are errors there too.
  timed "Windows $arch: configuring the release build $build-release" \
    cmake --preset "win$bits-release" -B "$build-release"
  timed "Windows $arch: building the release build" cmake --build "$build-release"
  if [ $run = no ]; then
    echo "Windows $arch: built in $(($(date +%s) - started)) s; its tests were NOT run: ${runs32#no: }, which 32-bit Wine needs."
    continue
  fi
  # A test that fails is run once more: under Wine a program started by a
  # test now and then never runs (status -1, no output) and an installer
  # call fails with a stray status, while a fault of ours fails both times.
  # A test preset takes no other folder: one under CORVALEN_WINDOWS_BUILD_ROOT
  # is tested with the preset's options spelt out.
  if [ "$build" = "$PWD/build-win$bits" ]; then
    timed "Windows $arch: tests under Wine" ctest --preset "win$bits"
  else
    timed "Windows $arch: tests under Wine" ctest --test-dir "$build" --output-on-failure -j2 --repeat until-pass:2
  fi

  stop_wine
  echo "Windows $arch build and tests under Wine: $(($(date +%s) - started)) s"
done
