#!/usr/bin/env bash
# What `vantrel update` tries again against nginx on loopback: a 503 or a
# 429 with a Retry-After of seconds, of a date (counted from the answer's
# own Date) and of a day (held to the longest wait, beyond --max-time
# here), each read through the platform's client (libcurl, or WinHTTP
# under Wine); and a 501, which no wait mends, asked once and left to the
# next run (75). Skipped without
# nginx.
# Usage: update_retry_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/web.sh"

case=""

web_need
update_scratch
web_start "$tmp"
base=http://127.0.0.1:$WEB_PORT

# asked NAME: how many requests nginx logged for /NAME.
asked() { grep -c "\"GET /$1 " "$tmp/nginx-access.log" || true; }

case="Retry-After in seconds"
run_update --url "$base/busy.gz" --retries 1 --retry-wait 30
[[ $status == 75 ]] || fail "status $status: $(cat "$tmp/err")"
grep -qF "vantrel: $base/busy.gz: HTTP 503 (the server's trouble, for now); trying again in 0:01, as the server asked" \
  "$tmp/err" || fail "message: $(cat "$tmp/err")"
[[ $(asked busy.gz) == 2 ]] || fail "$(asked busy.gz) requests"

case="Retry-After a date"
run_update --url "$base/busy-until.gz" --retries 1 --retry-wait 30
[[ $status == 75 ]] || fail "status $status: $(cat "$tmp/err")"
grep -qF "trying again in 0:00, as the server asked" "$tmp/err" || fail "message: $(cat "$tmp/err")"
[[ $(asked busy-until.gz) == 2 ]] || fail "$(asked busy-until.gz) requests"

case="Retry-After a day"
run_update --url "$base/busy-long.gz" --retries 3 --retry-wait 1 --max-time 60
[[ $status == 75 ]] || fail "status $status: $(cat "$tmp/err")"
grep -qF "vantrel: $base/busy-long.gz: HTTP 429 (the server's trouble, for now); no time left for another try within --max-time (60 seconds)" \
  "$tmp/err" || fail "message: $(cat "$tmp/err")"
[[ $(asked busy-long.gz) == 1 ]] || fail "$(asked busy-long.gz) requests"

case="501"
run_update --url "$base/not-implemented.gz" --retries 3 --retry-wait 0
[[ $status == 75 ]] || fail "status $status: $(cat "$tmp/err")"
grep -qF "vantrel: $base/not-implemented.gz: HTTP 501 (the server's fault; not tried again before the next run)" "$tmp/err" || fail "message: $(cat "$tmp/err")"
[[ $(asked not-implemented.gz) == 1 ]] || fail "$(asked not-implemented.gz) requests"
[[ ! -e $cache/astorb.dat.gz ]] || fail "a kept copy"
echo PASS
