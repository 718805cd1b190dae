#!/usr/bin/env bash
# `vantrel update` through a fault proxy in front of nginx on loopback: a
# connection dropped after N bytes and resumed with Range (the result byte
# for byte the server's), a file changed on the server between the two
# tries (downloaded again whole, never spliced), 500 and 503 answers, a
# 200 with an HTML page, a truncated and a corrupt gzip file, a stall
# until the timeout, and the proxy taken from http_proxy unless no_proxy. After every failure the kept copy is unchanged and no
# ELM file is rewritten. Skipped without nginx or python3.
# Usage: update_faults_test.sh <path-to-vantrel> <build-dir>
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

case="a kept copy to start from"
serve_records 40
run_update --url "$url" --quiet
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
cp "$cache/astorb.dat.gz" "$tmp/kept-before"
stamps=$(elm_stamps)
kept_unchanged() {
  cmp -s "$cache/astorb.dat.gz" "$tmp/kept-before" || fail "the kept copy changed"
  [[ $(elm_stamps) == "$stamps" ]] || fail "ELM files were rewritten"
}

# A file that gzip cannot shrink below some tens of kilobytes.
serve_records 20000
size=$(stat -c %s "$tmp/www/astorb.dat.gz")
((size > 40000)) || fail "the test file is only $size bytes"

case="dropped connection"
proxy_mode close-after 20000
: >"$tmp/proxy.log"
run_update --url "$url" --retries 0
[[ $status == 75 ]] || fail "status $status: $(cat "$tmp/err")"
[[ $(stat -c %s "$cache/astorb.dat.gz.part") == 20000 ]] || fail ".part holds $(stat -c %s "$cache/astorb.dat.gz.part") bytes"
grep -q "^vantrel: $url: " "$tmp/err" || fail "message: $(cat "$tmp/err")"
kept_unchanged

case="resumed"
proxy_mode pass
: >"$tmp/proxy.log"
run_update --url "$url" --json
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q "Range: bytes=20000-" "$tmp/proxy.log" || fail "no Range request: $(cat "$tmp/proxy.log")"
grep -q "If-Range: " "$tmp/proxy.log" || fail "no If-Range: $(cat "$tmp/proxy.log")"
cmp "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "the resumed copy differs"
grep -q '"result":"resumed","bytes":'$((size - 20000)) "$tmp/out" || fail "JSON: $(cat "$tmp/out")"
[[ $(ls "$elm" | wc -l) == 20000 ]] || fail "$(ls "$elm" | wc -l) ELM files"
[[ ! -e $cache/astorb.dat.gz.part ]] || fail ".part left"
grep -q "User-Agent: vantrel/[0-9.]* " "$tmp/proxy.log" || fail "no User-Agent naming the version: $(cat "$tmp/proxy.log")"

# The proxy as a proxy: the request line then holds the whole URL.
case="http_proxy from the environment"
: >"$tmp/proxy.log"
UPDATE_ENV=(http_proxy="http://127.0.0.1:$PROXY_PORT")
run_update --url "http://127.0.0.1:$WEB_PORT/astorb.dat.gz" --quiet
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q "^GET http://127.0.0.1:$WEB_PORT/astorb.dat.gz " "$tmp/proxy.log" || fail "not through the proxy: $(cat "$tmp/proxy.log")"
case="no_proxy"
: >"$tmp/proxy.log"
UPDATE_ENV=(http_proxy="http://127.0.0.1:$PROXY_PORT" no_proxy=127.0.0.1)
run_update --url "http://127.0.0.1:$WEB_PORT/astorb.dat.gz" --quiet
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
[[ ! -s $tmp/proxy.log ]] || fail "through the proxy: $(cat "$tmp/proxy.log")"
UPDATE_ENV=()

case="retried within one run"
serve_records 20001
proxy_mode close-after-once 30000
: >"$tmp/proxy.log"
run_update --url "$url" --retries 2 --retry-wait 0 --json
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
[[ $(grep -c '^GET' "$tmp/proxy.log") == 2 ]] || fail "requests: $(cat "$tmp/proxy.log")"
grep -q "Range: bytes=30000-" "$tmp/proxy.log" || fail "no Range request: $(cat "$tmp/proxy.log")"
grep -q "trying again in 0:00" "$tmp/err" || fail "no retry message: $(cat "$tmp/err")"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "the copy differs"
grep -q '"result":"resumed"' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"

