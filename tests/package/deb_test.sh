#!/bin/sh
# The .deb packages as users get them: made by CPack from the build, looked
# into, checked by lintian, their dependencies resolved as on a machine with
# nothing installed, unpacked into fresh roots and their programs run from
# there. Needs lintian, desktop-file-utils, appstream, bash-completion, zsh
# and fish (scripts/setup-debian.sh test), and apt's package lists.
# Usage: deb_test.sh CPACK BUILD-DIR WORK-DIR
set -eu
cpack=$1 build=$2 work=$3
# Run with no environment at all (env -i), dpkg wants a PATH and fish a home.
export PATH=${PATH:-/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin}
export HOME=${HOME:-$work/home}
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/packages" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
version=$(zcat "$build/debian/changelog.Debian.gz" | sed -n '1s/.*(\(.*\)).*/\1/p')
arch=$(dpkg --print-architecture)
extract_deb=$work/packages/corvalen-extract_${version}_$arch.deb
window_deb=$work/packages/corvalen_${version}_$arch.deb
[ -f "$extract_deb" ] && [ -f "$window_deb" ] || { ls "$work/packages"; fail "not the two packages"; }
[ "$(ls "$work"/packages/*.deb | wc -l)" = 2 ] || fail "more packages than two"

# Every file of each, and nothing else.
files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $6 }' | sort; }
files "$extract_deb" > "$work/extract-files"
sort > "$work/extract-expected" <<'LIST'
./usr/bin/corvalen-extract
./usr/share/bash-completion/completions/corvalen-extract
./usr/share/doc/corvalen-extract/README.md
./usr/share/doc/corvalen-extract/changelog.Debian.gz
./usr/share/doc/corvalen-extract/copyright
./usr/share/fish/vendor_completions.d/corvalen-extract.fish
./usr/share/lintian/overrides/corvalen-extract
./usr/share/man/man1/corvalen-extract.1.gz
./usr/share/zsh/vendor-completions/_corvalen-extract
LIST
diff -u "$work/extract-expected" "$work/extract-files" || fail "the extractor package's files"
files "$window_deb" > "$work/window-files"
sort > "$work/window-expected" <<'LIST'
./usr/bin/corvalen
./usr/share/applications/corvalen.desktop
./usr/share/doc/corvalen/README.md
./usr/share/doc/corvalen/changelog.Debian.gz
./usr/share/doc/corvalen/copyright
./usr/share/icons/hicolor/128x128/apps/corvalen.png
./usr/share/icons/hicolor/256x256/apps/corvalen.png
./usr/share/icons/hicolor/32x32/apps/corvalen.png
./usr/share/icons/hicolor/48x48/apps/corvalen.png
./usr/share/icons/hicolor/64x64/apps/corvalen.png
./usr/share/icons/hicolor/scalable/apps/corvalen.svg
./usr/share/lintian/overrides/corvalen
./usr/share/man/man1/corvalen.1.gz
./usr/share/metainfo/org.example.corvalen.metainfo.xml
LIST
diff -u "$work/window-expected" "$work/window-files" || fail "the window package's files"

# The fields, and the dependencies dpkg-shlibdeps found.
for deb in "$extract_deb" "$window_deb"; do
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$deb: not the changelog's version"
  [ "$(dpkg-deb -f "$deb" Source)" = corvalen ] || fail "$deb: source package"
done
extract_depends=$(dpkg-deb -f "$extract_deb" Depends | sed 's/ ([^)]*)//g')
# zlib: gzip logs are read as their text.
[ "$extract_depends" = "libc6, libgcc-s1, libstdc++6, zlib1g" ] || fail "the extractor depends on: $extract_depends"
window_depends=$(dpkg-deb -f "$window_deb" Depends)
case "$window_depends" in *"libqt6widgets6 "*) ;; *) fail "the window lacks Qt's widgets: $window_depends" ;; esac
# Qt's public interface only: no dependency on one exact Qt build.
dpkg-deb -I "$window_deb" > "$work/window-info"
if grep -Ei 'qt6-base-abi|private' "$work/window-info"; then fail "the window depends on one Qt build"; fi
[ "$(dpkg-deb -f "$window_deb" Recommends)" = \
  "corvalen-extract (= $version), fonts-liberation2 | fonts-liberation | fonts-croscore" ] ||
  fail "the window's Recommends: $(dpkg-deb -f "$window_deb" Recommends)"

