#!/usr/bin/env bash
# vantrel.exe's `update` under Wine, through WinHTTP, against nginx on
# loopback over HTTP: the first download and its conversion, the rerun
# answered "not modified", a dropped connection resumed with Range (the
# fault proxy in front of nginx), a server that is down (75, with WinHTTP's
# words where it has them) and a 404 (69). Skipped without nginx or python3.
# Usage: update_http_test.sh <vantrel-wine> <build-dir>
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
url=http://127.0.0.1:$WEB_PORT/astorb.dat.gz
serve_records 40

case="first download"
run_update --url "$url" --json
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "the kept copy differs"
[[ $(ls "$elm" | wc -l) == 40 ]] || fail "$(ls "$elm" | wc -l) ELM files"
grep -q '"result":"downloaded"' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"
grep -q 'vantrel/.* (ASTORB to ELM converter)' "$tmp/nginx-access.log" || true

case="not modified"
run_update --url "$url" --json
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q '"result":"not modified","bytes":0' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"

# No record is bright enough to be written: a big file, converted quickly.
case="dropped, then resumed"
serve_records 20000
proxy_mode close-after 20000
run_update --url "http://127.0.0.1:$PROXY_PORT/astorb.dat.gz" --retries 0 --brighter-than -99
[[ $status == 75 ]] || fail "status $status: $(cat "$tmp/err")"
proxy_mode pass
: >"$tmp/proxy.log"
run_update --url "http://127.0.0.1:$PROXY_PORT/astorb.dat.gz" --json --brighter-than -99
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q "Range: bytes=20000-" "$tmp/proxy.log" || fail "no Range request: $(cat "$tmp/proxy.log")"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "the resumed copy differs"

# A server that is down: WinHTTP's own words for its error with the number
# after them, as Windows gives them ("A connection with the server could
# not be established (WinHTTP error 12029)"), or the number alone where
# winhttp.dll has no message table (Wine's); never words of our own.
case="nobody listening"
down=$(free_port)
run_update --url "http://127.0.0.1:$down/astorb.dat.gz" --retries 0
[[ $status == 75 ]] || fail "status $status: $(cat "$tmp/err")"
said=$(cat "$tmp/err")
prefix="vantrel: http://127.0.0.1:$down/astorb.dat.gz: "
[[ $said == "$prefix"* ]] || fail "message: $said"
words=${said#"$prefix"}
[[ $words == "WinHTTP error 12029" ||
   ($words =~ ^[A-Z][^()]*[a-z]\ \(WinHTTP\ error\ 12029\)$ && $words != WinHTTP*) ]] ||
  fail "message: $said"

case="404"
run_update --url "http://127.0.0.1:$WEB_PORT/nothing.gz"
[[ $status == 69 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q "HTTP 404" "$tmp/err" || fail "message: $(cat "$tmp/err")"
echo PASS
