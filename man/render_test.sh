#!/usr/bin/env bash
# Each manual page renders with man -l, without a warning from groff, and has the sections a
# reader looks for. Usage: render_test.sh PAGE.1.gz...
set -uo pipefail
failures=0
for page in "$@"; do
  name=$(basename "$page" .1.gz)
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  problem=""
  [[ -n $warnings ]] && problem="warnings: $warnings"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES ENVIRONMENT EXAMPLES \
    "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || problem+=" no $section;"
  done
  if [[ -n $problem ]]; then
    echo "$name: $problem"
    failures=$((failures + 1))
  fi
done
echo "$(($# - failures)) passed, $failures failed"
((failures == 0))
