#!/usr/bin/env bash
# vantrel.exe convert under Wine, two guards of the ELM folder. The lock:
# while a conversion holds the folder (one that reads standard input, held
# between two parts of it), a second run with --prune into the same folder
# waits a short while, then ends with 75 and removes nothing; a dry run
# beside it goes on; a run killed with SIGKILL leaves no lock, and no file
# of ours is ever in the folder. The room: on a small tmpfs, new files that
# cannot fit are refused before the first write with 73, naming what they
# need and what is free (Windows keeps no count of files: the space alone);
# that part needs root and mount, and is skipped otherwise.
# Usage: convert_folder_guard_test.sh <vantrel-wine> <build-dir>
set -uo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib/common.sh"

tmp=$(mktemp -d)
first_pid=""
room=""
cleanup() {
  if [[ -n $first_pid ]]; then
    kill -KILL "$first_pid" 2>/dev/null
    exec 3<>"$tmp/go" && exec 3>&-
  fi
  [[ -n $room ]] && mountpoint -q "$room" && umount "$room"
  rm -rf "$tmp"
}
trap cleanup EXIT
FAIL_GOES_ON=1
failures=0
case=""

run() {  # run ARGS...: in $tmp; $status, $tmp/out, $tmp/err
  status=0
  (cd "$tmp" && env -i PATH="$PATH" HOME="$tmp/home" LC_ALL=C "$program" convert "$@" \
    </dev/null >"$tmp/out" 2>"$tmp/err") || status=$?
}

numbered_records 300 >"$tmp/astorb.dat"
head -n 20 "$tmp/astorb.dat" >"$tmp/small.dat"
mkfifo "$tmp/go"
elm=$tmp/elm

# start_first: a conversion of the 300 records from standard input, given
# the first 100, then held until something is written to $tmp/go; returns
# once those 100 files are there.
start_first() {
  mkdir -p "$elm"
  { head -n 100 "$tmp/astorb.dat"; read -r _ <"$tmp/go"; tail -n +101 "$tmp/astorb.dat"; } |
    (cd "$tmp" && exec env -i PATH="$PATH" HOME="$tmp/home" LC_ALL=C "$program" convert \
      --database - --output elm --jobs 1 >"$tmp/first.out" 2>"$tmp/first.err") &
  first_pid=$!
  local deadline=$((SECONDS + 60))
  until (($(ls "$elm" | wc -l) >= 100)); do
    if ((SECONDS > deadline)); then
      fail "the first run wrote $(ls "$elm" | wc -l) files: $(cat "$tmp/first.err")"
      return 1
    fi
    sleep 0.1
  done
}

case="a second run into a folder another run writes"
if start_first; then
  run --database small.dat --output elm --prune
  [[ $status == 75 ]] || fail "status $status: $(cat "$tmp/err")"
  grep -q "^vantrel: .*elm: another run is writing this folder; try again later" "$tmp/err" ||
    fail "message: $(cat "$tmp/err")"
  [[ -e $elm/100.elm ]] || fail "the second run pruned"
  run --database small.dat --output elm --prune --dry-run
  [[ $status == 0 ]] || fail "a dry run beside it: status $status: $(cat "$tmp/err")"
  echo go >"$tmp/go"
  first_status=0
  wait "$first_pid" || first_status=$?
  first_pid=""
  [[ $first_status == 0 ]] || fail "the first run: status $first_status: $(cat "$tmp/first.err")"
  [[ $(ls -A "$elm" | wc -l) == 300 ]] || fail "$(ls -A "$elm" | wc -l) entries: $(ls -A "$elm" | grep -v '^[0-9]*\.elm$')"
fi

case="after SIGKILL"
rm -rf "$elm"
if start_first; then
  # The subshell became the program (every step of vantrel-wine execs).
  kill -KILL "$first_pid" 2>/dev/null
  exec 3<>"$tmp/go"
  exec 3>&-
  wait "$first_pid" 2>/dev/null
  first_pid=""
  run --database small.dat --output elm --prune
  [[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
  [[ $(ls "$elm" | wc -l) == 20 ]] || fail "$(ls "$elm" | wc -l) files after the prune"
fi

case="no room for the new files"
room=$tmp/room
mkdir -p "$room"
if mount_tmpfs "$room" size=256k,nr_inodes=10000,mode=0755; then
  run --database astorb.dat --output room
  [[ $status == 73 ]] || fail "status $status: $(cat "$tmp/err")"
  grep -qE "^vantrel: .*room: 300 new files need 1\.2 MB; its file system has [0-9]+ kB free$" "$tmp/err" ||
    fail "message: $(cat "$tmp/err")"
  [[ -z $(ls -A "$room") ]] || fail "written: $(ls -A "$room" | head -3)"
  run --database astorb.dat --output room --records 1-20
  [[ $status == 0 && $(ls "$room" | wc -l) == 20 ]] || fail "20 files: status $status: $(cat "$tmp/err")"
else
  echo "SKIP: the no-room case: $mount_problem"
  ((failures == 0)) && exit 77
fi

((failures == 0)) || exit 1
echo "PASS"
