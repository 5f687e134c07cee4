#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test, then again
# under AddressSanitizer and UndefinedBehaviorSanitizer, then for Windows.
# Where the kernel runs no 32-bit programs, the 32-bit Windows build is made
# but its tests are not run (one line says so); CORVALEN_NO_32BIT=1 takes that
# path on any machine. The locale is set here, whatever the caller's.
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
cd "$corvalen_root"
use_fixed_locale
started=$SECONDS
bash scripts/setup-debian.sh window test windows

timed "Linux: configuring build/" cmake --preset ci
timed "Linux: building" cmake --build --preset ci
timed "Linux: tests" ctest --preset ci

timed "ASan and UBSan: configuring build-asan/" cmake --preset asan
timed "ASan and UBSan: building" cmake --build --preset asan
timed "ASan and UBSan: tests" ctest --preset asan

# The Windows build under Wine, compared with the Linux build above.
bash scripts/test-windows.sh
echo "All the tests run here passed, $((SECONDS - started)) s in all."
