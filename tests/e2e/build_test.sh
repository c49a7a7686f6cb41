#!/usr/bin/env bash
# `kolvane build` with the real TeX tools on one document of tests/e2e/docbuild, copied into a
# directory whose path holds a blank and built from a sibling directory through a relative path.
# Usage: build_test.sh KOLVANE_EXECUTABLE SOURCE_DIR CASE
#
# tests/e2e/docbuild/CASE/expect says what to expect, one statement a line ('#' starts a comment):
#   env NAME=VALUE              every run has NAME=VALUE in its environment: the user's own setting
#   outside                     an empty directory outside the document, which the document names
#                               as \outside in its outside.tex and @OUTSIDE@ stands for in env
#                               lines, must stay empty through every run
#   master NAME                 the master file is NAME.tex (main.tex if not given)
#   untypeset                   the document is not typeset at the end: its faults are the case
#   edit PATH | OLD | NEW       before the next run, the first OLD in the document's PATH becomes
#                               NEW, as an author's edit
#   typeset                     before the next run, pdflatex typesets the document (which writes
#                               its .aux, as an author's pdflatex run does)
#   companion                   the document is typeset at the end with kolvane's companion
#                               package brought in from the command line
#   committed                   as companion, but without the build directory main.kolvane/,
#                               as a clone of the document's repository that ignores it has it
#   create PATH                 before the first run, ghostscript makes PATH (.pdf, .png or .jpg),
#                               a small picture of the word foreignword: a file of another program
#   run [OPTIONS]               runs `kolvane build OPTIONS main.tex`; the lines up to the next
#                               run say what this run must do:
#   given PATH                    the file named on its command line is PATH, relative to the
#                                 document, in place of the master file
#   status N                      its exit status (0 if not given)
#   figure PDF | WORDS | TAGS     PDF was written: one page trimmed to the EPS's own size (the
#                                 page may be larger where labels stick out), showing every one
#                                 of WORDS and none of TAGS
#   message PATTERN               a line of its output matches PATTERN (a bash extglob pattern)
#   last PATTERN                  the last line on stderr matches PATTERN
#   starts TOOLS                  of latex, dvips and gs, it starts exactly TOOLS ("nothing": none
#                                 of them); every run of such a case goes through logging wrappers
#   pdf shows WORDS               the document's PDF as this run left it (a run with --pdf)
#                                 shows every one of WORDS
#   pdf hides WORDS               and none of these
# After every run, each file of the document other than its figure PDFs and the working
# directory main.kolvane/ keeps its bytes, and no file appears but those PDFs and main-kolvane.tex
# (the companion's data); no output line
# looks like a LaTeX error (FILE.tex:LINE: ...) unless a message line asks for it.
# Then pdflatex typesets the document, and
#   document shows WORDS        the typeset document shows every one of WORDS
#   document hides WORDS        and none of these
#   samesize LABEL BODY         a label word comes out as tall as a word of the body text
#   ink exact|whole WORDS       each of WORDS comes out as in a reference typesetting of a
#                               pristine copy (edits made) by latex, dvips and ps2pdf: exact in
#                               place and ink, or whole, not cut off (ink_compare.py says how)
#
# CASE committed-OTHER builds the document of CASE OTHER as that case says, then typesets it
# as `committed` says.
# CASE longpath-OTHER builds the document of CASE OTHER as that case says, from a directory whose
# path is over 2,100 bytes long.
# CASE `incremental` builds the `chapters` document again and again through logging wrappers
# of latex, dvips and gs: nothing to do runs no tool, an edited EPS rewrites only its PDF (with
# no latex run and Ghostscript on its page alone), and
# --clean-pdf and --clean remove what they should and nothing else.
# CASE `toolchange` builds the `chapters` document through logging wrappers, then with a gs first
# on PATH that fails on every call: the build is not "nothing changed", takes no page from the
# cache of the Ghostscript before and names each figure's failure; with the good gs back, it
# converts the pages again, and then has nothing to do.
# KEEP_WORK=1 keeps the temporary directory for a look afterwards.
set -uo pipefail
shopt -s extglob

kolvane=$1
source_dir=$2
case_name=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -x "$kolvane" ] || { echo "FAIL: no kolvane executable at $kolvane"; exit 1; }
kolvane=$(realpath "$kolvane")

