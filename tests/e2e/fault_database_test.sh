#!/usr/bin/env bash
# Databases of every awkward shape, with redirected answers: a database
# directory that does not exist at start, an ASTORB.DAT that is a directory,
# an empty file, one of exactly N x 267 bytes, one whose last slot is short,
# today's layout with CR LF line ends, and one whose reads fail (EIO). None crashes; each takes the path
# its shape calls for, and the ELM files it writes are whole.
# Usage: fault_database_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/stderr.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $case: $*" >&2; failures=$((failures + 1)); }

# Three records of the older 266-character layout, numbered 1 to 3.
original_three() {
  local ceres
  ceres=$(grep -v "^#" "$E2E_REAL_LINES" | awk 'length($0) == 266' | head -1)
  awk -v line="$ceres" 'BEGIN { for (i = 1; i <= 3; i++) printf "%5d%s\n", i, substr(line, 6) }'
}
current_three() {
  published_record "     1 Ceres              L.H. Wasserman"
  published_record "     4 Vesta"
  published_record "   433 Eros"
}

# new_case NAME: a fresh drive C with c:\data and c:\elm kept in the
# settings file.
new_case() {
  case=$1
  dir="$tmp/$case"
  make_drives "$dir"
}

# run ANSWERS: the intro key, then the answers; sets $status and $out.
run() {
  status=0
  out="$dir/out"
  printf 'x%s' "$1" | in_case "$dir" "$program" >"$out" 2>"$dir/err" || status=$?
}

