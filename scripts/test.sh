#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test, then again
# under AddressSanitizer and UndefinedBehaviorSanitizer, then for Windows.
# Where the kernel runs no 32-bit programs, the 32-bit Windows build is made
# but its tests are not run (one line says so); CORVALEN_NO_32BIT=1 takes that
# path on any machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh window test windows

cmake --preset ci
cmake --build --preset ci
ctest --preset ci

cmake --preset asan
cmake --build --preset asan
ctest --preset asan

# The Windows build under Wine, compared with the Linux build above.
bash scripts/test-windows.sh
