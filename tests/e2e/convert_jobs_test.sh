#!/usr/bin/env bash
# `vantrel convert --jobs N`: several workers write the same bytes into the
# same files as one (stamps aside), from plain and gzip data alike; the
# rejects of --keep-going come in record order; a bad record that stops the
# run stops every worker before any later file; SIGTERM leaves whole files
# only, status 143, and a summary whose counts and "done to record" are
# true of the folder.
# Usage: convert_jobs_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
case=""
fail() { echo "FAIL: $case: $*" >&2; exit 1; }

run() {  # run ARGS...: status in $status, streams in $tmp/out, $tmp/err
  status=0
  env -i PATH=/usr/bin:/bin LC_ALL=C "$program" convert "$@" </dev/null >"$tmp/out" \
    2>"$tmp/err" || status=$?
}
# Every file of a folder, its stamp (columns 126-161) masked, as one text.
masked() {
  (cd "$1" && ls -A | sort | xargs awk '{ print FILENAME "|" substr($0, 1, 125) "|" substr($0, 162) "|" length($0) }')
}
whole_files_only() {  # whole_files_only DIR: 163-byte <digits>.elm and nothing else
  [[ -z $(find "$1" -type f ! -size 163c) ]] || fail "not whole: $(find "$1" -type f ! -size 163c | head -3)"
  [[ -z $(ls -A "$1" | grep -v '^[0-9]*\.elm$') ]] || fail "stray files: $(ls -A "$1" | grep -v '^[0-9]*\.elm$' | head -3)"
}

# 3000 records of three kinds of orbit, so that the batches differ.
{
  numbered_records 3000 | sed -n '1,1000p'
  five_records | sed -n 2p | awk '{ for (i = 1001; i <= 2000; i++) printf "%6d%s\n", i, substr($0, 7) }'
  five_records | sed -n 5p | awk '{ for (i = 2001; i <= 3000; i++) printf "%6d%s\n", i, substr($0, 7) }'
} >"$tmp/astorb.dat"
gzip -kn "$tmp/astorb.dat"

case="the same bytes with 1 and 4 workers"
run --database "$tmp/astorb.dat" --output "$tmp/one" --mkdir --jobs 1
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
masked "$tmp/one" >"$tmp/one.txt"
[[ $(wc -l <"$tmp/one.txt") == 3000 ]] || fail "$(wc -l <"$tmp/one.txt") files with one worker"
for source in astorb.dat astorb.dat.gz; do
  rm -rf "$tmp/four"
  run --database "$tmp/$source" --output "$tmp/four" --mkdir --jobs 4
  [[ $status == 0 ]] || fail "$source: status $status: $(cat "$tmp/err")"
  [[ $(cat "$tmp/err") == "vantrel: 3000 written, 0 skipped by filter, 0 rejected, 0 pruned; 3000 records in "* ]] ||
    fail "$source: summary: $(cat "$tmp/err")"
  masked "$tmp/four" | cmp -s - "$tmp/one.txt" || fail "$source: the folders differ: $(masked "$tmp/four" | diff - "$tmp/one.txt" | head -4)"
  whole_files_only "$tmp/four"
done

# Bad records at the start, in the middle and near the end of batches: a
# semimajor axis of 0, which divides by zero.
zero_axis() { awk -v at="$1" 'index(" " at " ", " " NR " ") { $0 = substr($0, 1, 168) "  0.000000000" substr($0, 182) } { print }'; }
zero_axis "1 500 1280 2999" <"$tmp/astorb.dat" >"$tmp/bad.dat"

case="--keep-going: the rejects in record order"
rm -rf "$tmp/one" "$tmp/four"
run --database "$tmp/bad.dat" --output "$tmp/one" --mkdir --jobs 1 --keep-going --rejects "$tmp/one.rej"
[[ $status == 2 ]] || fail "one worker: status $status: $(cat "$tmp/err")"
for jobs in 4 7; do
  rm -rf "$tmp/four"
  run --database "$tmp/bad.dat" --output "$tmp/four" --mkdir --jobs "$jobs" --keep-going --rejects "$tmp/four.rej"
  [[ $status == 2 ]] || fail "$jobs workers: status $status: $(cat "$tmp/err")"
  cmp -s "$tmp/one.rej" "$tmp/four.rej" || fail "$jobs workers: the rejects differ: $(diff "$tmp/one.rej" "$tmp/four.rej" | head -4)"
  [[ $(cut -f1 "$tmp/four.rej" | tr '\n' ' ') == "1 500 1280 2999 " ]] || fail "rejects: $(cut -f1 "$tmp/four.rej")"
  masked "$tmp/four" | cmp -s - <(masked "$tmp/one") || fail "$jobs workers: the folders differ"
done

case="a bad record stops every worker"
zero_axis 1280 <"$tmp/astorb.dat" >"$tmp/stop.dat"
for jobs in 1 4; do
  rm -rf "$tmp/four"
  run --database "$tmp/stop.dat" --output "$tmp/four" --mkdir --jobs "$jobs"
  [[ $status == 65 ]] || fail "$jobs workers: status $status: $(cat "$tmp/err")"
  [[ $(head -n1 "$tmp/err") == "vantrel: record 1280 ("* ]] || fail "$jobs workers: message: $(head -n1 "$tmp/err")"
  [[ $(sed -n 2p "$tmp/err") == "vantrel: 1279 written, "*"; stopped by the error above" ]] ||
    fail "$jobs workers: summary: $(sed -n 2p "$tmp/err")"
  # Exactly the files before it: nothing after the bad record.
  [[ $(ls "$tmp/four" | sed 's/\.elm$//' | sort -n | tr '\n' ' ') == "$(seq 1 1279 | tr '\n' ' ')" ]] ||
    fail "$jobs workers: files other than 1 to 1279: $(ls "$tmp/four" | sort -n | tail -3)"
done

case="SIGTERM with 4 workers"
numbered_records 200000 >"$tmp/many.dat"
mkdir -p "$tmp/sig"
env -i PATH=/usr/bin:/bin LC_ALL=C "$program" convert --database "$tmp/many.dat" --output "$tmp/sig" \
  --jobs 4 --json </dev/null >"$tmp/out" 2>"$tmp/err" &
pid=$!
deadline=$((SECONDS + 60))
until [[ -n $(ls "$tmp/sig" | head -c 1) ]] || ((SECONDS > deadline)); do sleep 0.01; done
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[[ $status == 143 ]] || fail "status $status: $(cat "$tmp/err")"
whole_files_only "$tmp/sig"
written=$(ls "$tmp/sig" | wc -l)
((written >= 1 && written < 200000)) || fail "$written files"
summary=$(cat "$tmp/err")
[[ $summary == "vantrel: $written written, "*"; interrupted by SIGTERM" ]] || fail "summary: $summary"
done_to=$written
if [[ $summary =~ \;\ done\ to\ record\ ([0-9]+),\ and\ ([0-9]+)\ files?\ written\ after\ it\; ]]; then
  done_to=${BASH_REMATCH[1]}
  ((done_to + BASH_REMATCH[2] == written)) || fail "$written files, but: $summary"
fi
missing=$(comm -23 <(seq 1 "$done_to" | sort) <(ls "$tmp/sig" | sed 's/\.elm$//' | sort) | head -3)
[[ -z $missing ]] || fail "done to record $done_to, yet missing: $missing"
python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); assert d["interrupted"] and d["signal"] == "SIGTERM" and d["written"] == int(sys.argv[2]), d' \
  "$tmp/out" "$written" || fail "JSON: $(cat "$tmp/out")"
echo "PASS"
