#!/usr/bin/env bash
# `vantrel convert` under a German locale: the ELM numbers get decimal
# commas, as the interactive program writes them there, and LC_ALL=C gives
# points; the summary line and the --json summary keep points whatever the
# locale (printf's comma made the JSON unreadable).
# Usage: convert_locale_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"

# A here-string, not a pipe: grep -q stops at the first match, and under
# pipefail the SIGPIPE of `locale -a` (hundreds of names) would read as no
# match.
grep -qix 'de_DE\.utf-\?8' <<<"$(locale -a 2>/dev/null)" ||
  skip "the locale de_DE.UTF-8 is not installed (locales-all; tools/install-deps test installs it)"
command -v python3 >/dev/null ||
  skip "python3 is not installed (tools/install-deps test installs it); it reads the JSON summary"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ceres_record >"$tmp/astorb.dat"

convert() {  # convert LOCALE: 1.elm's line in $elm_line, the streams in $tmp
  rm -rf "$tmp/elm"
  local status=0
  env -i PATH=/usr/bin:/bin HOME="$tmp" LC_ALL="$1" "$program" convert --database "$tmp/astorb.dat" \
    --output "$tmp/elm" --mkdir --json </dev/null >"$tmp/out" 2>"$tmp/err" || status=$?
  [[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
  elm_line=$(head -c 161 "$tmp/elm/1.elm")
}
# Columns 23-38 (the time of perihelion) and 112-121 (the epoch) as they
# must read with separator $1: digits, the separator, digits, blanks.
numbers_with() {
  [[ ${elm_line:22:16} =~ ^[0-9]+"$1"[0-9]+\ *$ && ${elm_line:111:10} =~ ^[0-9]+"$1"[0-9]+\ *$ ]]
}
summaries_with_points() {
  python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$tmp/out" ||
    fail "the JSON summary does not parse: $(cat "$tmp/out")"
  [[ $(cat "$tmp/err") =~ ^"vantrel: 1 written, ".*" record in "[0-9]+\.[0-9]" s"(" ("[0-9]+" files/s)")?$ ]] ||
    fail "the summary line: $(cat "$tmp/err")"
}

case="de_DE.UTF-8"
convert de_DE.UTF-8
numbers_with , || fail "no decimal commas in the ELM line: $elm_line"
summaries_with_points

case="LC_ALL=C"
convert C
numbers_with . || fail "no decimal points in the ELM line: $elm_line"
summaries_with_points
echo "PASS"
