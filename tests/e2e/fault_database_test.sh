#!/usr/bin/env bash
# Databases of every awkward shape, with redirected answers: a database
# directory that does not exist at start, an ASTORB.DAT that is a directory,
# an empty file, one of exactly N x 267 bytes, one whose last slot is short,
# today's layout with CR LF line ends, a byte-order mark, first lines of
# neither layout, mixed line ends, a last record cut inside its fields, the
# gzip file as published (whole, cut short). None crashes; each takes
# the path its shape calls for, the ELM files it writes are whole, and a database that cannot
# be read in its columns writes nothing from the record it fails on.
# Usage: fault_database_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/stderr.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
FAIL_GOES_ON=1  # fail counts in $failures and the script goes on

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

# --- An empty database: a block run shows no path (the zero-filled record
# gets no file), says it counts 0 records and writes nothing; a search
# examines the one zero-filled record and finds nothing.
new_case empty_block
: >"$dir/c/data/astorb.dat"
run $'\n\nb\n1\n3\n'
expect_status 0
[[ $(count 'c:\elm\') == 0 ]] || fail "$(count 'c:\elm\') progress paths, expected none"
shows "at present there are 0 element sets in the file ASTORB.DAT" || fail "the count is not 0"
shows "0 files written in " || fail "no summary of 0 files"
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
# delivers nothing and ends the block run quietly, its name not shown (no
# file is written for it); choosing record 4 by
# number converts the zero-filled record, whose axis of 0 divides by zero.
new_case exact_slots
original_three >"$dir/c/data/astorb.dat"
[[ $(stat -c %s "$dir/c/data/astorb.dat") == 801 ]] || fail "the fixture is not 3 x 267 bytes"
run $'\n\nb\n1\n99\n'
expect_status 0
[[ $(elm_files) == "1.elm 2.elm 3.elm " ]] || fail "ELM files: $(elm_files)"
whole
if shows 'c:\elm\4.elm'; then fail "the zero-filled record 4 was shown"; fi
shows "3 files written in " || fail "no summary of the 3 files"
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

# expect_refused DETAIL: stopped with status 1 on ErrorCode 5, the detail
# saying what in the file cannot be read.
expect_refused() { expect_status 1 "vantrel: Illegal function call (error 5): $1"; }
refused_format() {
  shows "is in the wrong FORMAT" || fail "no wrong-FORMAT message: $(tail -c 400 "$out")"
  shows "STOP in line 0 of module BRONKIV" || fail "no stop report"
}
# ELM files from an earlier run, and one that is not ours: a refused
# database must leave every byte of them.
old_files() {
  local n
  for n in 1 4 433; do printf '%-161s\r\n' "old $n" >"$dir/c/elm/$n.elm"; done
  printf 'keep\n' >"$dir/c/elm/notes.txt"
  cp -a "$dir/c/elm" "$dir/elm-before"
}
untouched() { diff -r "$dir/elm-before" "$dir/c/elm" >/dev/null || fail "ELM files changed: $(elm_files)"; }

# --- A UTF-8 byte-order mark before the first record is skipped: the same
# files as without it.
new_case bom
{ printf '\xef\xbb\xbf'; current_three; } >"$dir/c/data/astorb.dat"
run $'\n\nb\n1\n99\n'
expect_status 0
[[ $(elm_files) == "1.elm 4.elm 433.elm " ]] || fail "ELM files: $(elm_files)"
for n in 1 4 433; do
  [[ $(elements "$dir/c/elm/$n.elm") == "$(elements "$tmp/current_lf/c/elm/$n.elm")" ]] ||
    fail "$n.elm differs from the one without a byte-order mark"
done

# --- First lines of neither layout (a header line, 268 and 300 characters):
# refused before any file is written, in a block run and in a search.
header_line() { printf 'Number Name                Orbit computer   H     G\n'; current_three; }
long_first() { printf '%s%*s\n' "$(ceres_record)" "$1" ""; current_three | sed 1d; }
for shape in header 268 300; do
  for mode in block:$'\n\nb\n1\n99\n' search:$'\n\ns\neros\n'; do
    new_case "first_line_${shape}_${mode%%:*}"
    case $shape in
      header) header_line >"$dir/c/data/astorb.dat" ;;
      *) long_first $((shape - 267)) >"$dir/c/data/astorb.dat" ;;
    esac
    old_files
    run "${mode#*:}"
    case $shape in
      header) expect_refused "first line has 51 characters; 266 or 267 expected" ;;
      *) expect_refused "first line has $shape characters; 266 or 267 expected" ;;
    esac
    refused_format
    untouched
  done
