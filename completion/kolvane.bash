# bash completion for kolvane: the subcommand, the options of each form, .tex files.

_kolvane() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local build="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    [[ ${COMP_WORDS[i]} == build ]] && build=yes
  done

  local options
  if [[ -n $build ]]; then
    case $prev in
      -j | --jobs | --timeout) return ;;  # a number of the user's choice
      --loop)
        mapfile -t COMPREPLY < <(compgen -W "own latexmk" -- "$cur")
        return
        ;;
      --aux-dir)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return
        ;;
    esac
    options="-h --help -j --jobs --timeout --force --shell-escape -q --quiet -v --verbose --explain --pdf --loop --pdflatex --aux-dir --watch --clean --clean-pdf"
  else
    case $prev in
      --target)
        mapfile -t COMPREPLY < <(compgen -W "windows unix" -- "$cur")
        return
        ;;
      --output) return ;;  # a name of the user's choice
    esac
    options="-h --help --version --target --output --quiet --run"
  fi
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi

  COMPREPLY=()
  ((COMP_CWORD == 1)) && mapfile -t COMPREPLY < <(compgen -W build -- "$cur")
  # Master files, and the directories on the way to them.
  compopt -o filenames 2>/dev/null
  local name
  while IFS= read -r name; do COMPREPLY+=("$name"); done < <(
    compgen -f -X '!*.[tT][eE][xX]' -- "$cur"
    compgen -d -- "$cur"
  )
}
complete -F _kolvane kolvane
