#!/usr/bin/env bash
# Installs the MSI package quietly in the Wine prefix of the tests, checks
# what it put where (the programs, the documents, the Start-menu shortcut,
# the entry in Apps & features), runs the installed extractor, then removes
# the package and checks that nothing of it is left.
# With the package's .wxs, a later version made from it must replace it.
# Usage: msi-test.sh WINE PACKAGE BITS [WXS]
set -euo pipefail
[ $# -ge 3 ] || { echo "Usage: $0 WINE PACKAGE BITS [WXS]" >&2; exit 2; }
wine=$1
package=$2
bits=$3
wxs=${4:-}
: "${WINEPREFIX:?the prefix of the tests}"
export WINEDEBUG=-all

fail() { echo "FAIL: $*" >&2; exit 1; }
c=$WINEPREFIX/drive_c
# A 32-bit package in a 64-bit prefix goes to Program Files (x86).
folder="$c/Program Files/Corvalen"
if [ "$bits" = 32 ] && [ -d "$c/Program Files (x86)" ]; then folder="$c/Program Files (x86)/Corvalen"; fi
# The Start menu of all users, where Windows puts it; Wine's installer puts
# it in the user's own.
shortcuts=("$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Corvalen.lnk"
           "$c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Corvalen.lnk")
property() { msiinfo export "$package" Property | tr -d '\r' | awk -F'\t' -v p="$1" '$1 == p {print $2}'; }
product=$(property ProductCode)
version=$(property ProductVersion)
later=$(awk -F. '{print $1 "." $2 "." $3 + 1}' <<<"$version")
[ -n "$product" ] || fail "no ProductCode in $package"
uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"

windows_path() { local p=${1//\//\\}; echo "Z:$p"; }
package_w=$(windows_path "$(cd "$(dirname "$package")" && pwd)/$(basename "$package")")

# Every product named Corvalen that Apps & features lists.
installed() {
  "$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
    awk '/^HKEY/ {key=$0} /DisplayName/ && /Corvalen/ {n=split(key, p, "\\"); print p[n]}'
}
# Left over from a run that failed half-way.
for old in $(installed); do "$wine" msiexec /x "$old" /qn >/dev/null 2>&1 || true; done

"$wine" msiexec /i "$package_w" /qn </dev/null || fail "msiexec /i exited with $?"
for f in corvalen.exe corvalen-extract.exe README.txt LICENSE.txt; do
  [ -f "$folder/$f" ] || fail "not installed: $folder/$f"
done
[ "$(ls "$folder" | wc -l)" -eq 4 ] || fail "more than the four files in $folder: $(ls "$folder")"
shortcut=""
for s in "${shortcuts[@]}"; do [ -f "$s" ] && shortcut=$s; done
[ -n "$shortcut" ] || fail "no Start-menu shortcut at ${shortcuts[*]}"
grep -q "corvalen.exe" "$shortcut" || fail "the shortcut does not name corvalen.exe"
entry=$("$wine" reg query "$uninstall_key" 2>/dev/null | tr -d '\r') || fail "no entry in Apps & features ($uninstall_key)"
grep -q "DisplayName.*Corvalen" <<<"$entry" || fail "the entry in Apps & features has no name: $entry"
grep -q "DisplayVersion.*$version" <<<"$entry" || fail "the entry in Apps & features has no version: $entry"
head -c 200 "$folder/README.txt" | grep -q $'\r$' || fail "README.txt has no CR LF line ends"

# The installed extractor does its job.
work=$(mktemp -d /tmp/corvalen-msi-XXXXXX)
trap 'rm -rf "$work"' EXIT
printf '%28sUPDATE TESTDTA.F1 SET A=1\r\n%28snothing\r\n' '' '' >"$work/log"
said=$("$wine" "$folder/corvalen-extract.exe" --version | tr -d '\r')
[ "$said" = "corvalen-extract $version" ] || fail "the installed extractor says: $said"
"$wine" "$folder/corvalen-extract.exe" "$(windows_path "$work/log")" "$(windows_path "$work/out.sql")" ||
  fail "the installed extractor failed"
[ "$(cat "$work/out.sql")" = $'UPDATE TESTDTA.F1 SET A=1;\r' ] || fail "the installed extractor wrote: $(cat -A "$work/out.sql")"

if [ -n "$wxs" ]; then
  # The same package one version later, from the build's own files.
  sed "s/<Product \\(.*\\)Version=\"$version\"/<Product \\1Version=\"$later\"/" "$wxs" >"$(dirname "$wxs")/corvalen-later.wxs"
  (cd "$(dirname "$wxs")" && wixl --arch "$([ "$bits" = 64 ] && echo x64 || echo x86)" -o "$work/later.msi" corvalen-later.wxs)
  rm -f "$(dirname "$wxs")/corvalen-later.wxs"
  "$wine" msiexec /i "$(windows_path "$work/later.msi")" /qn </dev/null || fail "msiexec /i of the later version exited with $?"
  [ "$(installed)" != "$product" ] && [ "$(installed | wc -l)" -eq 1 ] ||
    fail "the later version did not replace the first: $(installed)"
  "$wine" reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$(installed)" | grep -q "DisplayVersion.*$later" ||
    fail "the later version is not the one listed"
  [ -f "$folder/corvalen.exe" ] || fail "the later version left no corvalen.exe"
  package_w=$(windows_path "$work/later.msi")
  uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$(installed)"
fi
"$wine" msiexec /x "$package_w" /qn </dev/null || fail "msiexec /x exited with $?"
[ -z "$(installed)" ] || fail "still listed in Apps & features: $(installed)"
[ ! -e "$folder" ] || fail "left behind: $folder ($(ls "$folder"))"
for s in "${shortcuts[@]}"; do [ ! -e "$s" ] || fail "left behind: $s"; done
if "$wine" reg query "$uninstall_key" >/dev/null 2>&1; then fail "left behind: $uninstall_key"; fi
if "$wine" reg query 'HKLM\Software\Corvalen' >/dev/null 2>&1; then fail "left behind: HKLM\\Software\\Corvalen"; fi
echo "installed $(basename "$package") ($(stat -c %s "$package") bytes), ran the extractor, removed it"
