#!/usr/bin/env bash
# A URL's user and password against nginx's Basic authorization, through
# the platform's client (libcurl, or WinHTTP under Wine): the right ones
# fetch the file, %XX in them decoded; a wrong password or none gets the
# server's 401 (69), with the password never shown. Skipped without nginx.
# Usage: update_auth_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/web.sh"

case=""

web_need
update_scratch
secret='Pa55@w0rd/3xyz'
printf 'reader:{PLAIN}%s\n' "$secret" >"$tmp/htpasswd"
web_start "$tmp"
serve_records 30
host=127.0.0.1:$WEB_PORT

case="the right password"
run_update --url "http://reader:Pa55%40w0rd%2F3xyz@$host/private/astorb.dat.gz"
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "the kept copy differs"
[[ $(ls "$elm" | wc -l) == 30 ]] || fail "$(ls "$elm" | wc -l) ELM files"
grep -q '^127.0.0.1 - reader \[.*"GET /private/astorb.dat.gz HTTP/1.1" 200 ' "$tmp/nginx-access.log" ||
  fail "no request as reader: $(cat "$tmp/nginx-access.log")"

case="a wrong password"
rm -rf "$cache"
run_update --url "http://reader:wrong-$RANDOM@$host/private/astorb.dat.gz"
[[ $status == 69 ]] || fail "status $status: $(cat "$tmp/err")"
grep -qF "vantrel: http://reader:***@$host/private/astorb.dat.gz: HTTP 401" "$tmp/err" ||
  fail "message: $(cat "$tmp/err")"

case="no user"
run_update --url "http://$host/private/astorb.dat.gz"
[[ $status == 69 ]] || fail "status $status: $(cat "$tmp/err")"
grep -qF "vantrel: http://$host/private/astorb.dat.gz: HTTP 401" "$tmp/err" ||
  fail "message: $(cat "$tmp/err")"
[[ ! -e $cache/astorb.dat.gz ]] || fail "a kept copy"
echo PASS