# lintian: nothing at all, down to the pedantic and experimental tags.
lintian --display-info --pedantic --display-experimental --fail-on error,warning,info,pedantic,experimental \
  "$extract_deb" "$window_deb" > "$work/lintian" 2>&1 || { cat "$work/lintian"; fail "lintian"; }
grep -E '^[EWIPX]:' "$work/lintian" && fail "lintian tags"
# The window's one override (the fortify tag) rests on the build's flags:
# every source of both programs compiled with -D_FORTIFY_SOURCE=2.
grep '"command"' "$build/compile_commands.json" | grep -E '/(engine/[a-z]+|cli|ui/common|ui/qt|app/qt)/[^/ ]*\.cpp' |
  grep -v '_test\.cpp' > "$work/compiles" || true
[ "$(wc -l < "$work/compiles")" -ge 20 ] || fail "the programs' sources are not in compile_commands.json"
! grep -v -- '-D_FORTIFY_SOURCE=2' "$work/compiles" || fail "sources built without -D_FORTIFY_SOURCE=2"

# The extractor's package alone, on a machine with nothing installed: what
# apt would bring with it (recommended packages too, as apt does by default)
# holds no Qt, X, GL or Wayland library. The window's shows the check sees them.
mkdir -p "$work/apt"
: > "$work/apt/status"
closure() {
  apt-get install --simulate -o Dir::State::status="$work/apt/status" -o APT::Install-Recommends=true "$1" \
    > "$work/apt/$2.log" 2>&1 || { cat "$work/apt/$2.log"; fail "apt-get cannot resolve $1 (no package lists? apt-get update)"; }
  sed -n 's/^Inst \([^ ]*\) .*/\1/p' "$work/apt/$2.log" | sort > "$work/apt/$2"
}
graphical='qt|libx11|libxcb|libxext|libxrender|libxkb|libgl|libegl|libgbm|mesa|libdrm|libvulkan|wayland|fontconfig|freetype'
closure "$extract_deb" extract
closure "$window_deb" window
grep -qx corvalen-extract "$work/apt/extract" || fail "apt would not install the extractor"
! grep -E "$graphical" "$work/apt/extract" || fail "the extractor's package brings the libraries above"
grep -E "$graphical" "$work/apt/window" > /dev/null || fail "the check finds no graphical library even for the window"
grep -Ex 'fonts-liberation2|fonts-liberation|fonts-croscore' "$work/apt/window" > /dev/null ||
  fail "apt would bring no font of the window's metrics with it"
echo "on a machine with nothing installed: corvalen-extract brings $(wc -l < "$work/apt/extract") packages" \
     "($(tr '\n' ' ' < "$work/apt/extract")), corvalen $(wc -l < "$work/apt/window")"

# A fresh root with nothing but the extractor's package in its dpkg database.
root=$work/extract-root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: > "$root/var/lib/dpkg/status"
# --force-depends: its libraries are the host's (resolved above).
dpkg --root="$root" --log=/dev/null --force-depends --force-not-root -i "$extract_deb" > "$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; fail "dpkg -i into a fresh root"; }
[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f '${Package} ${Status}\n')" = "corvalen-extract install ok installed" ] ||
  fail "the fresh root's packages: $(dpkg-query --admindir="$root/var/lib/dpkg" -W)"
find "$root" -path "$root/var" -prune -o ! -type d -print | sed "s|^$root|.|" | sort > "$work/extract-root-files"
diff -u "$work/extract-expected" "$work/extract-root-files" || fail "the fresh root's files"
file -L "$root/usr/bin/corvalen-extract" | grep -q ', stripped' || fail "corvalen-extract is not stripped"
ldd "$root/usr/bin/corvalen-extract" > "$work/ldd-extract" 2>&1 || { cat "$work/ldd-extract"; fail "ldd corvalen-extract"; }
! grep -Ei 'not found|qt|libx|libgl|wayland' "$work/ldd-extract" || fail "the extractor's libraries"

zcat "$root/usr/share/man/man1/corvalen-extract.1.gz" | grep -q '^\.TH "corvalen-extract" "1"' || fail "manual page"
for text in 'jdedebug_4711.*gz out' 'zstdcat log.*zst | corvalen-extract - out' 'line-end' 'SIGPIPE'; do
  zcat "$root/usr/share/man/man1/corvalen-extract.1.gz" | grep -q -- "$text" || fail "the manual lacks $text"
