#!/usr/bin/env bash
# Single and block conversions with redirected streams: the answers come
# from standard input, the whole transcript and every ELM file written are
# compared with the expected files under expected/. Only the stamp's date
# and time (and the stop report's code location) are masked.
# Usage: conversion_redirected_test.sh <path-to-vantrel> <build-dir>
# UPDATE_EXPECTED=1 writes the expected files instead of comparing.
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
expected="$here/expected"
source "$here/lib/common.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# The third record's semimajor axis (columns 169-181) blanked.
zero_axis_records() {
  published_record "     1 Ceres              L.H. Wasserman"
  published_record "     4 Vesta"
  published_record "   433 Eros" | awk '{ print substr($0, 1, 168) "             " substr($0, 182) }'
}

# The second record's epoch (columns 107-114) blanked: it reads as year 0.
blank_epoch_records() {
  published_record "     1 Ceres              L.H. Wasserman"
  published_record "     4 Vesta" | awk '{ print substr($0, 1, 106) "        " substr($0, 115) }'
  published_record "   433 Eros"
}

# The second record's eccentricity (columns 159-168) made 1.5: no orbit.
hyperbolic_records() {
  published_record "     1 Ceres              L.H. Wasserman"
  published_record "     4 Vesta" | awk '{ print substr($0, 1, 158) "1.50000000" substr($0, 169) }'
  published_record "   433 Eros"
}

# Stamp time, code location and the summary's time and rate vary; the rest
# is compared byte for byte.
# CR bytes are shown as <CR> so the expected files are plain text.
mask() {
  sed -E -e 's/Astorb\.data [0-9]{2}-[A-Z][a-z]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}/Astorb.data DD-mmm-YYYY hh:mm:ss/' \
    -e 's/ at address [0-9A-F]{4}:[0-9A-F]{4}/ at address XXXX:XXXX/' \
    -e 's#( files? written in )[0-9.:]+( s)?(, [0-9.]+ files/s)?, #\1<time>, <rate>, #' \
    -e 's/\r/<CR>/g'
}

# Every ELM file with its size, then its masked bytes.
elm_listing() {
  local file
  for file in $(ls "$1" | sort); do
    printf '== %s (%s bytes)\n' "$file" "$(stat -c %s "$1/$file")"
    mask <"$1/$file"
    printf '\n'
  done
}

compare() {  # compare NAME ACTUAL-FILE
  local want="$expected/conversion_$1"
  if [[ ${UPDATE_EXPECTED-} == 1 ]]; then
    cp "$2" "$want"
  elif ! diff -u "$want" "$2" >"$tmp/diff"; then
    echo "FAIL: $1 differs:" >&2
    cat "$tmp/diff" >&2
    failures=$((failures + 1))
  fi
}

# run_case NAME DATABASE-FUNCTION STATUS ANSWERS [STDERR]: a run from the
# intro key through set-up (both directories kept) to the answers given.
# STDERR is the whole of standard error, the case's folder shown as <dir>;
# nothing at all unless given.
run_case() {
  local name="$1" database="$2" want_status="$3" answers="$4" want_err="${5-}"
  local dir="$tmp/$name"
  make_drives "$dir"
  "$database" >"$dir/c/data/astorb.dat"
  local status=0
  printf 'x\n\n%s' "$answers" | in_case "$dir" "$program" >"$dir/out" 2>"$dir/err" || status=$?
  if [[ $status != "$want_status" ]]; then
    echo "FAIL: $name: exit status $status, expected $want_status" >&2
    failures=$((failures + 1))
  fi
  local err
  err=$(sed "s|$dir|<dir>|g" "$dir/err")
  [[ $err == "$want_err" ]] ||
    { echo "FAIL: $name: stderr '$err', expected '$want_err'" >&2; failures=$((failures + 1)); }
  if [[ -n $want_err ]]; then
    [[ $(wc -l <"$dir/err") == 1 ]] || { echo "FAIL: $name: stderr is not one line" >&2; failures=$((failures + 1)); }
  fi
  mask <"$dir/out" >"$dir/transcript.txt"
  compare "$name.txt" "$dir/transcript.txt"
  elm_listing "$dir/c/elm" >"$dir/elm.txt"
  compare "$name.elm.txt" "$dir/elm.txt"
  # The database is read, never written.
  cmp -s "$dir/c/data/astorb.dat" <("$database") ||
    { echo "FAIL: $name changed the database" >&2; failures=$((failures + 1)); }
}

run_case single_name five_records 0 $'s\nceres\ns\n*\n'
run_case single_number five_records 0 $'s\n3\ns\n*\n'
run_case single_not_found five_records 0 $'s\nCere\ns\n*\n'
run_case single_star five_records 0 $'s\n*\n'
run_case block_1_to_3 five_records 0 $'b\n1\n3\n'
run_case block_end_below_start five_records 0 $'b\n3\n1\n'
run_case block_end_beyond_file five_records 0 $'b\n4\n99\n'
run_case block_z_stops five_records 0 $'b\n1\n5\nZ'
run_case block_zero_axis zero_axis_records 1 $'b\n1\n3\n' \
  "vantrel: Division by zero (error 11): record 3"
# An epoch of year 0 inside the file is no end of it: the wrong-format
# block names the record, and the run stops there.
run_case block_blank_epoch blank_epoch_records 1 $'b\n1\n3\n' \
  "vantrel: Illegal function call (error 5): record 2: its epoch reads as year 0"
# A value no orbit can have stops the block at its record, naming it.
run_case block_hyperbolic hyperbolic_records 1 $'b\n1\n3\n' \
  "vantrel: Illegal function call (error 5): record 2: eccentricity 1.5 is not from 0 to below 1"

if ((failures > 0)); then
  echo "FAIL: $failures comparisons" >&2
  exit 1
fi
echo "PASS"
