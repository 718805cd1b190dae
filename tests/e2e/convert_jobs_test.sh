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

# Forty copies of 1000 records: every asteroid number comes forty times,
# and the unnumbered records (every 25th), named by their record numbers,
# meet the numbers of asteroids (3i + 1 for record i of a copy). Each
# record has a name of its own, so that which record's line a file holds
# shows. The later record's line stands, whatever the workers.
copies() {  # copies N: N copies of the 1000 records
  awk -v line="$(ceres_record)" -v n="$1" 'BEGIN {
    for (k = 1; k <= n; k++) for (i = 1; i <= 1000; i++) {
      number = i % 25 == 0 ? "" : i * 3 + 1
      printf "%6s %-18s%s\n", number, sprintf("C%03d-%04d", k, i), substr(line, 26)
    } }'
}
copies 40 >"$tmp/forty.dat"
gzip -kn "$tmp/forty.dat"

case="forty copies: the later record's line, with 1 worker"
rm -rf "$tmp/one"
run --database "$tmp/forty.dat" --output "$tmp/one" --mkdir --jobs 1 --json
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
masked "$tmp/one" >"$tmp/one.txt"
cp "$tmp/out" "$tmp/one.json"
# Asteroid 4 is record 1 of each copy; 25.elm is asteroid 25's (record 8
# of each copy) and the unnumbered record 25's.
[[ $(head -c 21 "$tmp/one/4.elm") == "C040-0001 4         0" ]] || fail "4.elm: $(head -c 21 "$tmp/one/4.elm")"
[[ $(head -c 21 "$tmp/one/25.elm") == "C040-0008 25        0" ]] || fail "25.elm: $(head -c 21 "$tmp/one/25.elm")"
summary=$(cat "$tmp/err")
[[ $summary == "vantrel: "*" written, "*"; "*" records wrote a file another record of this run wrote: 25.elm (records 8, 25, 1008 and 38 more), 100.elm (records 33, 100, 1033 and 38 more), "*" more files" ]] ||
  fail "summary: $summary"
python3 - "$tmp/one.json" <<'PY' || fail "JSON: $(cat "$tmp/one.json")"
import json, sys
d = json.load(open(sys.argv[1]))
assert d["status"] == 0 and d["written"] == 40000, d
first = d["shared_files"][0]
assert first == {"file": "25.elm", "records": [8, 25, 1008, 2008, 3008, 4008, 5008, 6008, 7008, 8008], "record_count": 41}, first
assert len(d["shared_files"]) == 100 and d["shared_file_count"] > 900 and d["shared_records"] > 36000, d
PY

for source in forty.dat forty.dat.gz -; do
  for round in 1 2 3; do
    case="forty copies: 8 workers, $source, run $round"
    rm -rf "$tmp/eight"
    if [[ $source == - ]]; then
      status=0
      env -i PATH=/usr/bin:/bin LC_ALL=C "$program" convert --database - --output "$tmp/eight" \
        --mkdir --jobs 8 --json <"$tmp/forty.dat" >"$tmp/out" 2>"$tmp/err" || status=$?
    else
      run --database "$tmp/$source" --output "$tmp/eight" --mkdir --jobs 8 --json
    fi
    [[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
    masked "$tmp/eight" | cmp -s - "$tmp/one.txt" ||
      fail "the folders differ: $(masked "$tmp/eight" | diff "$tmp/one.txt" - | head -4)"
    python3 - "$tmp/one.json" "$tmp/out" <<'PY' || fail "JSON: $(cat "$tmp/out")"
import json, sys
one, eight = (json.load(open(name)) for name in sys.argv[1:])
for key in ("shared_files", "shared_file_count", "shared_records", "written", "status"):
    assert one[key] == eight[key], key
PY
  done
done

case="forty copies: a bad record stops 8 workers where it stops one"
zero_axis 20500 <"$tmp/forty.dat" >"$tmp/forty-bad.dat"
for jobs in 1 8; do
  rm -rf "$tmp/bad-$jobs"
  run --database "$tmp/forty-bad.dat" --output "$tmp/bad-$jobs" --mkdir --jobs "$jobs"
  [[ $status == 65 ]] || fail "$jobs workers: status $status: $(cat "$tmp/err")"
done
masked "$tmp/bad-8" | cmp -s - <(masked "$tmp/bad-1") ||
  fail "the folders differ: $(masked "$tmp/bad-8" | diff <(masked "$tmp/bad-1") - | head -4)"

# Stopped out of order, every file of a record up to "done to record N"
# holds what one worker writes up to N, and the files written after it are
# files no record up to N named.
case="forty copies: SIGTERM with 8 workers"
copies 300 >"$tmp/many-copies.dat"
mkdir -p "$tmp/sig-copies"
env -i PATH=/usr/bin:/bin LC_ALL=C "$program" convert --database "$tmp/many-copies.dat" \
  --output "$tmp/sig-copies" --jobs 8 --json </dev/null >"$tmp/out" 2>"$tmp/err" &
pid=$!
# Past the first copies, where most records name a file named before.
deadline=$((SECONDS + 60))
until (($(ls "$tmp/sig-copies" | wc -l) >= 1500)) || ((SECONDS > deadline)); do sleep 0.01; done
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[[ $status == 143 ]] || fail "status $status: $(cat "$tmp/err")"
whole_files_only "$tmp/sig-copies"
read -r done_to after < <(python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); print(d["done_to_record"] or 0, d["written_after"])' "$tmp/out")
((done_to > 10000)) || fail "done to record $done_to only: $(cat "$tmp/err")"
rm -rf "$tmp/upto"
run --database "$tmp/many-copies.dat" --output "$tmp/upto" --mkdir --jobs 1 --records "1-$done_to"
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
in_order=$(ls "$tmp/upto" | wc -l)
[[ $(ls "$tmp/sig-copies" | wc -l) == $((in_order + after)) ]] ||
  fail "$(ls "$tmp/sig-copies" | wc -l) files, but $in_order done to record $done_to and $after after it"
differ=$(cd "$tmp/upto" && for name in *; do
  cmp -s <(cut -c1-125 "$name") <(cut -c1-125 "$tmp/sig-copies/$name") || echo "$name"
done | head -3)
[[ -z $differ ]] || fail "done to record $done_to, yet not as one worker leaves them: $differ"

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
