#!/usr/bin/env bash
# The cache folder's update.lock is a lock the system holds for a running
# update, never a file whose content decides: whatever a killed run or a
# power cut left there (nothing, a half-written number, text, the number
# of a process that now runs something else) the next update runs; a lock
# file with another hard link is let go, never written into. What is no
# lock file of ours (a folder, a FIFO, a symbolic link) is refused at once
# with what it is, never waited on, written through or removed. Two
# updates at once are in update_signal_lock_test.sh. Skipped without nginx
# or python3.
# Usage: update_lock_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/web.sh"

case=""

web_need
update_scratch
web_start "$tmp"
url=http://127.0.0.1:$WEB_PORT/astorb.dat.gz
serve_records 20
lock=$cache/update.lock

case="first download"
run_update --url "$url" --quiet
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
[[ ! -e $lock ]] || fail "the lock was left"

sleep 30 &
sleeper=$!
update_cleanup_more() { kill "$sleeper" 2>/dev/null || true; }
for left in empty garbage live-process gone-process half-number; do
  case="a lock file left: $left"
  case $left in
    empty) : >"$lock" ;;
    garbage) printf 'not a number\n' >"$lock" ;;
    live-process) echo "$sleeper" >"$lock" ;;  # a process that is no update
    gone-process) echo 999999999 >"$lock" ;;
    half-number) printf '12' >"$lock" ;;
  esac
  run_update --url "$url" --force --quiet
  [[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
  [[ ! -e $lock ]] || fail "the lock was left: $(ls -l "$lock")"
done

# refused WHAT: the update ends at once with 73 naming WHAT, fetches nothing.
refused() {
  : >"$tmp/nginx-access.log"
  SECONDS=0
  timeout 20 env -i PATH=/usr/bin:/bin HOME="$tmp/home" LC_ALL=C "$program" update --url "$url" \
    --output "$elm" --cache "$cache" --quiet </dev/null >"$tmp/out" 2>"$tmp/err" && status=0 || status=$?
  [[ $status == 73 ]] || fail "status $status: $(cat "$tmp/err")"
  [[ $(cat "$tmp/err") == "vantrel: $lock $1, not a lock file of vantrel update; remove it for updates to run" ]] ||
    fail "message: $(cat "$tmp/err")"
  ((SECONDS < 5)) || fail "waited ${SECONDS}s"
  [[ ! -s $tmp/nginx-access.log ]] || fail "a request was sent"
}

case="a folder named update.lock"
mkdir "$lock"
echo mine >"$lock/note"
refused "is a folder"
[[ $(cat "$lock/note") == mine ]] || fail "the folder was touched"
rm -r "$lock"

case="a FIFO named update.lock"
mkfifo "$lock"
refused "is a FIFO"
[[ -p $lock ]] || fail "the FIFO is gone"
rm "$lock"

case="a symbolic link named update.lock"
echo "someone's file" >"$tmp/target"
ln -s "$tmp/target" "$lock"
refused "is a symbolic link"
[[ $(cat "$tmp/target") == "someone's file" && -L $lock ]] || fail "the link or its target changed"
rm "$lock"
ln -s "$tmp/nowhere" "$lock"
refused "is a symbolic link"
[[ ! -e $tmp/nowhere ]] || fail "a file was made through the dangling link"
rm "$lock"

case="a lock file with another hard link"
echo "someone's file" >"$tmp/other"
ln "$tmp/other" "$lock"
run_update --url "$url" --force --quiet
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
[[ $(cat "$tmp/other") == "someone's file" ]] || fail "the other file changed"
[[ ! -e $lock ]] || fail "the lock was left"

case="free again"
run_update --url "$url" --quiet
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
echo PASS