case="changed on the server between the tries"
cp "$cache/astorb.dat.gz" "$tmp/kept-before"
stamps=$(elm_stamps)
serve_records 20002
proxy_mode close-after 25000
run_update --url "$url" --retries 0
[[ $status == 75 ]] || fail "status $status: $(cat "$tmp/err")"
kept_unchanged
numbered_records 20003 | gzip -n -1 >"$tmp/www/astorb.dat.gz"
new_last_modified "$tmp/www/astorb.dat.gz"
proxy_mode pass
: >"$tmp/proxy.log"
run_update --url "$url" --json
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q "Range: bytes=25000-" "$tmp/proxy.log" || fail "no Range request: $(cat "$tmp/proxy.log")"
cmp "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "a spliced or stale copy"
grep -q '"result":"downloaded"' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"
[[ $(ls "$elm" | wc -l) == 20003 ]] || fail "$(ls "$elm" | wc -l) ELM files"
cp "$cache/astorb.dat.gz" "$tmp/kept-before"
stamps=$(elm_stamps)

serve_records 20004
for code in 500 503; do
  case="HTTP $code"
  proxy_mode "$code"
  run_update --url "$url" --retries 0
  [[ $status == 75 ]] || fail "status $status: $(cat "$tmp/err")"
  [[ $(cat "$tmp/err") == "vantrel: $url: HTTP $code (the server's trouble, for now)" ]] ||
    fail "message: $(cat "$tmp/err")"
  kept_unchanged
done

case="HTTP 503 once, then retried"
proxy_mode 503-once
run_update --url "$url" --retries 1 --retry-wait 0 --quiet
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "the copy differs"
cp "$cache/astorb.dat.gz" "$tmp/kept-before"
stamps=$(elm_stamps)

serve_records 20005
case="HTML page"
proxy_mode html
run_update --url "$url"
[[ $status == 69 ]] || fail "status $status: $(cat "$tmp/err")"
[[ $(cat "$tmp/err") == "vantrel: $url: the answer is not a gzip file; it starts with '<!DOCTYPE html> <html><head><title>Log i...'" ]] ||
  fail "message: $(cat "$tmp/err")"
[[ ! -e $cache/astorb.dat.gz.part ]] || fail ".part left"
kept_unchanged

proxy_mode pass
case="truncated gzip"
numbered_records 20006 | gzip -n | head -c 30000 >"$tmp/www/astorb.dat.gz"
run_update --url "$url"
[[ $status == 69 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q "^vantrel: $url: the downloaded file is damaged: .*; the kept copy is unchanged$" "$tmp/err" ||
  fail "message: $(cat "$tmp/err")"
[[ ! -e $cache/astorb.dat.gz.part ]] || fail ".part left"
kept_unchanged

case="corrupt gzip"
numbered_records 20007 | gzip -n >"$tmp/corrupt.gz"
printf '\x55\x55\x55\x55' | dd of="$tmp/corrupt.gz" bs=1 seek=20000 conv=notrunc status=none
new_last_modified "$tmp/corrupt.gz"
mv "$tmp/corrupt.gz" "$tmp/www/astorb.dat.gz"
run_update --url "$url"
[[ $status == 69 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q "the downloaded file is damaged" "$tmp/err" || fail "message: $(cat "$tmp/err")"
kept_unchanged

case="stall until the timeout"
serve_records 20008
proxy_mode stall 10000
run_update --url "$url" --retries 0 --stall-timeout 2
[[ $status == 75 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q "^vantrel: $url: .*" "$tmp/err" || fail "message: $(cat "$tmp/err")"
[[ $(stat -c %s "$cache/astorb.dat.gz.part") == 10000 ]] || fail ".part: $(stat -c %s "$cache/astorb.dat.gz.part") bytes"
kept_unchanged
echo PASS
