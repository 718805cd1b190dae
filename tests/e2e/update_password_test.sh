#!/usr/bin/env bash
# A URL that carries a password (`http://user:secret@host/...`): the
# password goes to the server, but no message, no `--json` and no file of
# the cache folder holds it: the URL is shown as `user:***@host`, and the
# state records it without the password, so that another password still
# names the same copy. Every way a URL is printed is tried: the download
# line, "not modified", a redirect refused, a 404, nobody listening, a page
# that is not gzip. Skipped without nginx or python3.
# Usage: update_password_test.sh <path-to-vantrel> <build-dir>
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
secret=Pa55-w0rd-3xyz
base=http://reader:$secret@127.0.0.1:$WEB_PORT
shown=http://reader:***@127.0.0.1:$WEB_PORT
serve_records 30
printf '<html>log in</html>\n' >"$tmp/www/page.gz"

# no_secret: neither the streams nor any file of the cache folder hold it.
no_secret() {
  ! grep -qF -- "$secret" "$tmp/out" "$tmp/err" || fail "the password is shown: $(cat "$tmp/err" "$tmp/out")"
  ! grep -rqF -- "$secret" "$cache" || fail "the password is kept in $(grep -rlF -- "$secret" "$cache")"
}

case="downloaded"
run_update --url "$base/astorb.dat.gz" --json
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
grep -qF "vantrel: $shown/astorb.dat.gz: downloaded " "$tmp/err" || fail "message: $(cat "$tmp/err")"
grep -qF "\"url\":\"$shown/astorb.dat.gz\"" "$tmp/out" || fail "JSON: $(cat "$tmp/out")"
# nginx logs the user of the Basic authorization it was sent.
grep -q '^127.0.0.1 - reader \[' "$tmp/nginx-access.log" || fail "no user sent: $(cat "$tmp/nginx-access.log")"
grep -qx "url http://reader@127.0.0.1:$WEB_PORT/astorb.dat.gz" "$cache/astorb.state" ||
  fail "state: $(cat "$cache/astorb.state")"
no_secret

case="not modified, another password"
run_update --url "http://reader:other-$secret@127.0.0.1:$WEB_PORT/astorb.dat.gz" --json
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
grep -qF "vantrel: $shown/astorb.dat.gz: not modified since " "$tmp/err" || fail "message: $(cat "$tmp/err")"
grep -qF '"result":"not modified"' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"
no_secret

case="a redirect refused"
run_update --url "$base/to-file" --json
[[ $status == 69 ]] || fail "status $status: $(cat "$tmp/err")"
grep -qF "vantrel: $shown/to-file: redirected to file:///etc/passwd" "$tmp/err" || fail "message: $(cat "$tmp/err")"
no_secret

case="a redirect followed"
run_update --url "$base/moved" --force --json
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
no_secret

case="404"
run_update --url "$base/nothing.gz" --json
[[ $status == 69 ]] || fail "status $status: $(cat "$tmp/err")"
grep -qF "vantrel: $shown/nothing.gz: HTTP 404" "$tmp/err" || fail "message: $(cat "$tmp/err")"
no_secret

case="not gzip"
run_update --url "$base/page.gz" --json
[[ $status == 69 ]] || fail "status $status: $(cat "$tmp/err")"
grep -qF "vantrel: $shown/page.gz: the answer is not a gzip file" "$tmp/err" || fail "message: $(cat "$tmp/err")"
no_secret

case="retried, then nobody listening"
run_update --url "http://reader:$secret@127.0.0.1:$(free_port)/astorb.dat.gz" --retries 1 --retry-wait 0 --json
[[ $status == 75 ]] || fail "status $status: $(cat "$tmp/err")"
grep -qF "trying again" "$tmp/err" || fail "message: $(cat "$tmp/err")"
no_secret

case="cut short, kept in the part"
serve_records 20000
proxy_mode close-after 20000
run_update --url "http://reader:$secret@127.0.0.1:$PROXY_PORT/astorb.dat.gz" --retries 0 --progress=always --json
[[ $status == 75 ]] || fail "status $status: $(cat "$tmp/err")"
[[ -s $cache/astorb.dat.gz.part ]] || fail "no part"
no_secret
proxy_mode pass
run_update --url "http://reader:$secret@127.0.0.1:$PROXY_PORT/astorb.dat.gz" --progress=always --json
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q '"result":"resumed"' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"
no_secret

case="refused on the command line"
run_update --url "ftp://reader:$secret@127.0.0.1/astorb.dat.gz"
[[ $status != 0 ]] || fail "status 0 for an ftp address"
no_secret
echo PASS
