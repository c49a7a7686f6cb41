#!/usr/bin/env bash
# A document built before, on a read-only mount (or in a directory its user cannot write): with
# nothing changed, `kolvane build` writes nothing and says it is up to date, exit 0; after a
# change it says why it cannot build, exit 1. Run as root, the read-only user is nobody.
# Usage: read_only_test.sh KOLVANE_EXECUTABLE SOURCE_DIR
set -uo pipefail
kolvane=$(realpath "$1")
source_dir=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/kolvane read only.XXXXXX")
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"
doc="$work/doc"
cp -r "$source_dir/tests/e2e/docbuild/twice" "$doc"
(cd "$doc" && "$kolvane" build --quiet main.tex) || { echo "FAIL: the first build failed"; exit 1; }
chmod -R a-w "$doc"
as_reader=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || { echo "SKIP: root without setpriv"; exit 0; }
  as_reader=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
out=$(cd "$doc" && "${as_reader[@]}" "$kolvane" build main.tex 2>&1)
status=$?
[ "$status" = 0 ] || { echo "FAIL: exit $status on a read-only, up-to-date document: $out"; exit 1; }
[ "$out" = "kolvane: 2 figures up to date" ] || { echo "FAIL: said: $out"; exit 1; }
chmod u+w "$doc" && echo "% edited" >>"$doc/main.tex" && chmod u-w "$doc/main.tex" "$doc"
out=$(cd "$doc" && "${as_reader[@]}" "$kolvane" build main.tex 2>&1)
status=$?
[ "$status" = 1 ] || { echo "FAIL: exit $status after an edit: $out"; exit 1; }
[[ "$out" == *"Permission denied"* || "$out" == *"Read-only file system"* ]] ||
  { echo "FAIL: no reason given after an edit: $out"; exit 1; }
echo "read-only document: ok"
