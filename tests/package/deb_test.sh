#!/bin/sh
# The .deb as users get it: made by CPack from the build, unpacked into a
# fresh root, looked into, and its programs run from there.
# Usage: deb_test.sh CPACK BUILD-DIR WORK-DIR
set -eu
cpack=$1 build=$2 work=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/packages" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
set -- "$work"/packages/corvalen_*_amd64.deb "$work"/packages/corvalen_*.deb
deb=$1
[ -f "$deb" ] || fail "no package in $work/packages"

# Every file, and nothing else.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort > "$work/files"
sort > "$work/expected" <<'LIST'
./usr/bin/corvalen
./usr/bin/corvalen-extract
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
./usr/share/man/man1/corvalen-extract.1.gz
./usr/share/man/man1/corvalen.1.gz
LIST
diff -u "$work/expected" "$work/files" || fail "the package's files"

# The dependencies dpkg-shlibdeps found: the window needs Qt's widgets.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6widgets6; do
  case "$depends" in *"$lib "*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
done
[ "$(dpkg-deb -f "$deb" Version)" = "$(zcat "$build/debian/changelog.Debian.gz" | sed -n '1s/.*(\(.*\)).*/\1/p')" ] ||
  fail "the changelog's version is not the package's"

root=$work/root
dpkg-deb -x "$deb" "$root"

for program in corvalen corvalen-extract; do
  file -L "$root/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
done
# The icons are the size their folders say (width and height from the PNG header).
for size in 32 48 64 128 256; do
  dims=$(od -An -tu1 -j16 -N8 "$root/usr/share/icons/hicolor/${size}x${size}/apps/corvalen.png" | tr -s ' ' | sed 's/^ //')
  be="0 0 $((size / 256)) $((size % 256))"
  [ "$dims" = "$be $be" ] || fail "icon ${size}x$size is $dims"
done
grep -q '<svg ' "$root/usr/share/icons/hicolor/scalable/apps/corvalen.svg" || fail "SVG icon"
grep -qx 'Icon=corvalen' "$root/usr/share/applications/corvalen.desktop" || fail "desktop entry's icon"
grep -qx 'Exec=corvalen' "$root/usr/share/applications/corvalen.desktop" || fail "desktop entry's program"
for page in corvalen corvalen-extract; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\\.TH \"$page\" \"1\"" || fail "manual page $page(1)"
done
zcat "$root/usr/share/man/man1/corvalen-extract.1.gz" | grep -q 'zcat log.*gz | corvalen-extract - out' || fail "the manual's examples"
head -n 1 "$root/usr/share/doc/corvalen/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "copyright format"
grep -q '^License: Expat$' "$root/usr/share/doc/corvalen/copyright" || fail "copyright licence"

# The window: every shared library it needs is found.
ldd "$root/usr/bin/corvalen" > "$work/ldd" 2>&1 || { cat "$work/ldd"; fail "ldd corvalen"; }
! grep -q 'not found' "$work/ldd" || { cat "$work/ldd"; fail "corvalen's libraries"; }
grep -q 'libQt6Widgets' "$work/ldd" || fail "corvalen without Qt's widgets?"

# The extractor, end to end, from the unpacked root.
extract=$root/usr/bin/corvalen-extract
"$extract" --version | grep -qx 'corvalen-extract [0-9.]*' || fail "corvalen-extract --version"
pad='                            '
printf '%sUPDATE TESTDTA.F1 SET A=1\r\n%sSELECT 1\r\n%sDELETE FROM TESTDTA.F2\n' "$pad" "$pad" "$pad" > "$work/log"
"$extract" "$work/log" "$work/out"
printf 'UPDATE TESTDTA.F1 SET A=1;\r\nDELETE FROM TESTDTA.F2;\r\n' > "$work/expected-out"
cmp "$work/out" "$work/expected-out" || fail "the statements file"
gzip -c "$work/log" | zcat | "$extract" --stats - - > "$work/piped" 2> "$work/stats"
cmp "$work/piped" "$work/expected-out" || fail "the statements through standard input and output"
grep -q '^corvalen-extract: 2 statements written, 0 cut, ' "$work/stats" || fail "--stats: $(cat "$work/stats")"
echo "package ok: $deb"
