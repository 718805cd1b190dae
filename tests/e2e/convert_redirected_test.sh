#!/usr/bin/env bash
# `vantrel convert` as scripts and cron run it, without a terminal: the same
# ELM bytes as the interactive block run (stamp aside) for the shared
# fixtures; a cron-like environment with one summary line; the JSON
# summary read by a JSON parser; usage errors; a bad record with and
# without --keep-going and its rejects file; --prune beside files that are
# not its own; signals between two files.
# Usage: convert_redirected_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
real=$E2E_REAL_LINES
demo=$E2E_DEMO_DATABASE

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
case=""
command -v python3 >/dev/null ||
  skip "python3 is not installed (tools/install-deps test installs it); it reads the JSON summary"

# The program with nothing of this machine: no terminal, a home of its own.
run() {  # run DIR ARGS...: status in $status, streams in DIR/out and DIR/err
  local dir=$1
  shift
  status=0
  (cd "$dir" && env -i PATH=/usr/bin:/bin HOME="$dir/home" LC_ALL=C VANTREL_DRIVE_C="$dir/c" \
    "$program" "$@" </dev/null >"$dir/out" 2>"$dir/err") || status=$?
}
new_dir() {  # new_dir NAME: a fresh folder with c/, home/ and elm/
  dir="$tmp/$1"
  mkdir -p "$dir/c/data" "$dir/c/elm" "$dir/home" "$dir/elm"
}
one_line() {  # one_line FILE: exactly one line, which is printed
  [[ $(wc -l <"$1") == 1 ]] || fail "$(basename "$1") holds $(wc -l <"$1") lines: $(cat "$1")"
  cat "$1"
}
# An ELM file without its stamp's date and time (columns 138-157).
unstamped() { { head -c 137 "$1"; tail -c +158 "$1"; } | od -An -c; }

# ---- the same files as the interactive block run --------------------------
same_as_block() {  # same_as_block NAME DATABASE-FILE
  case="same bytes: $1"
  new_dir "$1"
  cp "$2" "$dir/c/data/astorb.dat"
  printf 'c:\\data\r\nc:\\elm\r\n' >"$dir/c/Quimbel.ini"
  mkdir -p "$dir/block"
  printf 'x\n\nb\n1\n999999\n' | env -i PATH=/usr/bin:/bin HOME="$dir/home" LC_ALL=C \
    VANTREL_DRIVE_C="$dir/c" "$program" >"$dir/block.out" 2>&1 ||
    fail "the block run ended with $?: $(tail -c 300 "$dir/block.out")"
  mv "$dir/c/elm" "$dir/block-elm"
  mkdir "$dir/c/elm"
  # The folders of the settings file, as the block run had them.
  run "$dir" convert
  [[ $status == 0 ]] || fail "status $status: $(cat "$dir/err")"
  local names
  names=$(ls "$dir/block-elm")
  [[ -n $names ]] || fail "the block run wrote nothing"
  [[ $(ls "$dir/c/elm") == "$names" ]] || fail "convert wrote $(ls "$dir/c/elm" | xargs), block $(echo $names)"
  for name in $names; do
    [[ $(unstamped "$dir/c/elm/$name") == "$(unstamped "$dir/block-elm/$name")" ]] ||
      fail "$name differs from the block run's"
  done
  [[ ! -s $dir/out ]] || fail "standard output: $(cat "$dir/out")"
}
grep -v '^#' "$real" | awk 'length($0) == 267' >"$tmp/current.dat"
grep -v '^#' "$real" | awk 'length($0) == 266' | sed 's/$/\r/' >"$tmp/original-crlf.dat"
same_as_block current "$tmp/current.dat"
same_as_block original-crlf "$tmp/original-crlf.dat"
same_as_block demo "$demo"
# From the gzip file the publisher ships: the same files as the block run
# of the plain one.
case="same bytes from gzip"
gzip -c "$tmp/current.dat" >"$tmp/current.dat.gz"
new_dir gzip
run "$dir" convert --database "$tmp/current.dat.gz" --output elm
[[ $status == 0 ]] || fail "status $status: $(cat "$dir/err")"
for name in $(ls "$tmp/current/block-elm"); do
  [[ $(unstamped "$dir/elm/$name") == "$(unstamped "$tmp/current/block-elm/$name")" ]] ||
    fail "$name from the gzip file differs from the block run's"
