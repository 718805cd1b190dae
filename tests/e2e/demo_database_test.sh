#!/usr/bin/env bash
# The demo ASTORB.DAT: today's layout (267 characters and an LF per line),
# Ceres as record 1, every record a real published one taken verbatim from
# the test data, and the attribution the database asks for beside it.
# Usage: demo_database_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
root=$E2E_ROOT
demo=$E2E_DEMO_DATABASE
real=$E2E_REAL_LINES

fail() { echo "FAIL: $*" >&2; exit 1; }

[[ -s $demo ]] || fail "no demo database at $demo"
! grep -q $'\r' "$demo" || fail "the demo database holds CR bytes"
[[ $(tail -c1 "$demo" | od -An -tx1 | tr -d ' ') == 0a ]] || fail "the last line has no LF"
bad=$(awk 'length($0) != 267 {print NR ": " length($0)}' "$demo")
[[ -z $bad ]] || fail "lines that are not 267 characters long: $bad"
[[ $(wc -l <"$demo") -ge 3 ]] || fail "fewer than three records"

first=$(head -n1 "$demo")
[[ ${first:0:6} == "     1" ]] || fail "record 1 number: '${first:0:6}'"
[[ ${first:7:18} == "Ceres             " ]] || fail "record 1 name: '${first:7:18}'"

# No made-up orbit under a real name: each record is one of the published
# lines kept in the test data, byte for byte.
line_number=0
while IFS= read -r line; do
  line_number=$((line_number + 1))
  grep -qxF -- "$line" "$real" || fail "record $line_number is not a published record: ${line:0:25}"
done <"$demo"

readme="$root/data/demo/README.md"
[[ -f $readme ]] || fail "no README beside the demo database"
attribution="research and computing funded principally by NASA grants; it may be freely used, copied and transmitted with attribution to Dr. Edward Bowell and Lowell Observatory"
grep -qF "$attribution" <<<"$(tr '\n' ' ' <"$readme" | tr -s ' ')" || fail "the README lacks the attribution"
echo "PASS"