document_case=$case_name
[[ "$case_name" == @(incremental|toolchange) ]] && document_case=chapters
# The committed cases: a document of another case, typeset at the end as a clone of its
# repository has it, without the build directory.
[[ "$case_name" == committed-* ]] && document_case=${case_name#committed-}
# The longpath cases: a document of another case, in a directory whose path is over 2,000 bytes,
# more than Ghostscript takes in one argument of its command line.
[[ "$case_name" == longpath-* ]] && document_case=${case_name#longpath-}
case_dir="$source_dir/tests/e2e/docbuild/$document_case"
[ -f "$case_dir/expect" ] || { echo "FAIL: no $case_dir/expect"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kolvane build.XXXXXX")
# Without a blank, so that TeX takes it whole as a file name.
outside=$(mktemp -d "${TMPDIR:-/tmp}/kolvane-outside.XXXXXX")
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work" "$outside"' EXIT
doc="$work/the doc"
start="$work/start here"
if [[ "$case_name" == longpath-* ]]; then
  long="$work"
  while [ ${#long} -lt 2100 ]; do long="$long/$(printf 'd%.0s' {1..200})"; done
  doc="$long/the doc"
  start="$long/start here"
fi
mkdir -p "$start"
cp -r "$case_dir" "$doc"
rm -f "$doc/expect"

trim() { local s=$1; s=${s##+([[:space:]])}; s=${s%%+([[:space:]])}; printf '%s' "$s"; }

# --- the expectations ---------------------------------------------------------------------
creates=()
case_env=()
outside_watched=""
master=main
untypeset=""
run_options=()  # per run: its options
run_status=()   # per run: the exit status
run_given=()    # per run: the file named in place of the master, when the expect file says
run_figures=()  # per run: figure lines "PDF|WORDS|TAGS", one a line
run_messages=() # per run: message patterns, one a line
run_last=()     # per run: the pattern for the last line on stderr
run_starts=()   # per run: the TeX tools it starts, when the expect file says
run_edits=()    # per run: edits "PATH|OLD|NEW" made before it, one a line
run_typeset=()  # per run: 1 when pdflatex typesets the document before it
run_pdf_shows=() # per run: the words the document's PDF shows after it
run_pdf_hides=() # per run: the words it does not show
companion=""    # 1: the document is typeset with kolvane's companion package
committed=""    # 1: and without its build directory, as a clone of its git repository has it
doc_shows=()
doc_hides=()
samesize=()
inks=() # "LEVEL WORDS"
runs=-1
while IFS= read -r line || [ -n "$line" ]; do
  line=$(trim "$line")
  [ -z "$line" ] || [[ "$line" == "#"* ]] && continue
  keyword=${line%%+([[:space:]])*}
  rest=$(trim "${line#"$keyword"}")
  if [ "$keyword" != run ] && [ "$runs" -lt 0 ] &&
    [[ "$keyword" == @(given|status|figure|message|last|pdf|starts) ]]; then
    echo "FAIL: $case_dir/expect: '$keyword' before the first run"
    exit 1
  fi
  case $keyword in
    create) creates+=("$rest") ;;
    env) case_env+=("${rest//@OUTSIDE@/$outside}") ;;
    outside) outside_watched=1 ;;
    master) master=$rest ;;
    untypeset) untypeset=1 ;;
    edit) run_edits[runs + 1]+="$rest"$'\n' ;;
    typeset) run_typeset[runs + 1]=1 ;;
    companion) companion=1 ;;
    committed) companion=1 committed=1 ;;
    run)
      runs=$((runs + 1))
      run_options[runs]=$rest
      run_status[runs]=0
      run_given[runs]=""
      run_figures[runs]=""
      run_messages[runs]=""
      run_last[runs]=""
      run_pdf_shows[runs]=""
      run_pdf_hides[runs]=""
      ;;
    given) run_given[runs]=$rest ;;
    status) run_status[runs]=$rest ;;
    figure) run_figures[runs]+="$rest"$'\n' ;;
    message) run_messages[runs]+="$rest"$'\n' ;;
    last) run_last[runs]=$rest ;;
    starts) run_starts[runs]=$rest ;;
    pdf)
      what=${rest%%+([[:space:]])*}
      words=$(trim "${rest#"$what"}")
      case $what in
        shows) run_pdf_shows[runs]+=" $words" ;;
        hides) run_pdf_hides[runs]+=" $words" ;;
        *) echo "FAIL: $case_dir/expect: unknown line: $line" && exit 1 ;;
      esac
      ;;
    document)
      what=${rest%%+([[:space:]])*}
      words=$(trim "${rest#"$what"}")
      case $what in
        shows) read -ra add <<<"$words" && doc_shows+=("${add[@]}") ;;
        hides) read -ra add <<<"$words" && doc_hides+=("${add[@]}") ;;
        *) echo "FAIL: $case_dir/expect: unknown line: $line" && exit 1 ;;
      esac
      ;;
    samesize) samesize+=("$rest") ;;
    ink)
      [[ "$rest" == @(exact|whole)+([[:space:]])* ]] ||
        { echo "FAIL: $case_dir/expect: not 'ink exact|whole WORDS': $line" && exit 1; }
      inks+=("$rest")
      ;;
    *) echo "FAIL: $case_dir/expect: unknown line: $line" && exit 1 ;;
  esac
