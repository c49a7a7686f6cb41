#!/usr/bin/env bash
# `kolvane build --pdf` against latexmk with the real TeX tools: the same document, copied twice
# into directories whose paths hold a blank, typeset once by `kolvane build --pdf` and once by
# `latexmk -pdf` with the latexmkrc the README gives (kolvane's companion found through
# TEXINPUTS), must come out with the same text. Both sides build the figures before every
# pdflatex run and load the companion, so that only the loop around pdflatex differs.
# Usage: latexmk_test.sh KOLVANE_EXECUTABLE SOURCE_DIR CASE
#
# CASE firstrun   a first run without .aux (pdfloop: a \ref to a figure, a table of contents)
#      toc        then a section's title edited, which moves only the .toc and a chapter's .aux
#      bibtex     a BibTeX bibliography, then an entry of the database edited (bibindex)
#      makeindex  an index, then an index entry edited (bibindex)
#      eps        latexmk alone: a re-exported EPS makes latexmk typeset again, and nothing
#                 changed makes it run nothing
#      outdir     latexmk alone, -outdir (a directory with a blank) and then -auxdir with
#                 -outdir: a \ref in a label resolves from the .aux where latexmk keeps it
# KEEP_WORK=1 keeps the temporary directory for a look afterwards.
set -uo pipefail

kolvane=$1
source_dir=$2
case_name=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -x "$kolvane" ] || { echo "FAIL: no kolvane executable at $kolvane"; exit 1; }
command -v latexmk >/dev/null || { echo "FAIL: latexmk is not installed"; exit 1; }
kolvane=$(realpath "$kolvane")
documents="$source_dir/tests/e2e/docbuild"

work=$(mktemp -d "${TMPDIR:-/tmp}/kolvane latexmk.XXXXXX")
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
own="$work/own loop"
mk="$work/latexmk run"

# The README's latexmkrc, word for word: it calls `kolvane`, which PATH finds here.
mkdir -p "$work/bin"
ln -s "$kolvane" "$work/bin/kolvane"
awk '/^```perl/ { inside = 1; next } inside && /^```/ { exit } inside' "$source_dir/README.md" \
  >"$work/latexmkrc"
grep -q 'kolvane build' "$work/latexmkrc" || { echo "FAIL: no latexmkrc in README.md"; exit 1; }
export PATH="$work/bin:$PATH"
export TEXINPUTS="$source_dir/src/core/docbuild/tex:${TEXINPUTS:-}"

# Both copies of the document DOC of tests/e2e/docbuild, the latexmk one with the latexmkrc.
copies() {
  cp -r "$documents/$1" "$own"
  cp -r "$documents/$1" "$mk"
  rm -f "$own/expect" "$mk/expect"
  cp "$work/latexmkrc" "$mk/latexmkrc"
}

# In both copies, the first OLD in FILE becomes NEW.
edit() {
  local file=$1 old=$2 new=$3 side text
  for side in "$own" "$mk"; do
    text=$(<"$side/$file")
    [[ "$text" == *"$old"* ]] || { echo "FAIL: no '$old' in $file"; exit 1; }
    printf '%s\n' "${text/"$old"/"$new"}" >"$side/$file"
  done
}

own_runs=0
mk_runs=0
# `kolvane build --pdf main.tex` in the own copy; own_runs is its count of pdflatex runs.
run_own() {
  local out
  out=$(cd "$own" && "$kolvane" build --pdf main.tex 2>&1) ||
    { fail "kolvane build --pdf failed:"$'\n'"$out"; return; }
  [[ "$out" =~ \(([0-9]+)\ pdflatex\ runs?[,\)] ]] && own_runs=${BASH_REMATCH[1]} || own_runs=0
}