done
[[ $(ls "$dir/elm") == "$(ls "$tmp/current/block-elm")" ]] || fail "files: $(ls "$dir/elm" | xargs)"
# The settings file's folder holding only ASTORB.DAT.GZ, in capitals.
case="settings folder with only the gzip file"
new_dir gzip-settings
cp "$tmp/current.dat.gz" "$dir/c/data/ASTORB.DAT.GZ"
printf 'c:\\data\r\nc:\\elm\r\n' >"$dir/c/Quimbel.ini"
run "$dir" convert
[[ $status == 0 ]] || fail "status $status: $(cat "$dir/err")"
[[ $(ls "$dir/c/elm") == "$(ls "$tmp/current/block-elm")" ]] || fail "files: $(ls "$dir/c/elm" | xargs)"
# Standard input, plain and gzip.
for source in current.dat current.dat.gz; do
  case="standard input: $source"
  new_dir "stdin-$source"
  status=0
  (cd "$dir" && env -i PATH=/usr/bin:/bin "$program" convert --database - --output elm \
    <"$tmp/$source" >"$dir/out" 2>"$dir/err") || status=$?
  [[ $status == 0 ]] || fail "status $status: $(cat "$dir/err")"
  [[ $(ls "$dir/elm") == "$(ls "$tmp/current/block-elm")" ]] || fail "files: $(ls "$dir/elm" | xargs)"
  one_line "$dir/err" >/dev/null
done

# ---- cron: no terminal, no settings file, one summary line ----------------
case="cron-like run"
new_dir cron
cp "$tmp/current.dat" "$dir/astorb.dat"
cp "$tmp/current.dat.gz" "$dir/astorb.dat.gz"
status=0
(cd "$dir" && env -i PATH=/usr/bin:/bin "$program" convert --database astorb.dat.gz --output elm \
  </dev/null >"$dir/out" 2>"$dir/err") || status=$?
[[ $status == 0 ]] || fail "status $status: $(cat "$dir/err")"
[[ ! -s $dir/out ]] || fail "standard output: $(cat "$dir/out")"
line=$(one_line "$dir/err")
# (A rate only after a second of work, which ten records take only on a
# slow machine.) Ceres comes twice, the last record's line stands in 1.elm.
[[ $line =~ ^vantrel:\ 10\ written,\ 0\ skipped\ by\ filter,\ 0\ rejected,\ 0\ pruned\;\ 10\ records\ in\ [0-9.]+\ s(\ \([0-9]+\ files/s\))?\;\ 2\ records\ wrote\ a\ file\ another\ record\ of\ this\ run\ wrote:\ 1\.elm\ \(records\ 1,\ 10\)$ ]] ||
  fail "summary: $line"
[[ $(ls "$dir/elm" | wc -l) == 9 ]] || fail "files: $(ls "$dir/elm" | xargs)"
[[ ! -e $dir/home/Quimbel.ini && ! -e $dir/c/Quimbel.ini ]] || fail "a settings file was written"
for name in $(ls "$dir/elm"); do
  [[ $(stat -c %s "$dir/elm/$name") == 163 ]] || fail "$name is not 163 bytes"
done
# Without HOME and without any drive, the two options are enough.
status=0
(cd "$dir" && env -i PATH=/usr/bin:/bin "$program" convert --database astorb.dat --output elm \
  --quiet </dev/null >"$dir/out" 2>"$dir/err") || status=$?
[[ $status == 0 && ! -s $dir/err && ! -s $dir/out ]] || fail "no HOME: status $status: $(cat "$dir/err")"

