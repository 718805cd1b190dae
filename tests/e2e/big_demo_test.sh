#!/usr/bin/env bash
# The synthetic database of `make big-demo`: the generator's --help and
# usage error, records of both layouts that convert without a fault and
# come out the same every time, and tools/big-demo, whose commands shown
# work as shown.
# Usage: big_demo_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
build=$(realpath "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
generator="$build/bench/generate_astorb_tool"

source "$(dirname "$0")/lib/common.sh"
[[ -x $generator ]] || fail "$generator is not built"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

status=0
run_built "$generator" --help >"$tmp/out" 2>"$tmp/err" || status=$?
[[ $status == 0 && ! -s $tmp/err ]] || fail "--help: status $status: $(cat "$tmp/err")"
for part in "usage: generate_astorb_tool" "--layout original" "--count N" "make big-demo"; do
  grep -qF -- "$part" "$tmp/out" || fail "--help lacks $part: $(cat "$tmp/out")"
done
for wrong in "--count x" "--count" "--layout modern out" "--frob out" ""; do
  status=0
  # shellcheck disable=SC2086 # the words of each row on purpose
  run_built "$generator" $wrong >"$tmp/out" 2>"$tmp/err" || status=$?
  [[ $status == 2 && ! -s $tmp/out ]] && grep -q "^usage: generate_astorb_tool" "$tmp/err" ||
    fail "'$wrong': status $status: $(cat "$tmp/err")"
done

# Each layout: whole lines of its length, every record converted; the
# original layout's records above 99999 are unnumbered and still convert.
for row in "current 3000 268" "original 100010 267"; do
  read -r layout count slot <<<"$row"
  run_built "$generator" --layout "$layout" --count "$count" "$tmp/$layout.dat"
  [[ $(stat -c %s "$tmp/$layout.dat") == $((count * slot)) ]] || fail "$layout: $(stat -c %s "$tmp/$layout.dat") bytes"
  status=0
  "$program" convert --database "$tmp/$layout.dat" --output "$tmp/elm" --mkdir --dry-run --json \
    </dev/null >"$tmp/out" 2>"$tmp/err" || status=$?
  [[ $status == 0 ]] || fail "$layout: convert status $status: $(cat "$tmp/err")"
  grep -qF "\"converted\":$count," "$tmp/out" && grep -qF '"rejected":0,' "$tmp/out" ||
    fail "$layout: $(cat "$tmp/out")"
done
run_built "$generator" --count 3000 "$tmp/again.dat"
cmp -s "$tmp/current.dat" "$tmp/again.dat" || fail "two runs of the generator differ"
[[ $(head -c 25 "$tmp/current.dat") == "$(printf "%-25s" "     1 Sample 1")" ]] || fail "first record: $(head -c 25 "$tmp/current.dat")"

# tools/big-demo on a build tree of its own: the database where it says,
# and the commands it shows run as shown.
mkdir -p "$tmp/build/bench"
link_built "$generator" "$tmp/build/bench/generate_astorb_tool"
ln -s "$program" "$tmp/build/vantrel"
"$root/tools/big-demo" "$tmp/build" 2000 >"$tmp/shown" 2>"$tmp/err" || fail "big-demo: $(cat "$tmp/err")"
[[ $(wc -l <"$tmp/build/big-demo/astorb.dat") == 2000 ]] || fail "big-demo wrote $(wc -l <"$tmp/build/big-demo/astorb.dat") lines"
grep -qF "2000 synthetic records" "$tmp/shown" || fail "big-demo said: $(cat "$tmp/shown")"
mapfile -t commands < <(grep -E "^  $tmp/build/vantrel convert " "$tmp/shown")
((${#commands[@]} == 2)) || fail "big-demo shows: $(cat "$tmp/shown")"
for command in "${commands[@]}"; do
  status=0
  # shellcheck disable=SC2086 # the command as a user would paste it
  $command </dev/null >"$tmp/out" 2>"$tmp/err" || status=$?
  [[ $status == 0 ]] || fail "$command: status $status: $(cat "$tmp/err")"
done
[[ $(ls "$tmp/build/big-demo/elm" | wc -l) == 2000 ]] || fail "$(ls "$tmp/build/big-demo/elm" | wc -l) ELM files"
grep -qE "^  VANTREL_DRIVE_C=$tmp/build/big-demo $tmp/build/vantrel$" "$tmp/shown" ||
  fail "big-demo shows no interactive line: $(cat "$tmp/shown")"
echo PASS
