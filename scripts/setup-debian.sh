#!/usr/bin/env bash
# Installs the Debian packages of the groups named (all of them by default),
# only those that are missing, so that a machine that has them all is not
# touched:
#   window   build corvalen and corvalen-extract, start the window
#   test     the Linux tests (GoogleTest, the package test, and xdotool and
#            openbox for keys and clicks given to the windows)
#   windows  the Windows builds and Wine for their tests; 32-bit Wine (i386
#            packages) only where this machine runs 32-bit programs
# The package manager's output goes to build/logs/setup-debian.log; each
# group says on one line how many packages it installed and how long it took.
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
cd "$corvalen_root"

groups=("$@")
[ $# -gt 0 ] || groups=(window test windows)

# group_packages GROUP: the packages of a group, one a line.
group_packages() {
  case $1 in
    window)
      echo g++ cmake ninja-build pkg-config zlib1g-dev scdoc qt6-base-dev qt6-base-dev-tools \
           libgl-dev xvfb xauth fonts-dejavu-core fonts-liberation ;;
    # file, dpkg-dev and the rest: the package test (lintian, the desktop
    # entry and metainfo, the completions in each shell); python3: the
    # benchmark table's test; xdotool and openbox: keys and clicks given to
    # the windows through the X test extension, under a window manager; jq:
    # the JSON records read as their users read them
    test) echo libgtest-dev dpkg-dev file lintian desktop-file-utils appstream bash-completion zsh fish python3 \
               xdotool openbox jq ;;
    # xdotool: keys and clicks given to the window under Wine; faketime: wixl
    # stamps the MSI package with the clock, which a reproducible build must
    # not see
    windows)
      echo g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev googletest wine64 fonts-wine wixl msitools \
           xdotool faketime
      local runs32
      runs32=$(bash scripts/runs-32bit.sh)
      if [ "$runs32" = yes ]; then echo wine32:i386; fi ;;
  esac
}
for group in "${groups[@]}"; do
  case $group in
    window | test | windows) ;;
    *) die "Unknown package group: $group (window, test or windows)" 2 ;;
  esac
done

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

declare -A missing_of
all_missing=()
for group in "${groups[@]}"; do
  packages=$(group_packages "$group")
  missing=()
  for p in $packages; do installed "$p" || missing+=("$p"); done
  missing_of[$group]=${missing[*]}
  all_missing+=("${missing[@]}")
done
[ ${#all_missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  die "Run as root, or install these packages first: ${all_missing[*]}"
fi
export DEBIAN_FRONTEND=noninteractive
log=$corvalen_logs/setup-debian.log
mkdir -p "$corvalen_logs"
echo "Installing the missing Debian packages (the package manager's output: $log)"
# 32-bit Wine comes from Debian's i386 packages.
if [[ " ${all_missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  quiet_step "Adding the i386 architecture" "$log" dpkg --add-architecture i386
fi
quiet_step "Updating the package lists" "$log" apt-get update
installed_count() { dpkg-query -W -f='${db:Status-Abbrev}\n' | grep -c '^ii' || true; }
install_group() {
  local before after
  before=$(installed_count)
  apt-get install -y --no-install-recommends "$@" || return
  after=$(installed_count)
  step_summary="$((after - before)) packages installed with what they need, "
}
for group in "${groups[@]}"; do
  read -ra missing <<<"${missing_of[$group]}"
  [ ${#missing[@]} -gt 0 ] || continue
  quiet_step "Installing the $group group (${#missing[@]} packages asked for)" "$log" install_group "${missing[@]}"
done
