#!/usr/bin/env bash
# Drives the bash completion as bash does on Tab, and holds its option lists to the program's
# own help. Usage: completion_test.sh KOLVANE COMPLETION_SCRIPT
set -uo pipefail
kolvane=$(realpath "$1")
# shellcheck source=kolvane.bash
source "$2"
failures=0
checks=1

[[ $(complete -p kolvane) == "complete -F _kolvane kolvane" ]] ||
  { echo "not registered: $(complete -p kolvane 2>&1)"; failures=$((failures + 1)); }

# What Tab offers after the words given, the last being the one under the cursor; sorted.
offered() {
  COMP_WORDS=(kolvane "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _kolvane
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() {
  local want=$1 got
  shift
  checks=$((checks + 1))
  got=$(offered "$@")
  if [[ $got != "$want" ]]; then
    echo "kolvane $* <Tab>: expected"
    sed 's/^/  /' <<<"$want"
    echo "got"
    sed 's/^/  /' <<<"$got"
    failures=$((failures + 1))
  fi
}

# The options a help text lists: the words that start its option lines.
listed() {
  grep -E '^  -' | sed -E 's/^  ([^ ]+).*/\1/' | tr ',' '\n' | sed -E 's/[ =].*//' | sort
}

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
mkdir chapters "my figs"
touch main.tex Other.TeX "with blank.tex" notes.txt main.pdf chapters/intro.tex

expect "$("$kolvane" build --help | listed)" build -
expect "$("$kolvane" --help | sed -n '/^kolvane \[OPTIONS\]/,$p' | listed)" -
expect $'--clean\n--clean-pdf' build --cl
expect $'unix\nwindows' --target ""
expect windows --quiet --target w
expect "" --output ""
expect "" build -j ""
expect $'Other.TeX\nbuild\nchapters\nmain.tex\nmy figs\nwith blank.tex' ""
expect $'Other.TeX\nchapters\nmain.tex\nmy figs\nwith blank.tex' build ""
expect $'main.tex\nmy figs' build --pdf m
expect chapters/intro.tex build chapters/
expect $'Other.TeX\nchapters\nmain.tex\nmy figs\nwith blank.tex' --quiet ""

echo "$((checks - failures)) passed, $failures failed"
((failures == 0))