# `latexmk -pdf ARGS main.tex` in the latexmk copy; mk_runs is its count of pdflatex runs.
run_mk() {
  (cd "$mk" && latexmk -pdf "$@" main.tex >"$work/latexmk.out" 2>&1) ||
    { fail "latexmk $* failed:"$'\n'"$(tail -30 "$work/latexmk.out")"; return; }
  mk_runs=$(grep -c "^Run number [0-9]* of rule '\(pdf\)\?latex'" "$work/latexmk.out")
}

text_of() { pdftotext "$1" - 2>/dev/null | tr -s ' \n' ' '; }

# Both PDFs show the same text, with every one of WORDS; both loops ran pdflatex as often.
same() {
  local what=$1 word
  shift
  local own_text mk_text
  own_text=$(text_of "$own/main.pdf")
  mk_text=$(text_of "$mk/main.pdf")
  [ "$own_text" = "$mk_text" ] ||
    fail "$what: kolvane build --pdf and latexmk typeset other texts:"$'\n'"  own:     $own_text"$'\n'"  latexmk: $mk_text"
  for word in "$@"; do
    [[ "$own_text" == *"$word"* ]] || fail "$what: the document does not show $word: $own_text"
  done
  [ "$own_runs" = "$mk_runs" ] ||
    fail "$what: kolvane build --pdf ran pdflatex $own_runs times, latexmk $mk_runs times"
}

shows() {
  local file=$1 word text
  shift
  text=$(text_of "$file")
  for word in "$@"; do
    [[ "$text" == *"$word"* ]] || fail "$file does not show $word: $text"
  done
}

case $case_name in
  firstrun)
    copies pdfloop
    run_own && run_mk
    same "first run" fig.1.1 tocword refword
    ;;
  toc)
    copies pdfloop
    run_own && run_mk
    edit chap/gain.tex tocword tocnewword
    run_own && run_mk
    same "title edited" fig.1.1 tocnewword
    ;;
  bibtex)
    copies bibindex
    edit main.tex '{nosuch}' '{refs}'
    run_own && run_mk
    same "first run" '[1]' Bibtitleword
    edit refs.bib Bibtitleword Bibnewtitleword
    run_own && run_mk
    same "entry edited" '[1]' Bibnewtitleword
    ;;
  makeindex)
    copies bibindex
    edit main.tex '{nosuch}' '{refs}'
    run_own && run_mk
    same "first run" indexonlyword
    edit main.tex '\index{indexonlyword}' '\index{indexnewword}'
    run_own && run_mk
    same "index entry edited" indexnewword
    ;;
  eps)
    copies reference
    printf '%s\n' '/Helvetica findfont 10 scalefont setfont 20 20 moveto (drawnword) show' \
      '%%EOF' >>"$mk/plot.eps"
    run_mk
    shows "$mk/main.pdf" drawnword
    # A plot program writes the EPS anew: the drawing changed, its box did not.
    sed -i 's/(drawnword)/(drawnnewword)/' "$mk/plot.eps"
    run_mk
    [ "$mk_runs" -gt 0 ] || fail "latexmk ran no pdflatex after the EPS changed"
    shows "$mk/main.pdf" drawnnewword "refword 1"
    run_mk
    [ "$mk_runs" = 0 ] || fail "latexmk ran pdflatex $mk_runs times with nothing changed"
    ;;
  outdir)
    copies reference
    # latexmk quotes the directory it gives for %V.
    run_mk "-outdir=out dir"
    shows "$mk/out dir/main.pdf" "refword 1"
    [ ! -e "$mk/main.aux" ] || fail "latexmk -outdir left main.aux beside the document"
    rm -rf "$mk/out dir" "$mk/main.kolvane"
    run_mk -auxdir=aux -outdir=out
    shows "$mk/out/main.pdf" "refword 1"
    [ -f "$mk/aux/main.aux" ] || fail "latexmk -auxdir=aux wrote no aux/main.aux"
    ;;
  *)
    echo "FAIL: unknown case $case_name"
    exit 1
    ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s) in case $case_name"
  exit 1
fi
echo "ok: $case_name"
