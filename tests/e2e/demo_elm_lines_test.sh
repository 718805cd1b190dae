#!/usr/bin/env bash
# The demo database converted gives the ELM lines that the x86-64 build
# with the x87 unit writes, columns 1-125 (all but the stamp), whatever
# arithmetic this build computes in: the software type natively, or the
# aarch64 build under qemu. The expected lines were written by that build.
# Usage: demo_elm_lines_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
expected="$here/expected/demo_database.elm.txt"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
(cd "$tmp" && env -i PATH="$PATH" HOME="$tmp" LC_ALL=C "$program" convert \
  --database "$E2E_DEMO_DATABASE" --output "$tmp/elm" --mkdir --quiet) </dev/null \
  >"$tmp/out" 2>"$tmp/err" || status=$?
[[ $status == 0 ]] || fail "convert: status $status: $(cat "$tmp/err")"

# One line per file: its name and its first 125 columns.
(cd "$tmp/elm" && printf '%s\n' *.elm | sort -V | while IFS= read -r file; do
  printf '%s %s\n' "$file" "$(head -c 125 "$file")"
done) >"$tmp/lines"
if ! diff "$expected" "$tmp/lines" >"$tmp/diff"; then
  cat "$tmp/diff"
  fail "ELM lines differ from the x87 build's (< expected, > this build)"
fi
echo "PASS"
