#!/usr/bin/env bash
# Prints "yes" if this machine runs 32-bit x86 programs, which 32-bit Wine
# needs, or "no: " and the reason. Some kernels are built without 32-bit
# support, so the question is put to the kernel itself with the smallest
# 32-bit program there is: it exits with status 42. The program is put in
# build/, not in a temporary folder, which may be mounted noexec; where it
# cannot be run at all, or gives anything else, the answer is "no", with
# what happened.
# CORVALEN_NO_32BIT=1 makes the answer "no", to try that path on any machine.
set -euo pipefail

if [ "${CORVALEN_NO_32BIT:-0}" = 1 ]; then
  echo "no: CORVALEN_NO_32BIT=1 says this machine does not run 32-bit programs"
  exit 0
fi

folder=$(cd "$(dirname "$0")/.." && pwd)/build
mkdir -p "$folder"
probe=$(mktemp "$folder/runs-32bit.XXXXXX")
trap 'rm -f "$probe"' EXIT
# ELF header, one loadable segment, then: mov ebx, 42; mov eax, 1 (exit); int 0x80.
printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x60\x00\x00\x00\x60\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\xbb\x2a\x00\x00\x00\xb8\x01\x00\x00\x00\xcd\x80' >"$probe"
chmod +x "$probe"

status=0
error=$("$probe" 2>&1) || status=$?
if [ $status -eq 42 ]; then
  echo yes
elif [[ $error == *"Exec format error"* ]]; then
  echo "no: this kernel cannot execute 32-bit programs (Exec format error)"
elif [[ $error == *"Permission denied"* ]]; then
  echo "no: no program can be run from $folder, where the 32-bit probe was put (Permission denied: mounted noexec?)"
else
  echo "no: the 32-bit probe in $folder gave status $status${error:+ (${error//$'\n'/ })}, not the 42 it exits with"
fi
