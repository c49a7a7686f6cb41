#!/usr/bin/env bash
# ink_compare.py on two tiny documents: the reference through latex, dvips and ps2pdf, the
# final one through pdflatex, each word at a fixed place of a picture, the final one changed
# in the ways the comparison must see (or must let pass).
# Usage: ink_compare_test.sh SCRIPT_DIR
set -uo pipefail
shopt -s extglob

script_dir=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d "${TMPDIR:-/tmp}/ink compare.XXXXXX")
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

# word | in the reference | in the final document | exact | whole; \turn turns by 90 degrees,
# \lefthalf clips all but the left half of its box. The verdicts are one per
# occurrence, comma-separated; "missing" and "wrong" are failures that say the word is missing
# from the final document or from the reference, "cut" one that finds only a part of it in its
# place (as ghostscript leaves of a label it clips). 3 pt up the page is along a turned word's
# baseline (slidturn), 3 pt to the side across it (shiftturn).
cases=(
  'sameword | \put(0,400){sameword} | \put(0,400){sameword} | ok | ok'
  'movedword | \put(0,370){movedword} | \put(5,370){movedword} | FAIL | ok'
  'loweredword | \put(0,340){loweredword} | \put(0,337){loweredword} | ok | ok'
  'clippedword | \put(0,310){clippedword} | \put(0,310){\lefthalf{clippedword}} | FAIL | FAIL'
  'scaledword | \put(0,280){scaledword} | \put(0,270){\scalebox{2}{scaledword}} | FAIL | ok'
  'redword | \put(0,240){\color{red}redword} | \put(0,240){redword} | FAIL | ok'
  'pair | \put(0,210){pair}\put(150,210){pair} | \put(0,210){pair}\put(155,210){pair} | ok,FAIL | ok,ok'
  'missingword | \put(0,180){missingword} |  | missing | missing'
  'cutword | \put(0,150){cutword} | \put(0,150){cutw} | cut | cut'
  'turnedword | \put(250,300){\turn{turnedword}} | \put(250,300){\turn{turnedword}} | ok | ok'
  'slidturn | \put(280,300){\turn{slidturn}} | \put(280,303){\turn{slidturn}} | FAIL | ok'
  'shiftturn | \put(310,300){\turn{shiftturn}} | \put(313,300){\turn{shiftturn}} | ok | ok'
  'absentword |  |  | wrong | wrong'
)

field() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; printf '%s' "${s%"${s##*[![:space:]]}"}"; }

words=()
reference_body=""
final_body=""
for row in "${cases[@]}"; do
  IFS='|' read -r word reference final _ <<<"$row"
  words+=("$(field "$word")")
  reference_body+="$(field "$reference")"$'\n'
  final_body+="$(field "$final")"$'\n'
done

write_document() {
  printf '%s\n' '\documentclass{article}' '\usepackage{graphicx,xcolor,trimclip}' \
    '\pagestyle{empty}' '\setlength{\unitlength}{1pt}' '\newcommand{\turn}{\rotatebox{90}}' \
    '\newcommand{\lefthalf}{\clipbox{0 0 {.5\width} 0}}' '\begin{document}' \
    '\begin{picture}(350,420)' "$2" '\end{picture}' '\end{document}' >"$work/$1.tex"
}
write_document reference "$reference_body"
write_document final "$final_body"
(
  cd "$work" &&
    latex -interaction=nonstopmode reference.tex >reference.out 2>&1 &&
    dvips -q reference.dvi -o reference.ps >>reference.out 2>&1 &&
    ps2pdf reference.ps reference.pdf >>reference.out 2>&1 &&
    pdflatex -interaction=nonstopmode final.tex >final.out 2>&1
) || {
  cat "$work"/*.out
  echo "FAIL: the documents could not be typeset"
  exit 1
}

# The verdicts printed for WORD, one per line: ok, FAIL, or the failures named above.
verdicts_of() {
  local output=$1 word=$2 line verdict list=""
  while IFS= read -r line; do
    case $line in
      "ok $word "* | "ok $word:"*) verdict="ok" ;;
      "FAIL $word "*"missing in "*) verdict="missing" ;;
      "FAIL $word "*": cut, "*) verdict="cut" ;;
      "FAIL $word:"*"the test is wrong") verdict="wrong" ;;
      "FAIL $word "* | "FAIL $word:"*) verdict="FAIL" ;;
      *) continue ;;
    esac
    list+="${list:+,}$verdict"
  done <<<"$output"
  printf '%s' "$list"
}

compare() {
  python3 "$script_dir/ink_compare.py" --level "$1" "$work/reference.pdf" "$work/final.pdf" "${@:2}"
}

for level in exact whole; do
  before=$failures
  output=$(compare "$level" "${words[@]}")
  status=$?
  [ "$status" = 1 ] || fail "$level: exit status $status with failing words, not 1"
  column=4
  [ "$level" = whole ] && column=5
  for row in "${cases[@]}"; do
    IFS='|' read -ra fields <<<"$row"
    word=$(field "${fields[0]}")
    want=$(field "${fields[column - 1]}")
    got=$(verdicts_of "$output" "$word")
    [ "$got" = "$want" ] || fail "$level $word: \"${got:-no line}\", not \"$want\""
  done
  [ "$failures" = "$before" ] || printf -- '--- %s\n%s\n---\n' "$level" "$output"
done

# What the lines say: the measures, the fault named, the place of an occurrence.
before=$failures
output=$(compare exact sameword scaledword turnedword pair)
small='[+-]0.[0-9] pt'
for pattern in "ok sameword page 1: ink +([0-9]) %, start $small, end $small, across $small" \
  'FAIL scaledword page 1: ink +([0-9]) % (not 90 to 115 %), start *, end * (over 2 pt), *' \
  'ok turnedword page 1, turned: *' \
  'FAIL pair page 1 (2 of 2): ink *, start +[45].? pt (over 2 pt), end +[45].? pt (over 2 pt), *'; do
  found=0
  while IFS= read -r line; do
    # shellcheck disable=SC2053
    [[ "$line" == $pattern ]] && found=1
  done <<<"$output"
  [ "$found" = 1 ] || fail "no line like: $pattern"
done
compare exact sameword turnedword >/dev/null || fail "exact exits non-zero when every word is ok"
python3 "$script_dir/ink_compare.py" --level whole "$work/none.pdf" "$work/final.pdf" sameword \
  >/dev/null 2>&1
status=$?
[ "$status" = 2 ] || fail "a reference that is not there: exit status $status, not 2"
[ "$failures" = "$before" ] || printf -- '---\n%s\n---\n' "$output"

if [ "$failures" -eq 0 ]; then
  echo "ink_compare: passed"
  exit 0
fi
echo "ink_compare: failed ($failures checks)"
exit 1
