#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a fixed time.
#   bash fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]     (default 300, both)
# New inputs go to the build folder's working corpus; a crash is written to
# build-fuzz/artifacts/. Keep a crash by copying it to fuzz/regressions/NAME/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(position run)
build=${CORVALEN_FUZZ_BUILD:-$root/build-fuzz}

missing=()
for p in clang-14 libclang-rt-14-dev cmake ninja-build libgtest-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVALEN_BUILD_UI=OFF \
  -DCORVALEN_SANITIZE=ON -DCORVALEN_FUZZ=ON \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" --target "${targets[@]/%/_fuzzer}"

mkdir -p "$build/artifacts"
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  seeds=("$root/fuzz/corpus/$t")
  [ -d "$root/fuzz/regressions/$t" ] && seeds+=("$root/fuzz/regressions/$t")
  echo "== ${t}_fuzzer for ${seconds}s"
  "$build/bin/${t}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t-" -max_len=65536 -rss_limit_mb=4096 \
    "$build/corpus/$t" "${seeds[@]}"
done
