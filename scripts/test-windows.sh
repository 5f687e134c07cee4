#!/usr/bin/env bash
# Cross-builds the engine, corvalen-extract and their tests for 64-bit Windows
# with mingw-w64 and runs the tests under Wine, headless, in a Wine prefix of
# their own. Compares the results with the Linux build in build/ when it is
# there (scripts/test.sh builds it first).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh

started=$(date +%s)
build=${CORVALEN_WINDOWS_BUILD:-$PWD/build-win64}
linux_extract=${CORVALEN_LINUX_EXTRACT:-$PWD/build/bin/corvalen-extract}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64

export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
# One server stays up for every test program instead of one starting for
# each; the prefix is made before the build runs the programs to list tests.
"$wineserver" --persistent
trap '"$wineserver" --kill >/dev/null 2>&1 || true' EXIT
"$wine" wineboot --init >/dev/null 2>&1

compare=""
if [ -x "$linux_extract" ]; then
  compare=$linux_extract
else
  echo "No Linux build at $linux_extract: the comparison with it is left out" >&2
fi
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALEN_WERROR=ON -DCORVALEN_BUILD_UI=OFF \
  -DCORVALEN_LINUX_EXTRACT="$compare"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j2

echo "Windows build and tests under Wine: $(($(date +%s) - started)) s"
