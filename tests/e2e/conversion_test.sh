#!/usr/bin/env bash
# The whole conversion with the real TeX tools, on a copy of the example in a directory whose
# path holds a blank, one figure moved into a subdirectory whose name holds a blank.
# Usage: conversion_test.sh KOLVANE_EXECUTABLE SOURCE_DIR
set -uo pipefail
kolvane=$1
source_dir=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d "${TMPDIR:-/tmp}/kolvane e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
doc="$work/the paper"
cp -r "$source_dir/examples/paper" "$doc"
rm -rf "$doc/gen" "$doc"/*.pdf "$doc"/plots/*.pdf "$doc"/*.aux "$doc"/*.log
mv "$doc/plots" "$doc/my plots"
sed -i 's|{plots/fig2}|{my plots/fig2}|' "$doc/paper.tex"

start="$work/start here"
mkdir -p "$start"
bash "$source_dir/scripts/setup-utils" "$start"

# Each figure: its PDF, the replacement texts its page must show, and its tags.
figures=("fig1" "my plots/fig2" "fig3")
texts=("time|in s|peak|x(t)" "R1 top|vin source|vout output" "kolv")
tags=("TAGX|TAGY|TAGP" "TAGV|TAGR|TAGS" "")

(cd "$start" && "$kolvane" --run --target unix "../the paper/paper.tex" </dev/null) \
  >"$work/run.log" 2>&1 || { cat "$work/run.log"; fail "kolvane --run exited with $?"; }

for i in "${!figures[@]}"; do
  pdf="$doc/${figures[$i]}.pdf"
  if [ ! -f "$pdf" ]; then fail "missing $pdf"; continue; fi
  pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
  [ "$pages" = 1 ] || fail "$pdf has $pages pages"
  read -r width height < <(pdfinfo "$pdf" | awk '/^Page size:/ {print int($3), int($5)}')
  # Cropped: far from an A4 page of 595 by 842 points.
  { [ "$width" -lt 400 ] && [ "$height" -lt 400 ]; } || fail "$pdf is not cropped: $width x $height"
  text=$(pdftotext "$pdf" - | tr -s ' \n' ' ')
  IFS='|' read -ra wanted <<<"${texts[$i]}"
  for want in "${wanted[@]}"; do
    [[ "$text" == *"$want"* ]] || fail "$pdf lacks \"$want\" in: $text"
  done
  IFS='|' read -ra unwanted <<<"${tags[$i]}"
  for tag in "${unwanted[@]}"; do
    [[ "$text" != *"$tag"* ]] || fail "$pdf still shows the tag $tag"
  done
done
[ ! -e "$doc/old.pdf" ] || fail "the commented-out figure was converted"

# The clean script left only the figure document and the scripts in the working directory.
left=$(cd "$doc/gen" && ls -A | sort | tr '\n' ' ')
[ "$left" = "clean cleanpdf figures.tex runme " ] || fail "working directory holds: $left"

(cd "$doc" && pdflatex -interaction=nonstopmode -halt-on-error paper.tex >"$work/pdflatex.log" 2>&1) ||
  { tail -20 "$work/pdflatex.log"; fail "pdflatex could not typeset the paper"; }
[ -f "$doc/paper.pdf" ] || fail "no paper.pdf"

# cleanpdf removes the figure PDFs and nothing else.
before=$(cd "$doc" && find . | sort)
sh "$doc/gen/cleanpdf"
after=$(cd "$doc" && find . | sort)
removed=$(comm -23 <(echo "$before") <(echo "$after") | tr '\n' ' ')
[ "$removed" = "./fig1.pdf ./fig3.pdf ./my plots/fig2.pdf " ] || fail "cleanpdf removed: $removed"
[ -z "$(comm -13 <(echo "$before") <(echo "$after"))" ] || fail "cleanpdf created files"

if [ "$failures" -eq 0 ]; then
  echo "conversion: 1 passed, 0 failed"
  exit 0
fi
echo "conversion: 0 passed, 1 failed ($failures checks)"
exit 1
