# bash completion for corvalen-extract: its options, the words --progress and
# --line-end take, and file names for INPUT and OUTPUT.
_corvalen_extract() {
  local cur prev words cword split
  _init_completion -s || return

  case $prev in
    --progress)
      COMPREPLY=($(compgen -W 'auto lines none' -- "$cur"))
      return ;;
    --line-end)
      COMPREPLY=($(compgen -W 'crlf lf' -- "$cur"))
      return ;;
    --insert | --update | --delete | --position | --separator)
      return ;;  # free text
  esac
  $split && return

  # After "--" every word is a file name, even one that begins with "-".
  local i
  for ((i = 1; i < cword; i++)); do
    [[ ${words[i]} == -- ]] && { _filedir; return; }
  done
  if [[ $cur == -?* ]]; then
    COMPREPLY=($(compgen -W '--insert --update --delete --position --separator --line-end --progress
                             --quiet --stats --help --version' -- "$cur"))
    return
  fi
  _filedir
}
complete -F _corvalen_extract corvalen-extract
