#!/usr/bin/env bash
# vantrel.exe's update lock under Wine: two updates at once (the second
# waits, then ends with 75 naming the first, which goes on), a lock left by
# a run that was ended without a word (taken over at once), an empty lock
# file and one of text (both taken: what the file holds never decides), and
# a folder named update.lock (refused with what it is, left alone).
# Skipped without nginx or python3.
# Usage: update_lock_test.sh <vantrel-wine> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib/common.sh"
source "$here/../e2e/lib/web.sh"

case=""

web_need
update_scratch
web_start "$tmp"
proxy_start "$tmp"
url=http://127.0.0.1:$PROXY_PORT/astorb.dat.gz
lock=$cache/update.lock
first_pid=""
update_cleanup_more() { [[ -n $first_pid ]] && kill -KILL "$first_pid" 2>/dev/null || true; }

serve_records 40
case="first download"
run_update --url "$url" --quiet
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
[[ ! -e $lock ]] || fail "the lock was left"
serve_records 20000

# start_stalled: an update in the background that stalls after 10000 bytes;
# returns once the proxy has begun the stall.
start_stalled() {
  proxy_mode stall 10000
  : >"$tmp/proxy.log"
  env -i PATH=/usr/bin:/bin HOME="$tmp/home" LC_ALL=C "$program" update --output "$elm" \
    --cache "$cache" --url "$url" --retries 0 </dev/null >"$tmp/first.out" 2>"$tmp/first.err" &
  first_pid=$!
  local deadline=$((SECONDS + 60))
  until grep -q '^stalled' "$tmp/proxy.log"; do
    ((SECONDS < deadline)) || fail "the download did not reach the stall: $(cat "$tmp/first.err")"
    sleep 0.1
  done
}

case="two updates at once"
start_stalled
run_update --url "$url" --retries 0
[[ $status == 75 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q "^vantrel: another update is running (process [0-9]*, .*update.lock); try again later" "$tmp/err" ||
  fail "message: $(cat "$tmp/err")"
kill -0 "$first_pid" || fail "the first update ended"

case="a lock left by a run ended without a word"
kill -KILL "$first_pid"
wait "$first_pid" 2>/dev/null || true
first_pid=""
# Wine ends the Windows process with its Unix one; its handles go with it.
deadline=$((SECONDS + 20))
proxy_mode pass
# No record is bright enough to be written: the big file converts quickly.
until run_update --url "$url" --quiet --brighter-than -99; [[ $status != 75 ]]; do
  ((SECONDS < deadline)) || fail "the lock stayed held: $(cat "$tmp/err")"
  sleep 0.5
done
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "the copy differs"
[[ ! -e $lock ]] || fail "the lock was left"

for left in empty text; do
  case="a lock file left: $left"
  if [[ $left == empty ]]; then : >"$lock"; else echo "not a number" >"$lock"; fi
  run_update --url "$url" --force --quiet --brighter-than -99
  [[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
  [[ ! -e $lock ]] || fail "the lock was left"
done

case="a folder named update.lock"
mkdir "$lock"
echo mine >"$lock/note"
run_update --url "$url" --quiet
[[ $status == 73 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q "update.lock is a folder, not a lock file of vantrel update; remove it for updates to run" "$tmp/err" ||
  fail "message: $(cat "$tmp/err")"
[[ $(cat "$lock/note") == mine ]] || fail "the folder was touched"
echo PASS