done
head -n 1 "$root/usr/share/doc/corvalen-extract/copyright" |
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' || fail "copyright format"
grep -q '^License: Expat$' "$root/usr/share/doc/corvalen-extract/copyright" || fail "copyright licence"
bash "$here/option_docs_test.sh" "$root"

# The extractor, end to end, from the fresh root.
extract=$root/usr/bin/corvalen-extract
"$extract" --version | grep -qx 'corvalen-extract [0-9.]*' || fail "corvalen-extract --version"
pad='                            '
printf '%sUPDATE TESTDTA.F1 SET A=1\r\n%sSELECT 1\r\n%sDELETE FROM TESTDTA.F2\n' "$pad" "$pad" "$pad" > "$work/log"
"$extract" "$work/log" "$work/out"
printf 'UPDATE TESTDTA.F1 SET A=1;\r\nDELETE FROM TESTDTA.F2;\r\n' > "$work/expected-out"
cmp "$work/out" "$work/expected-out" || fail "the statements file"
gzip -c "$work/log" | zcat | "$extract" --stats --line-end=lf - - > "$work/piped" 2> "$work/stats"
printf 'UPDATE TESTDTA.F1 SET A=1;\nDELETE FROM TESTDTA.F2;\n' | cmp - "$work/piped" || fail "the statements through pipes"
grep -q '^corvalen-extract: 2 statements written, 0 cut, ' "$work/stats" || fail "--stats: $(cat "$work/stats")"
# A gzip log by name, through the zlib the package depends on.
gzip -c "$work/log" > "$work/log.1.gz"
"$extract" "$work/log.1.gz" "$work/out-gz" || fail "the gzip log"
cmp "$work/out-gz" "$work/expected-out" || fail "the gzip log's statements"

# The window's package, unpacked: its metadata validated as software
# centres and desktops read it.
wroot=$work/window-root
dpkg-deb -x "$window_deb" "$wroot"
file -L "$wroot/usr/bin/corvalen" | grep -q ', stripped' || fail "corvalen is not stripped"
ldd "$wroot/usr/bin/corvalen" > "$work/ldd-window" 2>&1 || { cat "$work/ldd-window"; fail "ldd corvalen"; }
! grep -q 'not found' "$work/ldd-window" || { cat "$work/ldd-window"; fail "corvalen's libraries"; }
[ "$(env -i "$wroot/usr/bin/corvalen" --version)" = "corvalen ${version%-*}" ] || fail "corvalen --version"
desktop=$wroot/usr/share/applications/corvalen.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Icon=corvalen' "$desktop" || fail "desktop entry's icon"
grep -qx 'Exec=corvalen' "$desktop" || fail "desktop entry's program"
metainfo=$wroot/usr/share/metainfo/org.example.corvalen.metainfo.xml
appstreamcli validate --pedantic --no-net "$metainfo" > "$work/appstream" 2>&1 || { cat "$work/appstream"; fail "appstreamcli validate"; }
grep -q 'Validation was successful\.$' "$work/appstream" || { cat "$work/appstream"; fail "appstreamcli: not clean"; }
grep -q '<launchable type="desktop-id">corvalen.desktop</launchable>' "$metainfo" || fail "metainfo: the desktop entry"
grep -q "<release version=\"${version%-*}\" " "$metainfo" || fail "metainfo: no release ${version%-*}"
grep -q '<screenshot type="default">' "$metainfo" || fail "metainfo: no screenshot"
# The icons are the size their folders say (width and height from the PNG header).
for size in 32 48 64 128 256; do
  dims=$(od -An -tu1 -j16 -N8 "$wroot/usr/share/icons/hicolor/${size}x${size}/apps/corvalen.png" | tr -s ' ' | sed 's/^ //')
  be="0 0 $((size / 256)) $((size % 256))"
  [ "$dims" = "$be $be" ] || fail "icon ${size}x$size is $dims"
done
grep -q '<svg ' "$wroot/usr/share/icons/hicolor/scalable/apps/corvalen.svg" || fail "SVG icon"
zcat "$wroot/usr/share/man/man1/corvalen.1.gz" | grep -q '^\.TH "corvalen" "1"' || fail "manual page corvalen(1)"
echo "packages ok: $extract_deb $window_deb"
