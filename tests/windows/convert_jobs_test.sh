#!/usr/bin/env bash
# vantrel.exe convert under Wine with several workers: --jobs 4 writes the
# same bytes into the same files as --jobs 1 (stamps aside), from plain and
# gzip data alike; --changed-only with four workers leaves every file that
# holds its line already as it was (inode, modification time, bytes) and
# writes the one record that changed, as a full run writes it.
# Usage: convert_jobs_test.sh <vantrel-wine> <build-dir>
set -uo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib/common.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
FAIL_GOES_ON=1
failures=0

# run ARGS...: in $tmp (names relative to it); $status, $tmp/out, $tmp/err.
run() {
  status=0
  (cd "$tmp" && env -i PATH="$PATH" HOME="$tmp/home" LC_ALL=C VANTREL_DRIVE_C="$tmp/c" \
    "$program" convert "$@" </dev/null >"$tmp/out" 2>"$tmp/err") || status=$?
}
# Every file of a folder, its stamp (columns 126-161) masked, as one text;
# the line end and the length stay.
masked() {
  (cd "$tmp/$1" && ls -A | sort | xargs awk '{ print FILENAME "|" substr($0, 1, 125) "|" substr($0, 162) "|" length($0) }')
}
# Name, inode, modification time (ns) and content of every file.
snapshot() { (cd "$tmp/$1" && join <(find . -type f -printf '%f %i %T@\n' | sort) <(md5sum -- * | awk '{ print $2, $1 }' | sort)); }

make_drives "$tmp"
# 1500 records of three kinds of orbit, so that the workers' batches differ.
{
  numbered_records 500
  five_records | sed -n 2p | awk '{ for (i = 501; i <= 1000; i++) printf "%6d%s\n", i, substr($0, 7) }'
  five_records | sed -n 5p | awk '{ for (i = 1001; i <= 1500; i++) printf "%6d%s\n", i, substr($0, 7) }'
} >"$tmp/astorb.dat"
gzip -kn "$tmp/astorb.dat"

run --database astorb.dat --output one --mkdir --jobs 1
[[ $status == 0 ]] || fail "--jobs 1: status $status: $(cat "$tmp/err")"
masked one >"$tmp/one.txt"
[[ $(wc -l <"$tmp/one.txt") == 1500 ]] || fail "--jobs 1: $(wc -l <"$tmp/one.txt") files"
for source in astorb.dat astorb.dat.gz; do
  rm -rf "$tmp/four"
  run --database "$source" --output four --mkdir --jobs 4
  [[ $status == 0 ]] || fail "$source, --jobs 4: status $status: $(cat "$tmp/err")"
  [[ $(cat "$tmp/err") == "vantrel: 1500 written, 0 skipped by filter, 0 rejected, 0 pruned; 1500 records in "* ]] ||
    fail "$source, --jobs 4: summary: $(cat "$tmp/err")"
  masked four | cmp -s - "$tmp/one.txt" ||
    fail "$source, --jobs 4: the folders differ: $(masked four | diff - "$tmp/one.txt" | head -4)"
  [[ -z $(find "$tmp/four" -type f ! -size 163c) ]] || fail "$source, --jobs 4: files not 163 bytes"
done

before=$(snapshot four)
run --database astorb.dat --output four --jobs 4 --changed-only
[[ $status == 0 ]] || fail "--changed-only: status $status: $(cat "$tmp/err")"
[[ $(cat "$tmp/err") == "vantrel: 0 written, 1500 unchanged, "* ]] || fail "--changed-only: summary: $(cat "$tmp/err")"
[[ $(snapshot four) == "$before" ]] ||
  fail "--changed-only touched files: $(diff <(echo "$before") <(snapshot four) | head -4)"

# Record 700's perihelion argument changed in its last digit.
awk 'NR == 700 { d = substr($0, 136, 1); $0 = substr($0, 1, 135) (d == "9" ? "8" : "9") substr($0, 137) } { print }' \
  "$tmp/astorb.dat" >"$tmp/changed.dat"
run --database changed.dat --output four --jobs 4 --changed-only
[[ $status == 0 ]] || fail "one changed: status $status: $(cat "$tmp/err")"
[[ $(cat "$tmp/err") == "vantrel: 1 written, 1499 unchanged, "* ]] || fail "one changed: summary: $(cat "$tmp/err")"
touched=$(comm -13 <(echo "$before") <(snapshot four) | cut -d' ' -f1 | xargs)
[[ $touched == "700.elm" ]] || fail "one changed: files touched: $touched"
run --database changed.dat --output full --mkdir --records 700 --jobs 1
[[ $(head -c 125 "$tmp/four/700.elm") == "$(head -c 125 "$tmp/full/700.elm")" ]] ||
  fail "700.elm is not the new line"

if ((failures)); then
  echo "convert_jobs_test (Windows): $failures failure(s)" >&2
  exit 1
fi
echo "PASS"