# ---- the JSON summary -----------------------------------------------------
case="JSON summary"
run "$dir" convert --database astorb.dat --output elm --json --numbers 1-500 --names '1927 la'
[[ $status == 0 ]] || fail "status $status: $(cat "$dir/err")"
python3 - "$dir/out" <<'EOF' || fail "the JSON summary: $(cat "$dir/out")"
import json, sys
text = open(sys.argv[1]).read()
assert text.count("\n") == 1 and text.endswith("\n"), "not one line"
summary = json.loads(text)
expected = {"status": 0, "records": 10, "converted": 7, "written": 7, "skipped_by_filter": 3,
            "rejected": 0, "pruned": 0, "left_alone": [], "left_alone_count": 0,
            "prune_note": None, "dry_run": False, "interrupted": False, "signal": None,
            "error": None, "unchanged": 0, "done_to_record": None, "written_after": 0,
            "shared_files": [{"file": "1.elm", "records": [1, 10], "record_count": 2}],
            "shared_file_count": 1, "shared_records": 2, "not_found": []}
for key, value in expected.items():
    assert summary[key] == value, (key, summary[key], value)
assert isinstance(summary["elapsed_seconds"], float) and summary["elapsed_seconds"] >= 0
assert isinstance(summary["files_per_second"], float)
assert set(summary) == set(expected) | {"elapsed_seconds", "files_per_second"}, sorted(summary)
EOF
one_line "$dir/err" >/dev/null

# ---- a cut or corrupt gzip file: an error naming the file, never a short run
case="truncated gzip"
numbered_records 20000 | gzip -c >"$tmp/whole.gz"
size=$(stat -c %s "$tmp/whole.gz")
head -c $((size / 2)) "$tmp/whole.gz" >"$dir/cut.gz"
rm -rf "$dir/elm" && mkdir "$dir/elm"
run "$dir" convert --database cut.gz --output elm --json
[[ $status == 65 ]] || fail "status $status: $(cat "$dir/err")"
message=$(head -n1 "$dir/err")
[[ $message == "vantrel: "*"cut.gz"* ]] || fail "the message does not name the file: $message"
[[ $(wc -l <"$dir/err") == 2 ]] || fail "standard error: $(cat "$dir/err")"
python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); assert d["status"] == 65 and d["error"], d' \
  "$dir/out" || fail "JSON: $(cat "$dir/out")"
[[ -z $(find "$dir/elm" -type f ! -size 163c) ]] || fail "a file that is not whole"
written=$(ls "$dir/elm" | wc -l)
((written < 20000)) || fail "all 20000 records from half a file"
case="corrupt gzip"
{ head -c 100 "$tmp/whole.gz"; printf 'garbage%.0s' {1..50}; tail -c +500 "$tmp/whole.gz"; } >"$dir/bad.gz"
run "$dir" convert --database bad.gz --output elm --dry-run
[[ $status == 65 ]] || fail "status $status: $(cat "$dir/err")"
[[ $(head -n1 "$dir/err") == "vantrel: "*"bad.gz"* ]] || fail "message: $(head -n1 "$dir/err")"

# ---- usage errors ----------------------------------------------------------
case="usage errors"
for args in "convert --records 5-1" "convert --numbers x" "convert --prune --numbers 1" \
            "convert --progress=loud" "convert --unknown" "convert extra" "convrt"; do
  # shellcheck disable=SC2086 # one row, several arguments
  run "$dir" $args
  [[ $status == 64 ]] || fail "'$args': status $status"
  [[ ! -s $dir/out ]] || fail "'$args' wrote to standard output"
  [[ $(one_line "$dir/err") == "vantrel: "* ]] || fail "'$args': $(cat "$dir/err")"
done
run "$dir" convert --database missing.dat --output elm
[[ $status == 66 ]] || fail "a missing database: status $status"
[[ $(head -n1 "$dir/err") == "vantrel: $dir/missing.dat: File not found (error 53)" ]] ||
  fail "a missing database: $(cat "$dir/err")"

# ---- a bad record ----------------------------------------------------------
case="bad record"
new_dir bad
# Record 4 (433 Eros) loses its semimajor axis (columns 169-181).
awk 'NR == 4 { $0 = substr($0, 1, 168) "             " substr($0, 182) } { print }' \
  "$tmp/current.dat" >"$dir/astorb.dat"