done

# --- Mixed line ends: a CR LF line among LF lines puts every later record
# out of its columns. The record before it is written; nothing after.
new_case mixed_line_ends
{ ceres_record; published_record "     4 Vesta" | sed 's/$/\r/'
  published_record "   433 Eros"; } >"$dir/c/data/astorb.dat"
old_files
run $'\n\nb\n1\n99\n'
expect_refused "record 2: ends in CR LF; the lines end in LF"
refused_format
[[ $(head -c 10 "$dir/c/elm/1.elm") == "Ceres     " ]] || fail "1.elm was not written before the bad record"
cmp -s "$dir/c/elm/4.elm" "$dir/elm-before/4.elm" || fail "4.elm was written from the bad record"
cmp -s "$dir/c/elm/433.elm" "$dir/elm-before/433.elm" || fail "433.elm was written past the bad record"

# --- The last record cut inside its semimajor axis: reported, never
# converted with the cut value; the records before it are written.
new_case cut_axis
eros=$(published_record "   433 Eros")
{ current_three | sed -n 1,2p; printf '%s' "${eros:0:175}"; } >"$dir/c/data/astorb.dat"
old_files
run $'\n\nb\n1\n99\n'
expect_refused "record 3: cut short after 175 characters; the fields read run to column 181"
refused_format
[[ $(head -c 10 "$dir/c/elm/4.elm") == "Vesta     " ]] || fail "4.elm was not written"
cmp -s "$dir/c/elm/433.elm" "$dir/elm-before/433.elm" || fail "433.elm was written from a cut record"

# --- The gzip file as published, alone in the folder (any case): set-up
# and start-up accept it, block mode and a search write the same files as
# from the plain file.
for mode in block:$'\n\nb\n1\n99\n' search:$'\n\ns\neros\ns\n*\n'; do
  new_case "gzip_${mode%%:*}"
  current_three | gzip -9 >"$dir/c/data/ASTORB.DAT.GZ"
  run "${mode#*:}"
  expect_status 0
  shows "Produce a Single ELM File...(S)" || fail "the menu never came"
  if [[ ${mode%%:*} == block ]]; then
    [[ $(elm_files) == "1.elm 4.elm 433.elm " ]] || fail "ELM files: $(elm_files)"
  else
    [[ $(elm_files) == "433.elm " ]] || fail "ELM files: $(elm_files)"
  fi
  for f in "$dir"/c/elm/*.elm; do
    [[ -f $f ]] || continue
    [[ $(elements "$f") == "$(elements "$tmp/current_lf/c/elm/$(basename "$f")")" ]] ||
      fail "$(basename "$f") differs from the one from the plain file"
  done
done

# --- A gzip file cut short: an error, never a run that ends quietly as if
# the database ended there.
new_case gzip_cut
current_three | gzip -9 >"$tmp/whole.gz"
cut=$(($(stat -c %s "$tmp/whole.gz") - 20))
head -c $cut "$tmp/whole.gz" >"$dir/c/data/astorb.dat.gz"
old_files
run $'\n\nb\n1\n99\n'
expect_refused "$dir/c/data/astorb.dat.gz: gzip data cut short at byte offset $cut"
refused_format
untouched

if ((failures > 0)); then
  echo "FAIL: $failures checks" >&2
  exit 1
fi
echo "PASS"
