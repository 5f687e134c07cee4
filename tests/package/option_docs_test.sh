#!/bin/bash
# The extractor's options as the shells and man find them under ROOT (an
# installed or unpacked package): bash's and fish's completions asked for
# candidates as the shell would ask, zsh's read by zsh; then every option its
# --help lists offered by each shell and listed by the manual page.
# Usage: option_docs_test.sh ROOT
set -u
root=$(cd "$1" && pwd) || exit 1
fail() { echo "FAIL: $*" >&2; exit 1; }
bash_file=$root/usr/share/bash-completion/completions/corvalen-extract
zsh_file=$root/usr/share/zsh/vendor-completions/_corvalen-extract
fish_file=$root/usr/share/fish/vendor_completions.d/corvalen-extract.fish
[ -f /usr/share/bash-completion/bash_completion ] || fail "bash-completion is not installed (scripts/setup-debian.sh test)"
command -v zsh > /dev/null || fail "zsh is not installed (scripts/setup-debian.sh test)"
command -v fish > /dev/null || fail "fish is not installed (scripts/setup-debian.sh test)"

files=$(mktemp -d)
trap 'rm -rf "$files"' EXIT
cd "$files" || exit 1
touch -- some.log some.sql other.txt --weird.log
mkdir somedir

# Bash: the completion function called with the line, words and cursor bash
# would hand it (bash breaks words at "=" too: "--progress=l" is three).
source /usr/share/bash-completion/bash_completion
source "$bash_file"
complete -p corvalen-extract | grep -q -- '-F _corvalen_extract' || fail "bash: not registered"
bash_offers() {
  local line=$1 word
  COMP_WORDS=()
  for word in $line; do
    while [[ $word == *=* ]]; do
      [ -n "${word%%=*}" ] && COMP_WORDS+=("${word%%=*}")
      COMP_WORDS+=("=")
      word=${word#*=}
    done
    [ -n "$word" ] && COMP_WORDS+=("$word")
  done
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _corvalen_extract corvalen-extract "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}
check_bash() {
  local seen
  seen=$(bash_offers "corvalen-extract $1")
  [ "$seen" = "$2" ] || fail "bash, after 'corvalen-extract $1': offered [$seen], not [$2]"
}
check_bash '--p' '--position --progress'
check_bash '--line' '--line-end'
check_bash '--' '--delete --encoding --force --format --help --insert --line-end --output --position --progress --quiet --separator --stats --update --version'
check_bash '-o so' 'some.log some.sql somedir'  # the statements file: a file's name
check_bash '--output=so' 'some.log some.sql somedir'
check_bash '-o all.sql some.log so' 'some.log some.sql somedir'
check_bash '--format ' 'jsonl statements'
check_bash '--format=jsonl --encoding=' 'utf-8 windows-1252'
check_bash '--progress ' 'auto lines none'
check_bash '--progress l' 'lines'
check_bash '--progress=l' 'lines'
check_bash '--progress=' 'auto lines none'
check_bash '--quiet --line-end ' 'crlf lf'
check_bash '--line-end=l' 'lf'
check_bash '--insert ' ''          # free text: nothing offered
check_bash '--separator=' ''
check_bash 'so' 'some.log some.sql somedir'
check_bash '--stats so' 'some.log some.sql somedir'
check_bash '--line-end lf some.log so' 'some.log some.sql somedir'
check_bash '-- --w' '--weird.log'  # after "--", names only
check_bash 'a -- b --w' '--weird.log'

# fish: asked as a user's Tab asks.
fish_offers() {
  fish --no-config -c "source '$fish_file'; complete -C '$1'" | cut -f1 | sort | tr '\n' ' ' | sed 's/ $//'
}
check_fish() {
  local seen
  seen=$(fish_offers "$1")
  [ "$seen" = "$2" ] || fail "fish, after '$1': offered [$seen], not [$2]"
}
check_fish 'corvalen-extract --pro' '--progress'
check_fish 'corvalen-extract --progress ' 'auto lines none'
check_fish 'corvalen-extract --line-end=' '--line-end=crlf --line-end=lf'
check_fish 'corvalen-extract --insert ' ''
check_fish 'corvalen-extract --encoding ' 'utf-8 windows-1252'
check_fish 'corvalen-extract so' 'some.log some.sql somedir/'
check_fish 'corvalen-extract -o so' 'some.log some.sql somedir/'
check_fish 'corvalen-extract --output so' 'some.log some.sql somedir/'

# zsh: read without error, and named for compinit.
zsh -n "$zsh_file" || fail "zsh cannot read $zsh_file"
head -n 1 "$zsh_file" | grep -qx '#compdef corvalen-extract' || fail "zsh: no #compdef line"
for word in --insert --update --delete --position --separator --line-end --progress --quiet --force --stats --help --version \
            --format --encoding --output ':output:_files' '*:with -o' '(crlf lf)' '(auto lines none)' '(statements jsonl)' '(windows-1252 utf-8)' _files; do
  grep -qF -- "$word" "$zsh_file" || fail "zsh: $word is not completed"
done

# Every option of the program's own --help, wherever it is listed.
extract=$root/usr/bin/corvalen-extract
help=$("$extract" --help) || fail "corvalen-extract --help"
# "  -q, --quiet   ..." and "      --stats   ...": the short name, if any, and the long one.
options=$(printf '%s\n' "$help" | sed -n -E 's/^  (-[A-Za-z], |    )(--[a-z-]+).*/\1\2/p' | sed 's/^ *//')
[ "$(printf '%s\n' "$options" | wc -l)" -ge 10 ] || fail "too few options read from --help: [$options]"
longs=$(printf '%s\n' "$options" | sed 's/.*\(--[a-z-]*\)$/\1/' | sort | tr '\n' ' ' | sed 's/ $//')
check_bash '--' "$longs"
fish_names=" $(fish_offers 'corvalen-extract -') "
manual=$(zcat "$root/usr/share/man/man1/corvalen-extract.1.gz") || fail "no manual page"
while IFS= read -r option; do
  short=${option%%, *}
  long=${option##*, }
  heading="\\fB$long\\fR"
  names=$long
  if [ "$short" != "$option" ]; then
    heading="\\fB$short\\fR, $heading"
    names="$short $long"
  fi
  for name in $names; do
    [[ $fish_names == *" $name "* ]] || fail "fish: $name is not completed (offered [$fish_names])"
    grep -qE -- "(^|[^a-z-])$name([^a-z-]|\$)" "$zsh_file" || fail "zsh: $name is not completed"
  done
  [[ $'\n'$manual == *$'\n'"$heading"* ]] || fail "the manual page lists no $option"
done <<< "$options"
echo "completions and manual page ok: $(printf '%s\n' "$options" | wc -l) options"