done <"$case_dir/expect"
[ "$runs" -ge 0 ] || { echo "FAIL: $case_dir/expect has no run"; exit 1; }

# --- helpers ------------------------------------------------------------------------------
# A small picture of the word foreignword, in the format PATH's extension names.
make_foreign() {
  local path=$1 device
  case $path in
    *.pdf) device=pdfwrite ;;
    *.png) device=png16m ;;
    *.jpg) device=jpeg ;;
    *) echo "FAIL: cannot make $path" && exit 1 ;;
  esac
  printf '%s\n' '%!PS-Adobe-3.0 EPSF-3.0' '%%BoundingBox: 0 0 120 40' \
    '/Helvetica findfont 14 scalefont setfont 8 14 moveto (foreignword) show' >"$work/foreign.eps"
  mkdir -p "$(dirname "$doc/$path")"
  gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r72 -sDEVICE=$device -sOutputFile="$doc/$path" \
    "$work/foreign.eps" || { echo "FAIL: ghostscript could not make $path"; exit 1; }
}

# Every file of the document but the build directory, with its hash: "HASH  ./PATH" lines.
snapshot() {
  (cd "$doc" && find . -path "./$master.kolvane" -prune -o -type f -print0 | sort -z |
    xargs -0 -r sha256sum)
}

# The modification time of a file, with its fraction.
mtime() { find "$1" -maxdepth 0 -printf '%T@'; }

text_of() { pdftotext "$1" - 2>/dev/null | tr -s ' \n' ' '; }

# The EPS (or PS) a figure PDF stands for: figs/a.pdf and figs/a-kolvane2.pdf for figs/a.eps or
# figs/a.ps,
# figs/a-eps-converted-to.pdf for figs/a.eps.
source_of() {
  local pdf=$1
  # A second look of a graphic, figs/a-kolvane2.pdf, stands for figs/a.eps too.
  [[ "$pdf" =~ ^(.*)-kolvane[0-9]+\.pdf$ ]] && pdf="${BASH_REMATCH[1]}.pdf"
  if [[ "$pdf" == *-eps-converted-to.pdf ]]; then
    echo "${pdf%-eps-converted-to.pdf}.eps"
  elif [ -f "${pdf%.pdf}.eps" ]; then
    echo "${pdf%.pdf}.eps"
  else
    echo "${pdf%.pdf}.ps"
  fi
}

check_figure() {
  local relative=$1 words=$2 tags=$3 pdf="$doc/$1" eps info pages width height
  [ -f "$pdf" ] || { fail "$relative was not written"; return; }
  info=$(pdfinfo "$pdf" 2>&1) || { fail "$relative is no PDF: $info"; return; }
  pages=$(awk '/^Pages:/ {print $2}' <<<"$info")
  [ "$pages" = 1 ] || fail "$relative has $pages pages"
  # Cropped: the trim box is exactly the EPS's own bounding box, whatever size the document asks
  # for (which may be a whole sheet: the graphic's own box decides, not the paper's), and the
  # page holds it, grown only where labels stick out.
  read -r width height < <(pdfinfo -box "$pdf" | awk '/^TrimBox:/ {print $4 - $2, $5 - $3}')
  read -r media_width media_height < <(pdfinfo -box "$pdf" |
    awk '/^MediaBox:/ {print $4 - $2, $5 - $3}')
  awk -v w="$width" -v h="$height" -v mw="$media_width" -v mh="$media_height" \
    'BEGIN { exit !(mw >= w - 0.01 && mh >= h - 0.01) }' ||
    fail "$relative: its page $media_width x $media_height is smaller than its trim box"
  eps=$(source_of "$pdf")
  if [ -f "$eps" ]; then
    read -r _ llx lly urx ury < <(grep -m1 '^%%BoundingBox:' "$eps")
    awk -v w="$width" -v h="$height" -v ew=$((urx - llx)) -v eh=$((ury - lly)) \
      'BEGIN { d1 = w - ew; d2 = h - eh; exit !(d1 * d1 <= 2.25 && d2 * d2 <= 2.25) }' ||
      fail "$relative is trimmed to $width x $height, its EPS $((urx - llx)) x $((ury - lly))"
  else
    fail "no EPS for $relative"
  fi
  check_text "$relative" "$(text_of "$pdf")" "$words" "$tags"
}

