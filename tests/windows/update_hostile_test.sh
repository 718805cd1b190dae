#!/usr/bin/env bash
# vantrel.exe's `update` under Wine, through WinHTTP, against a hostile
# server (the fault proxy in front of nginx on loopback): a 206 of another
# file and a 206 nobody asked for never reach the part, a body that
# trickles in just above the stall rate ends at --max-time, an ETag with a
# carriage return is not sent back and a date with ESC and BEL is never
# shown raw, a megabyte of headers is refused at once, a hard link in
# place of the part is never written through, and a missing --ca-file is
# 66. Skipped without nginx or python3.
# Usage: update_hostile_test.sh <vantrel-wine> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib/common.sh"
source "$here/../e2e/lib/web.sh"

case=""
FAIL_GOES_ON=1
failures=0

web_need
update_scratch
web_start "$tmp"
proxy_start "$tmp"
url=http://127.0.0.1:$PROXY_PORT/astorb.dat.gz
# No record is bright enough to be written: a big file, converted quickly.
quick=(--brighter-than -99)

serve_records 20000
numbered_records 20000 | gzip -n -1 >"$tmp/www/other.gz"
size=$(stat -c %s "$tmp/www/astorb.dat.gz")

guarded_update() {
  local guard=$1
  shift
  status=0
  timeout -k 5 "$guard" env -i PATH=/usr/bin:/bin HOME="$tmp/home" LC_ALL=C "$program" update \
    --output "$elm" --mkdir --cache "$cache" "$@" </dev/null >"$tmp/out" 2>"$tmp/err" || status=$?
}
gets() { grep -c '^GET' "$tmp/proxy.log" || true; }
no_raw_controls() { ! LC_ALL=C grep -q '[^[:print:]	]' "$1"; }
# Standard error as its lines, without the CR that Wine's streams may add.
err_text() { tr -d '\r' <"$tmp/err"; }

cut_part() {
  rm -rf "$cache"
  proxy_mode close-after 20000
  run_update --url "$url" --retries 0 --quiet "${quick[@]}"
  [[ $status == 75 && $(stat -c %s "$cache/astorb.dat.gz.part") == 20000 ]] ||
    fail "the cut transfer: status $status: $(err_text)"
  proxy_mode pass
  : >"$tmp/proxy.log"
}

case="a 206 of another file"
cut_part
proxy_mode splice-other other.gz
run_update --url "$url" "${quick[@]}" --json
[[ $status == 0 ]] || fail "status $status: $(err_text)"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "a spliced copy"
[[ $(gets) == 2 ]] || fail "not restarted from byte 0: $(cat "$tmp/proxy.log")"
grep -q '"result":"downloaded","bytes":'"$size"',' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"

case="a 206 to a request without Range"
rm -rf "$cache"
proxy_mode unasked-range 1000
run_update --url "$url" --retries 0 "${quick[@]}"
[[ $status == 75 ]] || fail "status $status: $(err_text)"
[[ $(err_text) == "vantrel: $url: HTTP 206 for bytes 0-999/$size, not the range asked for (the whole file)" ]] ||
  fail "message: $(err_text)"

case="a hard link in place of the part"
cut_part
printf 'a file of somebody else, 44 bytes long ...\n' >"$tmp/victim"
cp "$tmp/victim" "$tmp/victim-before"
rm "$cache/astorb.dat.gz.part"
ln "$tmp/victim" "$cache/astorb.dat.gz.part"
run_update --url "$url" --quiet "${quick[@]}"
[[ $status == 0 ]] || fail "status $status: $(err_text)"
cmp -s "$tmp/victim" "$tmp/victim-before" || fail "the linked file changed: $(stat -c %s "$tmp/victim") bytes"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "the kept copy is not the served file"

case="a body that trickles"
rm -rf "$cache"
proxy_mode trickle 1500
: >"$tmp/proxy.log"
guarded_update 90 --url "$url" --stall-timeout 3 --max-time 4 --retries 2 --retry-wait 0
[[ $status == 75 ]] || fail "status $status: $(err_text)"
err_text | grep -q "^vantrel: $url: not done within --max-time (4 seconds); .*astorb.dat.gz.part keeps what came for the next run$" ||
  fail "message: $(err_text)"
[[ $(gets) == 1 ]] || fail "tried again: $(cat "$tmp/proxy.log")"

case="an ETag with a carriage return"
rm -rf "$cache"
proxy_mode etag-cr
run_update --url "$url" --quiet "${quick[@]}"
[[ $status == 0 ]] || fail "status $status: $(err_text)"
proxy_mode pass
: >"$tmp/proxy.log"
run_update --url "$url" --json "${quick[@]}"
[[ $status == 0 ]] || fail "status $status: $(err_text)"
! grep -q "Injected\|If-None-Match" "$tmp/proxy.log" || fail "the ETag was sent back: $(cat -v "$tmp/proxy.log")"
grep -q '"result":"not modified"' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"

case="a Last-Modified with ESC and BEL"
rm -rf "$cache"
proxy_mode date-esc
run_update --url "$url" "${quick[@]}"
[[ $status == 0 ]] || fail "status $status: $(err_text)"
: >"$tmp/proxy.log"
run_update --url "$url" "${quick[@]}"
[[ $status == 0 ]] || fail "status $status: $(err_text)"
tr -d '\r' <"$tmp/err" >"$tmp/err.lines"
no_raw_controls "$tmp/err.lines" || fail "raw bytes on standard error: $(cat -v "$tmp/err")"
! grep -q "If-Modified-Since" "$tmp/proxy.log" || fail "the date was sent back: $(cat -v "$tmp/proxy.log")"

case="a megabyte of headers"
rm -rf "$cache"
proxy_mode huge-headers
: >"$tmp/proxy.log"
run_update --url "$url" --retries 2 --retry-wait 0
[[ $status == 69 ]] || fail "status $status: $(err_text)"
[[ $(err_text) == "vantrel: $url: the answer's header lines pass 64 KiB; refused" ]] ||
  fail "message: $(err_text)"
[[ $(gets) == 1 ]] || fail "tried again: $(cat "$tmp/proxy.log")"
proxy_mode pass

case="a missing --ca-file"
run_update --url "$url" --ca-file "$tmp/none.pem"
[[ $status == 66 ]] || fail "status $status: $(err_text)"
err_text | grep -q "none.pem: cannot read the --ca-file: " || fail "message: $(err_text)"

((failures == 0)) || exit 1
echo PASS
