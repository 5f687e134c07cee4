#!/usr/bin/env bash
# Release check: builds the last commit twice, each time from a fresh clone in
# a folder of another name, at another time (the clones' files get their own
# times), under another time zone and locale, without ccache, and compares
# what is shipped byte for byte: corvalen-extract and corvalen, the two .deb
# packages, Corvalen.exe and corvalen-extract.exe (64-bit), the Windows zip
# and the MSI package. SOURCE_DATE_EPOCH is the last commit's time. Needs the window and
# windows package groups (scripts/setup-debian.sh).
# Usage: scripts/check-reproducible.sh [WORK-DIR]   (kept for a look after)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$repo" rev-parse HEAD)
work=${1:-$(mktemp -d /tmp/corvalen-reproducible.XXXXXX)}
mkdir -p "$work"
export SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH=$(git -C "$repo" log -1 --format=%ct "$commit")
export CCACHE_DISABLE=1
unset CMAKE_CXX_COMPILER_LAUNCHER
[ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ] &&
  echo "Note: uncommitted changes are not built; the commit $commit is." >&2

# build FOLDER TZ LOCALE: one whole build, its outputs in FOLDER/out.
build() {
  local folder=$1 tz=$2 locale=$3 started
  started=$(date +%s)
  rm -rf "$folder"
  mkdir -p "$folder"
  git clone -q --no-hardlinks "$repo" "$folder/src"
  git -C "$folder/src" -c advice.detachedHead=false checkout -q "$commit"
  (
    cd "$folder/src"
    export TZ=$tz LC_ALL=$locale
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF > "$folder/log" 2>&1
    cmake --build build >> "$folder/log" 2>&1
    cpack --config build/CPackConfig.cmake -G DEB -B build/packages >> "$folder/log" 2>&1
    cmake -S . -B build-win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DCORVALEN_BUILD_UI=OFF >> "$folder/log" 2>&1
    cmake --build build-win64 >> "$folder/log" 2>&1
    cpack --config build-win64/CPackConfig.cmake -G ZIP -B build-win64/packages >> "$folder/log" 2>&1
  ) || { tail -n 30 "$folder/log"; echo "The build in $folder failed (log: $folder/log)." >&2; exit 1; }
  mkdir -p "$folder/out"
  cp "$folder"/src/build/bin/corvalen-extract "$folder"/src/build/bin/corvalen "$folder"/src/build/packages/*.deb \
     "$folder"/src/build-win64/bin/Corvalen.exe "$folder"/src/build-win64/bin/corvalen-extract.exe \
     "$folder"/src/build-win64/packages/*.zip "$folder"/src/build-win64/packages/*.msi "$folder/out/"
  echo "built in $folder: $(($(date +%s) - started)) s"
}

started=$(date +%s)
build "$work/first" UTC C.UTF-8
sleep 2  # another second on every clock, whatever the first build took
build "$work/second-build-elsewhere" Pacific/Auckland C
echo "two builds: $(($(date +%s) - started)) s"

status=0
count=0
for file in "$work"/first/out/*; do
  name=$(basename "$file")
  other=$work/second-build-elsewhere/out/$name
  count=$((count + 1))
  if [ ! -f "$other" ]; then
    echo "DIFFERENT: $name is missing from the second build"
    status=1
  elif cmp -s "$file" "$other"; then
    echo "same: $name ($(stat -c %s "$file") bytes)"
  else
    echo "DIFFERENT: $name ($(cmp -l "$file" "$other" 2>/dev/null | wc -l) bytes differ)"
    status=1
  fi
done
[ "$count" = 8 ] || { echo "expected 8 files, compared $count"; status=1; }
[ $status = 0 ] && echo "reproducible: the $count files are byte for byte the same"
exit $status
