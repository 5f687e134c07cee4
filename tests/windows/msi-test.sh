#!/usr/bin/env bash
# The MSI package in the Wine prefix of the tests, as an administrator meets
# it: installed quietly, it puts the programs, the documents, the Start-menu
# shortcut and the entry in Apps & features where they belong, and the
# installed extractor works. A second build of the same version is the same
# product (one entry; installed with REINSTALL it repairs from the new build);
# a later version replaces it; the earlier one is then refused; removed by
# its product code, it leaves nothing. The same files made into a package
# again, elsewhere, later and in another time zone, give the same bytes.
# Usage: msi-test.sh WINE PACKAGE BITS WXS MAKE...
# MAKE: the command that makes a package from a .wxs and its msi-stage/
# (cmake/MsiPackage.cmake with its settings, as the build runs it).
set -euo pipefail
[ $# -ge 5 ] || { echo "Usage: $0 WINE PACKAGE BITS WXS MAKE..." >&2; exit 2; }
wine=$1
package=$2
bits=$3
wxs=$4
shift 4
make=("$@")
: "${WINEPREFIX:?the prefix of the tests}"
export WINEDEBUG=-all
here=$(cd "$(dirname "$0")" && pwd)
codes=$here/../../cmake/MsiCodes.cmake
arch=$([ "$bits" = 64 ] && echo x64 || echo x86)

fail() { echo "FAIL: $*" >&2; exit 1; }
c=$WINEPREFIX/drive_c
# A 32-bit package in a 64-bit prefix goes to Program Files (x86).
folder="$c/Program Files/Corvalen"
if [ "$bits" = 32 ] && [ -d "$c/Program Files (x86)" ]; then folder="$c/Program Files (x86)/Corvalen"; fi
# The Start menu of all users, where Windows puts it; Wine's installer puts
# it in the user's own.
shortcuts=("$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Corvalen.lnk"
           "$c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Corvalen.lnk")
property() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' -v p="$2" '$1 == p {print $2}'; }
package_code() { msiinfo suminfo "$1" | sed -n 's/^Revision number (UUID): //p'; }
product=$(property "$package" ProductCode)
version=$(property "$package" ProductVersion)
later=$(awk -F. '{print $1 "." $2 "." $3 + 1}' <<<"$version")
[ -n "$product" ] || fail "no ProductCode in $package"
uninstall() { echo "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1"; }

windows_path() { local p=${1//\//\\}; echo "Z:$p"; }
package_w=$(windows_path "$(cd "$(dirname "$package")" && pwd)/$(basename "$package")")

# Every product named Corvalen that Apps & features lists.
installed() {
  "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
    awk '/^HKEY/ {key=$0} /DisplayName/ && /Corvalen/ {n=split(key, p, "\\"); print p[n]}'
}
listed_version() { "$wine" reg query "$(uninstall "$1")" 2>/dev/null | tr -d '\r' | awk '/DisplayVersion/ {print $3}'; }
# Left over from a run that failed half-way.
for old in $(installed); do "$wine" msiexec /x "$old" /qn >/dev/null 2>&1 || true; done

work=$(mktemp -d /tmp/corvalen-msi-XXXXXX)
trap 'rm -rf "$work"' EXIT
# A package made as the build makes it, from a copy of the build's .wxs and
# files, in a folder of its own; `edit` changes the copy first.
remake() {
  local name=$1 edit=$2 subject=$3
  shift 3
  rm -rf "$work/$name" && mkdir "$work/$name"
  cp -r "$(dirname "$wxs")/corvalen.wxs" "$(dirname "$wxs")/msi-stage" "$work/$name/"
  (cd "$work/$name" && eval "$edit" && "${make[@]}" "-DSUBJECT=$subject" "-DOUTPUT=$work/$name.msi" "$@" \
     -P "$here/../../cmake/MsiPackage.cmake") >"$work/$name.log" 2>&1 ||
    { cat "$work/$name.log" >&2; fail "could not make $name.msi"; }
}

# The product code is the version's and the architecture's.
[ "$product" = "{$("${make[0]}" -DVERSION="$version" -DARCH=$arch -P "$codes")}" ] ||
  fail "the product code $product is not the one of version $version ($arch)"

# The same files give the same package, wherever, whenever and in whatever
# time zone they are made.
sleep 1
TZ=Asia/Tokyo remake same ":" "Corvalen $version ($bits-bit)"
cmp "$package" "$work/same.msi" || fail "the same files made again give another package"

"$wine" msiexec /i "$package_w" /qn </dev/null || fail "msiexec /i exited with $?"
for f in Corvalen.exe corvalen-extract.exe README.txt LICENSE.txt; do
  [ -f "$folder/$f" ] || fail "not installed: $folder/$f"
done
[ "$(ls "$folder" | wc -l)" -eq 4 ] || fail "more than the four files in $folder: $(ls "$folder")"
shortcut=""
for s in "${shortcuts[@]}"; do [ -f "$s" ] && shortcut=$s; done
[ -n "$shortcut" ] || fail "no Start-menu shortcut at ${shortcuts[*]}"
grep -q "Corvalen.exe" "$shortcut" || fail "the shortcut does not name Corvalen.exe"
# The shortcut starts the window in the Documents folder of whoever starts
# it: the folder is a property, expanded when the shortcut is started. Wine's
# installer writes no working folder that a property gives, so the package's
# tables are what can be checked here.
[ "$(msiinfo export "$package" Shortcut | tr -d '\r' | awk -F'\t' '$1 == "CorvalenShortcut" {print $12}')" = USERDOCUMENTS ] ||
  fail "the shortcut's working folder is not USERDOCUMENTS: $(msiinfo export "$package" Shortcut)"
[ "$(property "$package" USERDOCUMENTS)" = '%USERPROFILE%\Documents' ] ||
  fail "USERDOCUMENTS is $(property "$package" USERDOCUMENTS)"
# Not in the programs' folder, at least, where a standard user may not write.
if { strings -el "$shortcut"; strings "$shortcut"; } | grep -Eqx 'C:\\Program Files( \(x86\))?\\Corvalen\\?'; then
  fail "the shortcut starts in the programs' folder"
fi
entry=$("$wine" reg query "$(uninstall "$product")" 2>/dev/null | tr -d '\r') ||
  fail "no entry in Apps & features ($(uninstall "$product"))"
grep -q "DisplayName.*Corvalen" <<<"$entry" || fail "the entry in Apps & features has no name: $entry"
grep -q "DisplayVersion.*$version" <<<"$entry" || fail "the entry in Apps & features has no version: $entry"
head -c 200 "$folder/README.txt" | grep -q $'\r$' || fail "README.txt has no CR LF line ends"
grep -q "msiexec /x $product" "$folder/README.txt" || fail "README.txt does not say: msiexec /x $product"

# The installed extractor does its job.
printf '%28sUPDATE TESTDTA.F1 SET A=1\r\n%28snothing\r\n' '' '' >"$work/log"
said=$("$wine" "$folder/corvalen-extract.exe" --version | tr -d '\r')
[ "$said" = "corvalen-extract $version" ] || fail "the installed extractor says: $said"
"$wine" "$folder/corvalen-extract.exe" "$(windows_path "$work/log")" "$(windows_path "$work/out.sql")" ||
  fail "the installed extractor failed"
[ "$(cat "$work/out.sql")" = $'UPDATE TESTDTA.F1 SET A=1;\r' ] || fail "the installed extractor wrote: $(cat -A "$work/out.sql")"

# A second build of the same version, which differs (its README.txt has one
# more line): the same product, another package. Installed, it is still one
# entry; installed with REINSTALL, it repairs the installation from itself.
remake rebuilt "printf 'Rebuilt.\r\n' >> msi-stage/README.txt" "Corvalen $version ($bits-bit)"
[ "$(property "$work/rebuilt.msi" ProductCode)" = "$product" ] || fail "a rebuild of $version is another product"
[ "$(package_code "$work/rebuilt.msi")" != "$(package_code "$package")" ] || fail "a different build has the same package code"
"$wine" msiexec /i "$(windows_path "$work/rebuilt.msi")" /qn </dev/null || true
[ "$(installed)" = "$product" ] || fail "a second build of $version is listed beside the first: $(installed)"
"$wine" msiexec /i "$(windows_path "$work/rebuilt.msi")" REINSTALL=ALL REINSTALLMODE=vomus /qn </dev/null ||
  fail "the repair from the second build exited with $?"
[ "$(installed)" = "$product" ] || fail "the repair left these entries: $(installed)"
tail -n 1 "$folder/README.txt" | grep -q '^Rebuilt' || fail "the repair did not install the second build's files"

# One version later, from the build's own files, with that version's product
# code: it replaces this one.
later_product="{$("${make[0]}" -DVERSION="$later" -DARCH=$arch -P "$codes")}"
remake later "sed -i 's/<Product Id=\"${product:1:-1}\"\\(.*\\)Version=\"$version\"/<Product Id=\"${later_product:1:-1}\"\\1Version=\"$later\"/' corvalen.wxs" \
  "Corvalen $later ($bits-bit)"
[ "$(property "$work/later.msi" ProductCode)" = "$later_product" ] || fail "the later package is not version $later's product"
"$wine" msiexec /i "$(windows_path "$work/later.msi")" /qn </dev/null || fail "msiexec /i of the later version exited with $?"
[ "$(installed)" = "$later_product" ] || fail "the later version did not replace the first: $(installed)"
[ "$(listed_version "$later_product")" = "$later" ] || fail "the later version is not the one listed"
[ -f "$folder/Corvalen.exe" ] || fail "the later version left no Corvalen.exe"

# The earlier version is refused now.
if "$wine" msiexec /i "$package_w" /qn </dev/null; then fail "a downgrade to $version was installed"; fi
[ "$(installed)" = "$later_product" ] || fail "the refused downgrade changed the entries: $(installed)"

# Removed by the product code README.txt gives, it leaves nothing.
"$wine" msiexec /x "$later_product" /qn </dev/null || fail "msiexec /x $later_product exited with $?"
[ -z "$(installed)" ] || fail "still listed in Apps & features: $(installed)"
[ ! -e "$folder" ] || fail "left behind: $folder ($(ls "$folder"))"
for s in "${shortcuts[@]}"; do [ ! -e "$s" ] || fail "left behind: $s"; done
for code in "$product" "$later_product"; do
  if "$wine" reg query "$(uninstall "$code")" >/dev/null 2>&1; then fail "left behind: $(uninstall "$code")"; fi
done
if "$wine" reg query 'HKLM\Software\Corvalen' >/dev/null 2>&1; then fail "left behind: HKLM\\Software\\Corvalen"; fi
echo "$(basename "$package") ($(stat -c %s "$package") bytes): made again the same, installed, rebuilt and repaired," \
     "upgraded to $later, downgrade refused, removed by $later_product"