run "$dir" convert --database astorb.dat --output elm --rejects rejects.txt
[[ $status == 65 ]] || fail "status $status without --keep-going"
[[ $(head -n1 "$dir/err") == "vantrel: record 4 (433 Eros): semimajor axis: 0, which divides by zero (error 11) (--keep-going skips such records)" ]] ||
  fail "message: $(head -n1 "$dir/err")"
[[ $(wc -l <"$dir/err") == 2 ]] || fail "more than the message and the summary: $(cat "$dir/err")"
[[ $(ls "$dir/elm" | xargs) == "1.elm 153.elm 4.elm" ]] || fail "files before the bad record: $(ls "$dir/elm" | xargs)"
printf '4\t433\tsemimajor axis: 0, which divides by zero (error 11)\t%s\n' "$(sed -n 4p "$dir/astorb.dat")" >"$dir/expected"
cmp -s "$dir/rejects.txt" "$dir/expected" || fail "rejects file: $(cat -A "$dir/rejects.txt")"
run "$dir" convert --database astorb.dat --output elm --rejects rejects.txt --keep-going --json
[[ $status == 2 ]] || fail "status $status with --keep-going"
[[ $(one_line "$dir/err") == "vantrel: 9 written, 0 skipped by filter, 1 rejected, 0 pruned;"* ]] ||
  fail "summary: $(cat "$dir/err")"
[[ $(ls "$dir/elm" | wc -l) == 8 && ! -e $dir/elm/433.elm ]] || fail "files: $(ls "$dir/elm" | xargs)"
cmp -s "$dir/rejects.txt" "$dir/expected" || fail "rejects file: $(cat -A "$dir/rejects.txt")"
python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); assert d["rejected"] == 1 and d["status"] == 2, d' \
  "$dir/out" || fail "JSON: $(cat "$dir/out")"

# ---- --prune beside what is not its own -------------------------------------
case="prune"
new_dir prune
cp "$tmp/current.dat" "$dir/astorb.dat"
# A line as this program writes one: the stamp at column 126.
elm_line="$(printf 'x%.0s' {1..125})Astorb.data 31-Dec-2026 12:00:00    "
for name in 2.elm 5.ELM 12.elm.bak notes.elm; do printf '%s\r\n' "$elm_line" >"$dir/elm/$name"; done
# 163 bytes of somebody's own: not this program's to remove.
printf 'x%.0s' {1..163} >"$dir/elm/7.elm"
printf 'other\r\n' >"$dir/elm/12.ELM"
printf '%s\r\n' "$elm_line" >"$dir/target.elm"
ln -s "$dir/target.elm" "$dir/elm/13.elm"
mkdir "$dir/elm/14.elm"
run "$dir" convert --database astorb.dat --output elm --prune
[[ $status == 0 ]] || fail "status $status: $(cat "$dir/err")"
line=$(one_line "$dir/err")
[[ $line == *"2 pruned;"*"; left alone: 12.ELM (7 bytes), 13.elm (not a regular file), 14.elm (a folder), 7.elm (not an ELM file of this program)" ]] ||
  fail "summary: $line"
[[ ! -e $dir/elm/2.elm && ! -e $dir/elm/5.ELM ]] || fail "stale files were kept"
for name in 12.ELM 12.elm.bak notes.elm 13.elm 14.elm 7.elm; do
  [[ -e $dir/elm/$name || -L $dir/elm/$name ]] || fail "$name was removed"
done
[[ -L $dir/elm/13.elm && -d $dir/elm/14.elm && $(cat "$dir/elm/12.ELM") == other* ]] ||
  fail "a lookalike was changed"
[[ $(cat "$dir/target.elm") == "$elm_line"* ]] || fail "the link's target was touched"

