#!/usr/bin/env bash
# vantrel.exe convert under Wine with names beyond ASCII on its command
# line: the ELM folder --mkdir makes (and its parent) and the rejects file
# get the names typed, é and all, not their ANSI code page bytes read as
# code page 850; the database and the names file are found by theirs. An
# argument that code page 850 cannot write is a usage error that makes
# nothing.
# Usage: convert_names_test.sh <vantrel-wine> <build-dir>
set -uo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib/common.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
FAIL_GOES_ON=1
failures=0

# run ARGS...: in $tmp with the host's names in UTF-8, which Wine then gives
# the program in UTF-16; $status, $tmp/out, $tmp/err.
run() {
  status=0
  (cd "$tmp" && env -i PATH="$PATH" HOME="$tmp/home" LC_ALL=C.UTF-8 VANTREL_DRIVE_C="$tmp/c" \
    "$program" "$@" </dev/null >"$tmp/out" 2>"$tmp/err") || status=$?
}

make_drives "$tmp"
mkdir -p "$tmp/données"
# Record 4, 433 Eros without its semimajor axis (columns 169-181), is rejected.
five_records | awk 'NR == 4 { $0 = substr($0, 1, 168) "             " substr($0, 182) } { print }' \
  >"$tmp/données/astorb.dat"
printf 'Ceres\nEros\nDioretsa\n' >"$tmp/données/noms.txt"

run convert --database "données/astorb.dat" --output "café/éléments" --mkdir \
  --names-from "données/noms.txt" --keep-going --rejects "rejetés.txt"
[[ $status == 2 ]] || fail "status $status, expected 2: $(cat "$tmp/err")"
[[ -d $tmp/café/éléments ]] || fail "no folder café/éléments: $(ls "$tmp" | xargs)"
files=$(ls "$tmp/café/éléments" 2>/dev/null | xargs)
[[ $files == "1.elm 20461.elm" ]] || fail "ELM files: $files"
[[ -f $tmp/rejetés.txt ]] || fail "no file rejetés.txt: $(ls "$tmp" | xargs)"
[[ $(cut -f1,2 "$tmp/rejetés.txt" 2>/dev/null) == $'4\t433' ]] ||
  fail "rejects: $(cat -A "$tmp/rejetés.txt" 2>&1)"
# Nothing under the names the ANSI bytes would have given.
[[ $(ls "$tmp" | LC_ALL=C grep -c '[^ -~]') == 3 ]] || fail "other names: $(ls "$tmp" | xargs)"

run convert --database "données/astorb.dat" --output "café/éléments" --names "Иван"
[[ $status == 64 ]] || fail "Cyrillic argument: status $status, expected 64"
grep -qF "vantrel: an argument has a character outside code page 850" "$tmp/err" ||
  fail "no message: $(cat "$tmp/err")"
[[ $(ls "$tmp/café/éléments" | xargs) == "1.elm 20461.elm" ]] || fail "files changed"

if ((failures)); then
  echo "convert_names_test (Windows): $failures failure(s)" >&2
  exit 1
fi
echo "PASS"
