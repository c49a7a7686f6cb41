#!/usr/bin/env bash
# The window's Build against the command line on the example thesis, first builds on fresh
# copies: from the click on "Build" to the last thumbnail in the gallery (offscreen), and
# `kolvane build` alone as a whole process. Medians of N runs (default 5), in milliseconds.
# Usage: benchmarks/window_build.sh [N]   (after a build in build/)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/kolvane-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

window=() cli=()
for i in $(seq "$runs"); do
  ms=$(QT_QPA_PLATFORM=offscreen KOLVANE_SCREENSHOT="$work/shot.png" \
         build/tests/gui/kolvane_gui_build_screenshot 2>&1 |
       sed -n 's/.*Build to the last thumbnail: \([0-9]*\) ms.*/\1/p')
  window+=("$ms")
  rm -rf "$work/thesis" && cp -r examples/thesis "$work/thesis"
  find "$work/thesis" -name '*.pdf' -delete
  start=$(date +%s%N)
  build/src/cli/kolvane build --quiet "$work/thesis/main.tex"
  cli+=($(( ($(date +%s%N) - start) / 1000000 )))
done
w=$(printf '%s\n' "${window[@]}" | median)
c=$(printf '%s\n' "${cli[@]}" | median)
echo "window, Build to the last thumbnail: ${window[*]} ms; median $w"
echo "kolvane build alone:                 ${cli[*]} ms; median $c"
awk -v w="$w" -v c="$c" 'BEGIN {printf "ratio: %.2f\n", w / c}'
