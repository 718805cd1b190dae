#!/usr/bin/env bash
# `vantrel update` over HTTPS through nginx on loopback with a certificate
# authority made here by openssl: trusted with --ca-file, refused (69, the
# TLS library's words) with another CA or with the system's store alone,
# and a redirect from https down to http refused. Skipped without nginx or
# openssl.
# Usage: update_https_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/web.sh"

case=""

web_need
update_scratch
web_start_tls "$tmp"
url=https://127.0.0.1:$WEB_TLS_PORT/astorb.dat.gz
serve_records 30

case="trusted CA"
run_update --url "$url" --ca-file "$WEB_CA"
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "the kept copy differs"
[[ $(ls "$elm" | wc -l) == 30 ]] || fail "$(ls "$elm" | wc -l) ELM files"

case="not modified over https"
run_update --url "$url" --ca-file "$WEB_CA" --json
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q '"result":"not modified"' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"

serve_records 31
for ca in other system; do
  case="wrong CA ($ca)"
  if [[ $ca == other ]]; then run_update --url "$url" --ca-file "$WEB_OTHER_CA"; else run_update --url "$url"; fi
  [[ $status == 69 ]] || fail "status $status: $(cat "$tmp/err")"
  [[ $(wc -l <"$tmp/err") == 1 ]] || fail "more than one line: $(cat "$tmp/err")"
  grep -q "^vantrel: $url: .*certificate" "$tmp/err" || fail "message: $(cat "$tmp/err")"
  [[ $(ls "$elm" | wc -l) == 30 ]] || fail "ELM files changed"
done

case="https down to http"
run_update --url "https://127.0.0.1:$WEB_TLS_PORT/to-http" --ca-file "$WEB_CA"
[[ $status == 69 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q "redirected from https down to http (http://127.0.0.1:$WEB_PORT/astorb.dat.gz), refused" "$tmp/err" ||
  fail "message: $(cat "$tmp/err")"
echo PASS