# ---- signals between two files ---------------------------------------------
numbered_records 200000 >"$tmp/many.dat"
for signal in INT TERM HUP; do
  case="SIG$signal"
  new_dir "sig-$signal"
  (cd "$dir" && exec env -i PATH=/usr/bin:/bin HOME="$dir/home" "$program" convert \
    --database "$tmp/many.dat" --output elm --prune --json </dev/null >"$dir/out" 2>"$dir/err") &
  pid=$!
  deadline=$((SECONDS + 60))
  until [[ -n $(ls "$dir/elm" | head -c 1) ]] || ((SECONDS > deadline)); do sleep 0.01; done
  kill -"$signal" "$pid"
  status=0
  wait "$pid" || status=$?
  want=$((128 + $(kill -l "$signal")))
  [[ $status == "$want" ]] || fail "status $status, expected $want: $(cat "$dir/err")"
  line=$(one_line "$dir/err")
  [[ $line == *"; interrupted by SIG$signal; not pruned: the run was interrupted" ]] || fail "summary: $line"
  written=$(ls "$dir/elm" | wc -l)
  ((written >= 1 && written < 200000)) || fail "$written files"
  [[ $line == "vantrel: $written written,"* ]] || fail "the summary counts other than $written files: $line"
  # Only whole files, no temporary one; the last is a complete line.
  [[ -z $(find "$dir/elm" -type f ! -size 163c) ]] || fail "a file that is not whole: $(find "$dir/elm" -type f ! -size 163c)"
  [[ -z $(ls -A "$dir/elm" | grep -v '^[0-9]*\.elm$') ]] || fail "stray files: $(ls -A "$dir/elm" | grep -v '^[0-9]*\.elm$')"
  python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); assert d["interrupted"] and d["signal"] == sys.argv[2], d' \
    "$dir/out" "SIG$signal" || fail "JSON: $(cat "$dir/out")"
done
# ---- a signal while standard input sends nothing ----------------------------
# The records that came are written, then the pipe stays open and silent:
# SIGINT ends the run there, its summary counting the files written.
case="SIGINT on a silent pipe"
new_dir stalled
mkfifo "$dir/feed"
(cd "$dir" && exec env -i PATH=/usr/bin:/bin "$program" convert --database - --output elm \
  <"$dir/feed" >"$dir/out" 2>"$dir/err") &
pid=$!
exec 3>"$dir/feed"
head -n 5000 "$tmp/many.dat" >&3
deadline=$((SECONDS + 60))
until (($(ls "$dir/elm" | wc -l) >= 3900)) || ((SECONDS > deadline)); do sleep 0.05; done
kill -INT "$pid"
status=0
wait "$pid" || status=$?
exec 3>&-
[[ $status == 130 ]] || fail "status $status: $(cat "$dir/err")"
written=$(ls "$dir/elm" | wc -l)
((written >= 3900)) || fail "only $written files of the records that came"
[[ $(one_line "$dir/err") == "vantrel: $written written, 0 skipped by filter, 0 rejected, 0 pruned; $written records in "*"; interrupted by SIGINT" ]] ||
  fail "summary with $written files: $(cat "$dir/err")"
# ---- a signal while the names come from a silent pipe ----------------------
# The names are read before anything is written; SIGTERM while the pipe
# sends nothing ends the run at once, not when the writer gives up, and no
# file is written after it.
case="SIGTERM while --names-from - waits"
new_dir names-stalled
mkfifo "$dir/names"
(cd "$dir" && exec env -i PATH=/usr/bin:/bin "$program" convert --database "$tmp/many.dat" \
  --output elm --names-from - <"$dir/names" >"$dir/out" 2>"$dir/err") &
pid=$!
exec 3>"$dir/names"
# Once its handlers are set (bit 15 of SigCgt: SIGTERM), a signal reaches
# the run instead of ending the process outright.
deadline=$((SECONDS + 30))
until (( (0x$(awk '/^SigCgt/ { print $2 }' /proc/$pid/status 2>/dev/null || echo 0) >> 14) & 1 )) ||
  ((SECONDS > deadline)); do sleep 0.01; done
kill -TERM "$pid"
deadline=$((SECONDS + 10))
while kill -0 "$pid" 2>/dev/null && ((SECONDS <= deadline)); do sleep 0.05; done
if kill -0 "$pid" 2>/dev/null; then
  kill -KILL "$pid"
  fail "still reading the names 10 s after SIGTERM"
fi
status=0
wait "$pid" || status=$?
exec 3>&-
[[ $status == 143 ]] || fail "status $status: $(cat "$dir/err")"
[[ -z $(ls "$dir/elm") ]] || fail "files written after the signal: $(ls "$dir/elm" | head -3)"
echo "PASS"
