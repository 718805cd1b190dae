#!/usr/bin/env bash
# vantrel.exe's `update` under Wine over HTTPS through WinHTTP, against
# nginx on loopback with a certificate authority made here by openssl:
# trusted with --ca-file (the chain checked against it), refused (69) with
# another CA and with the Windows store alone. Skipped without nginx or
# openssl.
# Usage: update_https_test.sh <vantrel-wine> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib/common.sh"
source "$here/../e2e/lib/web.sh"

case=""

web_need
update_scratch
web_start_tls "$tmp"
# By name: Wine checks a certificate's name against a DNS name only, not an
# IP address; localhost is loopback all the same.
url=https://localhost:$WEB_TLS_PORT/astorb.dat.gz
serve_records 30

case="trusted CA"
run_update --url "$url" --ca-file "$WEB_CA"
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "the kept copy differs"
[[ $(ls "$elm" | wc -l) == 30 ]] || fail "$(ls "$elm" | wc -l) ELM files"

serve_records 31
case="another CA"
run_update --url "$url" --ca-file "$WEB_OTHER_CA"
[[ $status == 69 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q "^vantrel: $url: the server's certificate is not signed by " "$tmp/err" || fail "message: $(cat "$tmp/err")"
case="the Windows store alone"
run_update --url "$url"
[[ $status == 69 ]] || fail "status $status: $(cat "$tmp/err")"
[[ $(wc -l <"$tmp/err") == 1 ]] || fail "more than one line: $(cat "$tmp/err")"
[[ $(ls "$elm" | wc -l) == 30 ]] || fail "ELM files changed"
echo PASS