# The text of a PDF shows every one of WORDS and none of TAGS.
check_text() {
  local what=$1 text=$2 word lacks="" shows=""
  for word in $3; do [[ "$text" == *"$word"* ]] || lacks+=" $word"; done
  for word in $4; do [[ "$text" != *"$word"* ]] || shows+=" $word"; done
  [ -z "$lacks" ] || fail "$what lacks$lacks"
  [ -z "$shows" ] || fail "$what shows$shows"
  [ -z "$lacks$shows" ] || echo "  its text: $text"
}

# Wrappers of latex, dvips and gs that log each start to $calls, first on PATH for a case that
# says which tools its runs start.
calls="$work/calls"
logging=""
if [ ${#run_starts[@]} -gt 0 ]; then
  mkdir -p "$work/logging tools"
  for tool in latex dvips gs; do
    real=$(command -v "$tool") || { echo "FAIL: no $tool on PATH"; exit 1; }
    printf '#!/bin/sh\necho %s >>"%s"\nexec "%s" "$@"\n' "$tool" "$calls" "$real" \
      >"$work/logging tools/$tool"
    chmod +x "$work/logging tools/$tool"
  done
  logging="$work/logging tools"
fi

# The tools a run started, as `starts` names them: "latex dvips gs" or a part, or "nothing".
started() {
  local tool names=""
  for tool in latex dvips gs; do grep -qx "$tool" "$calls" 2>/dev/null && names+=" $tool"; done
  names=$(trim "$names")
  printf '%s' "${names:-nothing}"
}

# Runs kolvane build with the given options; its output goes to $work/out and $work/err.
build() {
  local path=$PATH
  [ -z "$logging" ] || { path="$logging:$PATH" && : >"$calls"; }
  (cd "$start" && PATH=$path env "${case_env[@]}" timeout 240 "$kolvane" build "$@" \
    "../the doc/${given:-$master.tex}" </dev/null >"$work/out" 2>"$work/err")
}

show_output() {
  echo "--- kolvane build $* : stdout"
  cat "$work/out"
  echo "--- stderr"
  cat "$work/err"
  echo "---"
}

# --- a case from its expect file ----------------------------------------------------------
run_case() {
  local i before after status entry pdf words tags line pattern last found
  local failures_before hash path label body was
  local -A old new allowed
  for entry in "${creates[@]}"; do make_foreign "$entry"; done
  [ -z "$outside_watched" ] || printf '\\def\\outside{%s}\n' "$outside" >"$doc/outside.tex"

  for ((i = 0; i <= runs; i++)); do
    failures_before=$failures
    while IFS= read -r entry; do
      [ -n "$entry" ] || continue
      IFS='|' read -r path pattern line <<<"$entry"
      path=$(trim "$path") pattern=$(trim "$pattern") line=$(trim "$line")
      grep -qF -- "$pattern" "$doc/$path" || fail "edit: no '$pattern' in $path"
      was=$(mtime "$doc/$path")
      PATTERN=$pattern REPLACEMENT=$line perl -0pi -e \
        's/\Q$ENV{PATTERN}\E/$ENV{REPLACEMENT}/' "$doc/$path"
      # An edit within the same second must still look newer to make and to kolvane; only then
      # is its time moved ahead of the clock, which would make it look saved during the build.
      [ "$(mtime "$doc/$path")" != "$was" ] || touch -d "+2 seconds" "$doc/$path"
    done <<<"${run_edits[i]:-}"
    if [ -n "${run_typeset[i]:-}" ]; then
      (cd "$doc" && timeout 240 pdflatex -interaction=nonstopmode "$master.tex" >/dev/null 2>&1 </dev/null) ||
        fail "pdflatex could not typeset the document before run $((i + 1))"
    fi
    read -ra options <<<"${run_options[i]}"
    before=$(snapshot)
    given=${run_given[i]:-} build "${options[@]}"
    status=$?
    after=$(snapshot)
    [ "$status" = "${run_status[i]}" ] ||
      fail "run $((i + 1)) (${run_options[i]:-no options}) exited with $status, not ${run_status[i]}"

    allowed=()
    while IFS= read -r entry; do
      [ -n "$entry" ] || continue
      IFS='|' read -r pdf words tags <<<"$entry"
      pdf=$(trim "$pdf")
      allowed["./$pdf"]=1
      check_figure "$pdf" "$words" "$tags"
    done <<<"${run_figures[i]}"

    if [ -n "$outside_watched" ] && [ -n "$(ls -A "$outside")" ]; then
      fail "run $((i + 1)) wrote outside the document: $(ls -A "$outside")"
    fi
    # Nothing but the figure PDFs appears or changes, nothing goes away.
    old=() new=()
    while read -r hash path; do [ -n "$path" ] && old["$path"]=$hash; done <<<"$before"
    while read -r hash path; do [ -n "$path" ] && new["$path"]=$hash; done <<<"$after"
    local pdflatex_writes=""
    # The companion's data beside the master, for a copy without the build directory.
    allowed["./$master-kolvane.tex"]=1
    if [[ " ${run_options[i]} " == *" --pdf "* ]]; then
      for path in pdf log fls; do allowed["./$master.$path"]=1; done
      # latexmk's record of its runs, where it is --pdf's loop.
      [[ " ${run_options[i]} " != *" --loop latexmk "* ]] || allowed["./$master.fdb_latexmk"]=1
      # What pdflatex, bibtex and makeindex write for the next run, wherever the document has them.
      pdflatex_writes=@(aux|toc|lof|lot|out|bbl|blg|idx|ind|ilg|glo|gls|glg|ist)
    fi
    for path in "${!new[@]}"; do
      [ -n "${allowed[$path]:-}" ] && continue
      # shellcheck disable=SC2053
      [ -n "$pdflatex_writes" ] && [[ "${path##*.}" == $pdflatex_writes ]] && continue
      if [ -z "${old[$path]:-}" ]; then
        fail "run $((i + 1)) wrote ${path#./}"
      elif [ "${old[$path]}" != "${new[$path]}" ]; then
        fail "run $((i + 1)) changed ${path#./}"
      fi
    done
    for path in "${!old[@]}"; do
      [ -n "${new[$path]:-}" ] || fail "run $((i + 1)) removed ${path#./}"
    done

    while IFS= read -r pattern; do
      [ -n "$pattern" ] || continue
      found=0
      while IFS= read -r line; do
        # shellcheck disable=SC2053 # the expect file's patterns
        [[ "$line" == $pattern ]] && found=1 && break
      done < <(cat "$work/err" "$work/out")
      [ "$found" = 1 ] || fail "run $((i + 1)) printed no line like: $pattern"
    done <<<"${run_messages[i]}"
    while IFS= read -r line; do
      [[ "$line" =~ ^[^[:space:]]*\.tex:[0-9]+:\  ]] || continue
      found=0
      while IFS= read -r pattern; do
        # shellcheck disable=SC2053
        [ -n "$pattern" ] && [[ "$line" == $pattern ]] && found=1 && break
      done <<<"${run_messages[i]}"
      [ "$found" = 1 ] || fail "run $((i + 1)) printed an error: $line"
    done < <(cat "$work/err" "$work/out")
    if [ -n "${run_starts[i]:-}" ] && [ "$(started)" != "${run_starts[i]}" ]; then
      fail "run $((i + 1)) started $(started), not ${run_starts[i]}"
    fi
    if [ -n "${run_last[i]}" ]; then
      last=$(tail -n 1 "$work/err")
      # shellcheck disable=SC2053
      [[ "$last" == ${run_last[i]} ]] ||
        fail "run $((i + 1)): the last line on stderr is \"$last\", not \"${run_last[i]}\""
    fi
    if [ -n "${run_pdf_shows[i]}${run_pdf_hides[i]}" ]; then
      if [ -f "$doc/$master.pdf" ]; then
        check_text "the PDF of run $((i + 1))" "$(text_of "$doc/$master.pdf")" \
          "${run_pdf_shows[i]}" "${run_pdf_hides[i]}"
      else
        fail "run $((i + 1)) left no $master.pdf"
      fi
    fi
    [ "$failures" = "$failures_before" ] || show_output "${options[@]}"
  done

  [ -z "$untypeset" ] || return
  [[ "$case_name" == committed-* ]] && companion=1 committed=1
  # pdflatex, given the PDFs, shows every label; with the companion package from this source
  # tree, brought in from the command line as a user would.
  local first_line=$master.tex
  [ -n "$companion" ] && first_line='\RequirePackage{kolvane}\input{main}'
  [ -z "$committed" ] || rm -rf "${doc:?}/$master.kolvane"
  if ! (cd "$doc" && TEXINPUTS="$source_dir/src/core/docbuild/tex:${TEXINPUTS:-}" timeout 240 \
    pdflatex -interaction=nonstopmode -jobname="$master" "$first_line" \
    >"$work/pdflatex.log" 2>&1 </dev/null); then
    grep -A3 '^!' "$doc/$master.log" | head -20
    fail "pdflatex could not typeset the document"
  fi
  [ -f "$doc/$master.pdf" ] || { fail "pdflatex wrote no $master.pdf"; return; }
  check_text "the typeset document" "$(text_of "$doc/$master.pdf")" "${doc_shows[*]}" \
    "${doc_hides[*]}"
  for entry in "${samesize[@]}"; do
    read -r label body <<<"$entry"
    check_same_size "$label" "$body"
  done
  [ ${#inks[@]} -eq 0 ] || check_ink
}

# The height of a word's box in the typeset document (its first occurrence, a stop after it
# or not).
height_of() {
  pdftotext -bbox "$doc/main.pdf" - 2>/dev/null | grep -m1 -E ">$1[.,;:]?</word>" |
    sed -E 's/.*yMin="([0-9.]+)".*yMax="([0-9.]+)".*/\1 \2/' | awk '{print $2 - $1}'
}

check_same_size() {
  local label=$1 body=$2 lh bh
  lh=$(height_of "$label")
  bh=$(height_of "$body")
  { [ -n "$lh" ] && [ -n "$bh" ]; } || { fail "cannot measure $label and $body"; return; }
  awk -v l="$lh" -v b="$bh" 'BEGIN { r = l / b; exit !(r > 0.9 && r < 1.1) }' ||
    fail "the label $label is $lh pt tall, the text's $body $bh pt"
}

# The ink statements. The reference is the case's files as the final document has them (its
# edits made, nothing kolvane wrote), typeset without an error in a directory of their own by
# latex (twice when it asks to rerun for its references), dvips and ps2pdf.
check_ink() {
  local reference="$work/reference" entry level words output
  cp -r "$case_dir" "$reference" && rm -f "$reference/expect"
  while IFS= read -r -d '' path; do cp "$doc/$path" "$reference/$path"; done < \
    <(cd "$reference" && find . -type f -print0)
  if ! (
    cd "$reference" || exit 1
    # A document that loads the companion finds it as an installed package.
    export TEXINPUTS="$source_dir/src/core/docbuild/tex:${TEXINPUTS:-}"
    latex_once() { timeout 240 latex -interaction=nonstopmode main.tex >latex.out 2>&1 </dev/null; }
    latex_once || exit 1
    ! grep -q 'Rerun to get' main.log || latex_once || exit 1
    dvips -q main.dvi -o main.ps >dvips.out 2>&1 && ps2pdf main.ps main.pdf >ps2pdf.out 2>&1
  ); then
    grep -A3 '^!' "$reference/main.log" | head -20
    fail "the reference could not be typeset by latex, dvips and ps2pdf"
    return
  fi
  for entry in "${inks[@]}"; do
    read -r level words <<<"$entry"
    # shellcheck disable=SC2086 # the words
    output=$(python3 "$source_dir/tests/e2e/ink_compare.py" --level "$level" \
      "$reference/main.pdf" "$doc/main.pdf" $words 2>&1) ||
      { echo "$output"; fail "ink $level: a label word differs from the reference"; }
  done
}

# --- incremental: the chapters document built again and again ------------------------------
run_incremental() {
  local tools="$work/logging tools" calls="$work/calls" tool real pdf figures=() entry
  : >"$calls"
  local status edited="chap/detail-plot" touched step
  local -A hashes times
  mkdir -p "$tools"
  for tool in latex dvips gs; do
    real=$(command -v "$tool") || { fail "no $tool on PATH"; return; }
    printf '#!/bin/sh\necho %s >>"%s"\nexec "%s" "$@"\n' "$tool" "$calls" "$real" >"$tools/$tool"
    chmod +x "$tools/$tool"
  done
  while IFS= read -r entry; do
    [ -n "$entry" ] && figures+=("$(trim "${entry%%|*}")")
  done <<<"${run_figures[0]}"
  local total=${#figures[@]}
  calls_of() { grep -cx "$1" "$calls" 2>/dev/null; }
  remember() {
    hashes=() times=()
    for pdf in "${figures[@]}"; do
      hashes[$pdf]=$(sha256sum <"$doc/$pdf")
      times[$pdf]=$(mtime "$doc/$pdf")
    done
  }
  kept_as_is() { # the PDFs but $1 have the bytes and times remembered
    for pdf in "${figures[@]}"; do
      [ "$pdf" = "$1" ] && continue
      { [ "$(sha256sum <"$doc/$pdf")" = "${hashes[$pdf]}" ] &&
        [ "$(mtime "$doc/$pdf")" = "${times[$pdf]}" ]; } || fail "$2: $pdf was rewritten"
    done
  }
  with_tools() { PATH="$tools:$PATH" build; }
  edit() { echo "% edited" >>"$doc/$1" && touch "$doc/$1"; }

  # The first run: latex once, dvips once, and ghostscript.
  with_tools
  status=$?
  [ "$status" = 0 ] || { show_output; fail "the first run exited with $status"; return; }
  [ "$(calls_of latex)" = 1 ] || fail "the first run ran latex $(calls_of latex) times"
  [ "$(calls_of dvips)" = 1 ] || fail "the first run ran dvips $(calls_of dvips) times"
  [ "$(calls_of gs)" -ge 1 ] || fail "the first run ran no gs"
  [ -d "$doc/main.kolvane" ] || fail "no build directory main.kolvane"
  for pdf in "${figures[@]}"; do [ -f "$doc/$pdf" ] || fail "the first run wrote no $pdf"; done
  [ "$failures" = 0 ] || return

  # Nothing changed: no tool runs, no PDF is touched.
  step=$failures
  remember
  : >"$calls"
  with_tools
  status=$?
  [ "$status" = 0 ] || fail "the run with nothing to do exited with $status"
  [ ! -s "$calls" ] || fail "the run with nothing to do ran: $(tr '\n' ' ' <"$calls")"
  kept_as_is "" "the run with nothing to do"
  [ "$(tail -n 1 "$work/err")" = "kolvane: $total figures up to date" ] ||
    fail "the run with nothing to do ended with: $(tail -n 1 "$work/err")"
  [ "$failures" = "$step" ] || show_output

  # One EPS edited, in the file the included chapter inputs: only its PDF is rewritten.
  step=$failures
  touched="$edited.pdf"
  edit "$edited.eps"
  : >"$calls"
  with_tools
  status=$?
  [ "$status" = 0 ] || fail "the run after the edit exited with $status"
  # Its box unchanged, the last latex run still holds; Ghostscript measures and writes its page.
  [ "$(calls_of latex)" = 0 ] || fail "the run after the edit ran latex"
  [ "$(calls_of dvips)" = 1 ] || fail "the run after the edit ran dvips $(calls_of dvips) times"
  [ "$(calls_of gs)" = 2 ] || fail "the run after the edit ran gs $(calls_of gs) times, not 2"
  # (an added comment draws nothing new: its PDF holds the bytes it held)
  [ "$(tail -n 1 "$work/err")" = "kolvane: $total figures unchanged (dvips, gs ran)" ] ||
    fail "the run after the edit ended with: $(tail -n 1 "$work/err")"
  [ "$(mtime "$doc/$touched")" != "${times[$touched]}" ] || fail "$touched was not rewritten"
  kept_as_is "$touched" "the run after editing $edited.eps"
  while IFS= read -r entry; do
    [ -n "$entry" ] || continue
    IFS='|' read -r pdf words tags <<<"$entry"
    [ "$(trim "$pdf")" = "$touched" ] && check_figure "$touched" "$words" "$tags"
  done <<<"${run_figures[0]}"
  [ "$failures" = "$step" ] || show_output

  # --clean-pdf removes the figure PDFs and the companion's data beside the master, and not a
  # PDF of another program's.
  step=$failures
  make_foreign chap/other.pdf
  local before after removed added expected
  before=$(cd "$doc" && find . -path ./main.kolvane -prune -o -print | sort)
  build --clean-pdf
  status=$?
  [ "$status" = 0 ] || fail "--clean-pdf exited with $status"
  after=$(cd "$doc" && find . -path ./main.kolvane -prune -o -print | sort)
  removed=$(comm -23 <(echo "$before") <(echo "$after") | tr '\n' ' ')
  added=$(comm -13 <(echo "$before") <(echo "$after") | tr '\n' ' ')
  expected=$(printf './%s\n' "${figures[@]}" main-kolvane.tex | sort | tr '\n' ' ')
  [ "$removed" = "$expected" ] || fail "--clean-pdf removed \"$removed\", not \"$expected\""
  [ -z "$added" ] || fail "--clean-pdf wrote $added"
  [ "$failures" = "$step" ] || show_output --clean-pdf

  # Built again, then --clean removes the build directory and nothing else.
  build
  status=$?
  [ "$status" = 0 ] || { show_output; fail "the run after --clean-pdf exited with $status"; }
  step=$failures
  before=$(cd "$doc" && find . -path ./main.kolvane -prune -o -print | sort)
  build --clean
  status=$?
  [ "$status" = 0 ] || fail "--clean exited with $status"
  [ ! -e "$doc/main.kolvane" ] || fail "--clean left main.kolvane"
  after=$(cd "$doc" && find . -path ./main.kolvane -prune -o -print | sort)
  [ "$before" = "$after" ] ||
    fail "--clean touched more: $(diff <(echo "$before") <(echo "$after") | tr '\n' ' ')"
  [ "$failures" = "$step" ] || show_output --clean

  # Its own PDFs stay kolvane's without the build directory: an edit rewrites one freely.
  step=$failures
  remember
  touched="chap/pics/one.pdf"
  edit chap/pics/one.eps
  build
  status=$?
  [ "$status" = 0 ] || fail "the run after --clean exited with $status"
  [ "$(mtime "$doc/$touched")" != "${times[$touched]}" ] ||
    fail "after --clean, $touched was not rewritten"
  ! grep -q "kolvane: kept" "$work/err" || fail "after --clean, kolvane kept its own PDFs"
  [ "$failures" = "$step" ] || show_output
}

# --- toolchange: another Ghostscript, then the one before -----------------------------------
run_toolchange() {
  local tools="$work/logging tools" broken="$work/broken gs" calls="$work/calls" tool real
  local status entry figures=() pdf pattern found line
  local -A hashes
  mkdir -p "$tools" "$broken"
  for tool in latex dvips gs; do
    real=$(command -v "$tool") || { fail "no $tool on PATH"; return; }
    printf '#!/bin/sh\necho %s >>"%s"\nexec "%s" "$@"\n' "$tool" "$calls" "$real" >"$tools/$tool"
    chmod +x "$tools/$tool"
  done
  printf '#!/bin/sh\necho broken-gs >>"%s"\necho "gs: broken" >&2\nexit 1\n' "$calls" >"$broken/gs"
  chmod +x "$broken/gs"
  while IFS= read -r entry; do
    [ -n "$entry" ] && figures+=("$(trim "${entry%%|*}")")
  done <<<"${run_figures[0]}"
  local total=${#figures[@]}
  calls_of() { grep -cx "$1" "$calls" 2>/dev/null; }

  : >"$calls"
  PATH="$tools:$PATH" build
  status=$?
  [ "$status" = 0 ] || { show_output; fail "the first run exited with $status"; return; }
  for pdf in "${figures[@]}"; do hashes[$pdf]=$(sha256sum <"$doc/$pdf"); done

  # A Ghostscript that fails on every call, first on PATH.
  : >"$calls"
  PATH="$broken:$tools:$PATH" build
  status=$?
  [ "$status" = 1 ] || fail "the run with the broken gs exited with $status, not 1"
  [ "$(calls_of broken-gs)" -ge 1 ] || fail "the run with the broken gs did not run it"
  [ "$(calls_of gs)" = 0 ] || fail "the run with the broken gs ran the good one"
  [ "$(calls_of latex)" = 0 ] || fail "the run with the broken gs ran latex: only gs changed"
  for pdf in "${figures[@]}"; do
    pattern="kolvane: ${pdf%.pdf}.eps: not made: Ghostscript failed on its PostScript; see *"
    found=0
    while IFS= read -r line; do
      # shellcheck disable=SC2053 # the pattern
      [[ "$line" == $pattern ]] && found=1 && break
    done < <(cat "$work/err" "$work/out")
    [ "$found" = 1 ] || fail "the run with the broken gs did not name ${pdf%.pdf}.eps's failure"
  done
  [ "$(tail -n 1 "$work/err")" = "kolvane: $total figures failed (dvips, gs ran)" ] ||
    fail "the run with the broken gs ended with: $(tail -n 1 "$work/err")"
  [ "$failures" = 0 ] || show_output

  # The good one back: the pages are converted again, to the same PDFs.
  : >"$calls"
  PATH="$tools:$PATH" build
  status=$?
  [ "$status" = 0 ] || fail "the run with the good gs back exited with $status"
  [ "$(calls_of gs)" -ge 1 ] || fail "the run with the good gs back ran no gs"
  [ "$(tail -n 1 "$work/err")" = "kolvane: $total figures unchanged (latex, dvips, gs ran)" ] ||
    fail "the run with the good gs back ended with: $(tail -n 1 "$work/err")"
  for pdf in "${figures[@]}"; do
    [ "$(sha256sum <"$doc/$pdf")" = "${hashes[$pdf]}" ] || fail "$pdf differs from the first run's"
  done
  : >"$calls"
  PATH="$tools:$PATH" build
  [ ! -s "$calls" ] || fail "the run after that ran: $(tr '\n' ' ' <"$calls")"
  [ "$failures" = 0 ] || show_output
}

if [ "$case_name" = incremental ]; then
  run_incremental
elif [ "$case_name" = toolchange ]; then
  run_toolchange
else
  run_case
fi

if [ "$failures" -eq 0 ]; then
  echo "build $case_name: passed"
  exit 0
fi
echo "build $case_name: failed ($failures checks)"
exit 1
