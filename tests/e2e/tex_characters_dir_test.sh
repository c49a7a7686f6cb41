#!/usr/bin/env bash
# The figure document of a master file in a directory whose name TeX would not read literally
# (% # & ~ $ ^ and a blank): latex, started in that directory as the conversion script starts
# it, must find every figure and stop at no error.
# Usage: tex_characters_dir_test.sh KOLVANE_EXECUTABLE SOURCE_DIR
set -uo pipefail
kolvane=$1
source_dir=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/kolvane texchars.XXXXXX")
trap 'rm -rf "$work"' EXIT
doc="$work/100% #1 & ~x \$y ^z"
mkdir -p "$doc"
cp "$source_dir/examples/paper/paper.tex" "$source_dir/examples/paper/fig1.eps" \
   "$source_dir/examples/paper/fig3.eps" "$doc/"
mkdir -p "$doc/plots" && cp "$source_dir/examples/paper/plots/fig2.eps" "$doc/plots/"

"$kolvane" --quiet --target unix "$doc/paper.tex" || { echo "FAIL: kolvane exited with $?"; exit 1; }
(cd "$doc" && latex -interaction=nonstopmode -halt-on-error gen/figures.tex </dev/null >"$work/latex.out" 2>&1)
status=$?
failures=0
[ "$status" = 0 ] || { echo "FAIL: latex exited with $status"; tail -20 "$work/latex.out"; failures=1; }
for figure in fig1.eps plots/fig2.eps fig3.eps; do
  grep -q "^File: $figure Graphic file" "$doc/figures.log" ||
    { echo "FAIL: latex did not read $figure"; failures=1; }
done
[ "$failures" = 0 ] && echo "TeX characters in the directory: 1 passed" && exit 0
exit 1
