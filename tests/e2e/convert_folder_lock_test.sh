#!/usr/bin/env bash
# Two runs that write one ELM folder at once: while a conversion holds the
# folder (here one that reads standard input, held between two parts of
# it), a second `vantrel convert --prune` into the same folder waits a
# short while, then ends with 75 naming the first by its process number,
# and removes nothing; a dry run beside it takes no lock and goes on. The
# first then ends as if alone. The lock is the folder itself: no file of
# ours appears in it, and a run killed with SIGKILL leaves no lock behind.
# Usage: convert_folder_lock_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"

tmp=$(mktemp -d)
first_pid=""
# The first run's feeder may wait on $tmp/go: opening it lets the feeder end.
cleanup() {
  if [[ -n $first_pid ]]; then
    kill -KILL "$first_pid" 2>/dev/null || true
    exec 3<>"$tmp/go" && exec 3>&-
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
case=""
elm="$tmp/elm"

run() {  # run ARGS...: status in $status, streams in $tmp/out, $tmp/err
  status=0
  env -i PATH=/usr/bin:/bin LC_ALL=C "$program" convert "$@" </dev/null >"$tmp/out" \
    2>"$tmp/err" || status=$?
}

numbered_records 3000 >"$tmp/astorb.dat"
head -n 20 "$tmp/astorb.dat" >"$tmp/small.dat"
mkfifo "$tmp/go"

# start_first: a conversion of the 3000 records from standard input, given
# the first 100 and then held until something is written to $tmp/go;
# returns once it has written those 100 files.
start_first() {
  mkdir -p "$elm"
  { head -n 100 "$tmp/astorb.dat"; read -r _ <"$tmp/go"; tail -n +101 "$tmp/astorb.dat"; } |
    env -i PATH=/usr/bin:/bin LC_ALL=C "$program" convert --database - --output "$elm" \
      --jobs 1 >"$tmp/first.out" 2>"$tmp/first.err" &
  first_pid=$!
  local deadline=$((SECONDS + 30))
  until (($(ls "$elm" | wc -l) >= 100)); do
    ((SECONDS < deadline)) || fail "the first run wrote $(ls "$elm" | wc -l) files: $(cat "$tmp/first.err")"
    sleep 0.05
  done
}

case="a second run into the folder"
start_first
started=$SECONDS
run --database "$tmp/small.dat" --output "$elm" --prune
[[ $status == 75 ]] || fail "status $status: $(cat "$tmp/err")"
((SECONDS - started >= 4)) || fail "it did not wait"
[[ $(cat "$tmp/err") == "vantrel: $elm: another run is writing this folder (process $first_pid); try again later"* ]] ||
  fail "message: $(cat "$tmp/err")"
[[ $(ls "$elm" | wc -l) -ge 100 && -e $elm/100.elm ]] || fail "the second run pruned: $(ls "$elm" | wc -l) files"

case="a dry run beside it"
run --database "$tmp/small.dat" --output "$elm" --prune --dry-run
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
[[ $(cat "$tmp/err") == "vantrel: dry run: 20 converted, nothing written, 0 skipped by filter, 0 rejected, "*" to prune; "* ]] ||
  fail "summary: $(cat "$tmp/err")"

case="the first run, let go on"
echo go >"$tmp/go"
first_status=0
wait "$first_pid" || first_status=$?
first_pid=""
[[ $first_status == 0 ]] || fail "status $first_status: $(cat "$tmp/first.err")"
[[ $(ls -A "$elm" | wc -l) == 3000 ]] || fail "$(ls -A "$elm" | wc -l) entries in the folder"
[[ -z $(ls -A "$elm" | grep -v '^[0-9]*\.elm$') ]] || fail "a file of ours in the folder: $(ls -A "$elm" | grep -v '^[0-9]*\.elm$')"

case="after SIGKILL"
rm -rf "$elm"
start_first
kill -KILL "$first_pid"
# The feeder's wait ends (and its writes to nobody): the job is over.
exec 3<>"$tmp/go"
exec 3>&-
wait "$first_pid" 2>/dev/null || true
first_pid=""
started=$SECONDS
run --database "$tmp/small.dat" --output "$elm" --prune
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
((SECONDS - started < 4)) || fail "it waited for a lock nobody held"
[[ $(ls "$elm" | wc -l) == 20 ]] || fail "$(ls "$elm" | wc -l) files after the prune"
echo "PASS"
