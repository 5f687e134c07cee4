#!/usr/bin/env bash
# Installs the Debian packages of the groups named (all of them by default),
# only those that are missing, so that a machine that has them all is not
# touched:
#   window   build corvalen and corvalen-extract, start the window
#   test     the Linux tests (GoogleTest)
#   windows  the Windows builds and Wine for their tests; 32-bit Wine (i386
#            packages) only where this machine runs 32-bit programs
set -euo pipefail
cd "$(dirname "$0")/.."

groups=("$@")
[ $# -gt 0 ] || groups=(window test windows)
packages=()
for group in "${groups[@]}"; do
  case $group in
    window)
      packages+=(g++ cmake ninja-build pkg-config libcli11-dev scdoc qt6-base-dev qt6-base-dev-tools libgl-dev
                 xvfb xauth fonts-dejavu-core fonts-liberation) ;;
    # file, dpkg-dev and the rest: the package test (lintian, the desktop
    # entry and metainfo, the completions in each shell)
    test) packages+=(libgtest-dev dpkg-dev file lintian desktop-file-utils appstream bash-completion zsh fish) ;;
    windows)
      packages+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest wine64 fonts-wine)
      runs32=$(bash scripts/runs-32bit.sh)
      if [ "$runs32" = yes ]; then packages+=(wine32:i386); fi ;;
    *) echo "Unknown package group: $group (window, test or windows)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Run as root, or install these packages first: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# 32-bit Wine comes from Debian's i386 packages.
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
