#!/usr/bin/env bash
# `vantrel update` stopped by SIGTERM in the middle of a download (status
# 143, the kept copy whole and unchanged, the .part a beginning of the
# served file, and the next run resumes it), and two updates at once: the
# second waits a short time, then ends with 75 saying another update is
# running, while the first goes on. An update whose ELM folder another run
# is writing (a `vantrel convert`) ends the same way, naming that run.
# Skipped without nginx or python3.
# Usage: update_signal_lock_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/web.sh"

case=""

web_need
update_scratch
web_start "$tmp"
proxy_start "$tmp"
url=http://127.0.0.1:$PROXY_PORT/astorb.dat.gz
first_pid=""
update_cleanup_more() {
  [[ -n $first_pid ]] && kill -KILL "$first_pid" 2>/dev/null
  # A convert's feeder that waits on the FIFO ends once it is opened.
  if [[ -p $tmp/go ]]; then exec 3<>"$tmp/go" && exec 3>&-; fi
  return 0
}

serve_records 40
run_update --url "$url" --quiet
[[ $status == 0 ]] || fail "first download: status $status: $(cat "$tmp/err")"
cp "$cache/astorb.dat.gz" "$tmp/kept-before"
serve_records 20000

# start_stalled: an update in the background that stalls after 10000 bytes;
# returns once the proxy has begun the stall.
start_stalled() {
  proxy_mode stall 10000
  : >"$tmp/proxy.log"
  env -i PATH=/usr/bin:/bin HOME="$tmp/home" LC_ALL=C "$program" update --output "$elm" \
    --cache "$cache" --url "$url" --retries 0 </dev/null >"$tmp/first.out" 2>"$tmp/first.err" &
  first_pid=$!
  local deadline=$((SECONDS + 20))
  until grep -q '^stalled' "$tmp/proxy.log"; do
    ((SECONDS < deadline)) || fail "the download did not reach the stall: $(cat "$tmp/first.err")"
    sleep 0.05
  done
}

case="two updates at once"
start_stalled
run_update --url "$url" --retries 0
[[ $status == 75 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q "^vantrel: another update is running (process $first_pid, $cache/update.lock); try again later$" "$tmp/err" ||
  fail "message: $(cat "$tmp/err")"
kill -0 "$first_pid" || fail "the first update ended"
cmp -s "$cache/astorb.dat.gz" "$tmp/kept-before" || fail "the kept copy changed"

case="SIGTERM during the download"
kill -TERM "$first_pid"
first_status=0
wait "$first_pid" || first_status=$?
first_pid=""
[[ $first_status == 143 ]] || fail "status $first_status: $(cat "$tmp/first.err")"
grep -q "^vantrel: $url: stopped by signal 15; $cache/astorb.dat.gz.part keeps what came for the next run$" "$tmp/first.err" ||
  fail "message: $(cat "$tmp/first.err")"
cmp -s "$cache/astorb.dat.gz" "$tmp/kept-before" || fail "the kept copy changed"
[[ $(stat -c %s "$cache/astorb.dat.gz.part") == 10000 ]] || fail ".part holds $(stat -c %s "$cache/astorb.dat.gz.part") bytes"
cmp -s "$cache/astorb.dat.gz.part" <(head -c 10000 "$tmp/www/astorb.dat.gz") || fail ".part is not the file's beginning"
[[ ! -e $cache/update.lock ]] || fail "the lock was left"
[[ -z $(find "$cache" -name '.vantrel-*') ]] || fail "a temporary file was left: $(ls -A "$cache")"

case="resumed after SIGTERM"
proxy_mode pass
: >"$tmp/proxy.log"
run_update --url "$url" --quiet
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q "Range: bytes=10000-" "$tmp/proxy.log" || fail "no Range request: $(cat "$tmp/proxy.log")"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "the copy differs"

case="a lock left by a killed run"
serve_records 20001
start_stalled
kill -KILL "$first_pid"
wait "$first_pid" 2>/dev/null || true
first_pid=""
[[ -e $cache/update.lock ]] || fail "no lock left by SIGKILL to test with"
proxy_mode pass
run_update --url "$url" --quiet
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "the copy differs"

case="an update while a convert writes the ELM folder"
elm=$tmp/elm-held
mkdir -p "$elm"
mkfifo "$tmp/go"
{ numbered_records 100; read -r _ <"$tmp/go"; } |
  env -i PATH=/usr/bin:/bin LC_ALL=C "$program" convert --database - --output "$elm" --jobs 1 \
    >"$tmp/first.out" 2>"$tmp/first.err" &
first_pid=$!
deadline=$((SECONDS + 20))
until (($(ls "$elm" | wc -l) >= 100)); do
  ((SECONDS < deadline)) || fail "the convert wrote $(ls "$elm" | wc -l) files: $(cat "$tmp/first.err")"
  sleep 0.05
done
run_update --url "$url" --prune --force
[[ $status == 75 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q "^vantrel: $elm: another run is writing this folder (process $first_pid); try again later$" "$tmp/err" ||
  fail "message: $(cat "$tmp/err")"
[[ $(ls "$elm" | wc -l) == 100 ]] || fail "$(ls "$elm" | wc -l) files in the convert's folder"
echo go >"$tmp/go"
first_status=0
wait "$first_pid" || first_status=$?
first_pid=""
[[ $first_status == 0 ]] || fail "the convert: status $first_status: $(cat "$tmp/first.err")"
echo PASS