shows() { grep -aqF -- "$1" "$out"; }
count() { grep -acF -- "$1" "$out" || true; }
# expect_status STATUS [LINE...]: the exit status, and the lines on
# standard error (none when none are given).
expect_status() {
  [[ $status == "$1" ]] || fail "exit status $status, expected $1"
  shift
  stderr_is "$dir/err" "$@" || fail "standard error: $(stderr_text "$dir/err"), expected: $(printf '%s|' "$@")"
}
elm_files() { (cd "$dir/c/elm" && ls -A | LC_ALL=C sort | tr '\n' ' '); }
# Columns 1-125 of an ELM line: everything but the stamp's time.
elements() { head -c 125 "$1"; }
whole() {
  local f
  for f in "$dir"/c/elm/*.elm; do
    [[ $(stat -c %s "$f") == 163 ]] || fail "$(basename "$f") holds $(stat -c %s "$f") bytes"
  done
}

# --- The database directory does not exist when the run starts: the probe
# fails with "NO SUCH PATH" and the question comes again.
new_case missing_directory
printf 'c:\\nosuch\r\nc:\\elm\r\n' >"$dir/c/Quimbel.ini"
current_three >"$dir/c/data/astorb.dat"
run $'\n''c:\data'$'\n\ns\n*\n'
expect_status 0 "vantrel: Path not found (error 76)"
[[ $(count "NO SUCH PATH") == 1 ]] || fail "NO SUCH PATH shown $(count "NO SUCH PATH") times, expected once"
shows "New Path of Astorb.Date File  ? c:\\data" || fail "the new path was not asked for"
shows "Produce a Single ELM File...(S)" || fail "the menu never came"
cmp -s "$dir/c/Quimbel.ini" <(printf 'c:\\data\r\nc:\\elm\r\n') ||
  fail "settings file: $(od -c "$dir/c/Quimbel.ini" | head -3)"
[[ ! -e $dir/c/nosuch ]] || fail "the missing directory was created"

# --- ASTORB.DAT is a directory: it is no file, so "No Astorb.Dat File
# found " and the question again; a real database then goes on.
new_case directory_database
mkdir "$dir/c/data/astorb.dat" "$dir/c/good"
current_three >"$dir/c/good/astorb.dat"
run $'\n''c:\good'$'\n\ns\n*\n'
expect_status 0
[[ $(count "No Astorb.Dat File found ") == 1 ]] || fail "the directory was taken for the database"
shows "Produce a Single ELM File...(S)" || fail "the menu never came"
[[ -d $dir/c/data/astorb.dat ]] || fail "the directory named astorb.dat was touched"

# --- An empty database: a block run shows one path and writes nothing; a
# search examines the one zero-filled record and finds nothing.
new_case empty_block
: >"$dir/c/data/astorb.dat"
run $'\n\nb\n1\n3\n'
expect_status 0
[[ $(count 'c:\elm\') == 1 ]] || fail "$(count 'c:\elm\') progress paths, expected the one of record 1"
[[ -z $(elm_files) ]] || fail "files written from an empty database: $(elm_files)"

new_case empty_search
: >"$dir/c/data/astorb.dat"
run $'\n\ns\nceres\ns\n*\n'
expect_status 0
shows "Asteroid...  ceres ... Not found in database" || fail "no not-found message"
[[ $(count "searching for selection 1 ") == 1 ]] || fail "record 1 was not examined once"
[[ $(count "searching for selection 2 ") == 0 ]] || fail "the search went past the end"
[[ -z $(elm_files) ]] || fail "files written: $(elm_files)"
[[ ! -s $dir/c/data/astorb.dat ]] || fail "the empty database was written to"

# --- Exactly 3 x 267 bytes: records 1 to 3 whole, the read of record 4
# delivers nothing and ends the block run quietly; choosing record 4 by
# number converts the zero-filled record, whose axis of 0 divides by zero.
new_case exact_slots
original_three >"$dir/c/data/astorb.dat"
[[ $(stat -c %s "$dir/c/data/astorb.dat") == 801 ]] || fail "the fixture is not 3 x 267 bytes"
run $'\n\nb\n1\n99\n'
expect_status 0
[[ $(elm_files) == "1.elm 2.elm 3.elm " ]] || fail "ELM files: $(elm_files)"
whole
shows 'c:\elm\4.elm' || fail "the zero-filled record 4 was not shown"
if shows 'c:\elm\5.elm'; then fail "the run went past the end"; fi
cp "$dir/c/elm/3.elm" "$tmp/exact-3.elm"

new_case exact_slots_search
original_three >"$dir/c/data/astorb.dat"
run $'\n\ns\n4\n'
expect_status 1 "vantrel: Division by zero (error 11)"
shows "Error  11 " || fail "record 4 did not end in ErrorCode 11"
shows "Sorry not come across this one before" || fail "no message for ErrorCode 11"
shows "STOP in line 0 of module BRONKIV" || fail "no stop report"
[[ -z $(elm_files) ]] || fail "files written: $(elm_files)"

# --- The last slot holds 200 bytes and no line end: that read is short,
# sets the end, and its record still converts (every field the conversion
# uses lies in the first 181 columns), just as the whole record does.
new_case short_last_slot
original_three | head -c 734 >"$dir/c/data/astorb.dat"
run $'\n\nb\n1\n99\n'
expect_status 0
[[ $(elm_files) == "1.elm 2.elm 3.elm " ]] || fail "ELM files: $(elm_files)"
whole
if shows 'c:\elm\4.elm'; then fail "a record after the short one was read"; fi
[[ -f $dir/c/elm/3.elm && $(elements "$dir/c/elm/3.elm") == "$(elements "$tmp/exact-3.elm")" ]] ||
  fail "the short record converted differently from the whole one"

# --- Today's layout with CR LF line ends gives the same ELM lines as with
# LF ends (the slot is 269 bytes, not 268).
for ends in lf crlf; do
  new_case "current_$ends"
  if [[ $ends == lf ]]; then current_three >"$dir/c/data/astorb.dat"
  else current_three | sed 's/$/\r/' >"$dir/c/data/astorb.dat"; fi
  run $'\n\nb\n1\n99\n'
  expect_status 0
  [[ $(elm_files) == "1.elm 4.elm 433.elm " ]] || fail "ELM files: $(elm_files)"
  whole
done
for n in 1 4 433; do
  case=current_crlf
  [[ $(elements "$tmp/current_crlf/c/elm/$n.elm") == "$(elements "$tmp/current_lf/c/elm/$n.elm")" ]] ||
    fail "$n.elm differs between LF and CR LF ends"
done
[[ $(head -c 10 "$tmp/current_crlf/c/elm/433.elm") == "Eros      " ]] || fail "433.elm is not Eros"

# --- A database whose reads fail with a real I/O error: astorb.dat is a
# link to /proc/self/mem, where offset 0 is never mapped, so every read of
# it gives EIO: ErrorCode 57 goes to the ConversionHandler, which reports
# it and stops, in a search and in a block run alike.
skipped=""
if [[ $(dd if=/proc/self/mem bs=1 count=1 2>&1 >/dev/null) == *"Input/output error"* ]]; then
  for mode in search:$'\n\ns\nceres\n' block:$'\n\nb\n1\n3\n'; do
    new_case "read_error_${mode%%:*}"
    ln -s /proc/self/mem "$dir/c/data/astorb.dat"
    run "${mode#*:}"
    expect_status 1 "vantrel: Device I/O error (error 57)"
    shows "Error  57 " || fail "no report of ErrorCode 57: $(tail -c 300 "$out")"
    shows "Sorry not come across this one before" || fail "no ConversionHandler message"
    shows "STOP in line 0 of module BRONKIV  at address " || fail "no stop report"
    [[ -z $(elm_files) ]] || fail "files written: $(elm_files)"
  done
else
  skipped="SKIP: reads of /proc/self/mem at offset 0 do not fail here; no real read error for the database"
fi

[[ -z $skipped ]] || echo "$skipped"
if ((failures > 0)); then
  echo "FAIL: $failures checks" >&2
  exit 1
fi
[[ -z $skipped ]] || exit 77
echo "PASS"
