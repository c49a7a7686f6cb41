#!/usr/bin/env bash
# Each example of a manual page (its ``` blocks) renders at 80 and at 100 columns with every line
# whole, as a reader copies it: not hyphenated, not filled, not broken.
# Usage: examples_test.sh SOURCE_DIR PAGE.1.gz...
set -uo pipefail
source_dir=$1
shift
failures=0
for page in "$@"; do
  name=$(basename "$page" .1.gz)
  mapfile -t lines < <(awk '/^```/ { inside = !inside; next } inside' "$source_dir/$name.1.scd")
  [[ ${#lines[@]} -gt 0 ]] || { echo "$name: no example"; failures=$((failures + 1)); }
  for width in 80 100; do
    text=$(MANWIDTH=$width man -l "$page" 2>/dev/null | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')
    for line in "${lines[@]}"; do
      [[ -z $line ]] && continue
      if ! grep -qxF -- "$line" <<<"$text"; then
        echo "$name at $width columns: the example line is not whole: $line"
        failures=$((failures + 1))
      fi
    done
  done
done
echo "$# pages, $failures faults"
((failures == 0))
