#!/usr/bin/env bash
# `vantrel update` against a hostile server (the fault proxy in front of
# nginx on loopback, one mode per attack) and a tampered cache folder:
# a hard link, a symbolic link, a FIFO or a folder in place of the .part
# file never receives a byte; header bytes that would drive the terminal
# are shown escaped, in --json too, and a validator that holds a control
# byte is neither kept nor sent back; a 206 of another file, of part of the
# rest or of nothing asked for restarts from byte 0; a body that trickles
# in just above the stall rate ends at --max-time; a megabyte of headers is
# refused at once; and the download's words and statuses for a URL without
# a host, a --cache that is a file and a missing --ca-file. Skipped without
# nginx or python3.
# Usage: update_hostile_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/web.sh"

case=""
FAIL_GOES_ON=1
failures=0

web_need
update_scratch
web_start "$tmp"
proxy_start "$tmp"
url=http://127.0.0.1:$PROXY_PORT/astorb.dat.gz

# A file that gzip cannot shrink below some tens of kilobytes, and another
# of the same records packed otherwise: its bytes differ from the first's
# at every offset that matters.
serve_records 20000
numbered_records 20000 | gzip -n -1 >"$tmp/www/other.gz"
size=$(stat -c %s "$tmp/www/astorb.dat.gz")

# guarded_update SECONDS ARGS...: run_update, but ended by `timeout` should
# it still run after SECONDS (status 124), so that a hang fails the case
# instead of the whole test's time.
guarded_update() {
  local guard=$1
  shift
  status=0
  timeout -k 5 "$guard" env -i PATH=/usr/bin:/bin HOME="$tmp/home" LC_ALL=C "$program" update \
    --output "$elm" --mkdir --cache "$cache" "$@" </dev/null >"$tmp/out" 2>"$tmp/err" || status=$?
}

# gets: how many requests the proxy saw since its log was emptied.
gets() { grep -c '^GET' "$tmp/proxy.log" || true; }

# no_raw_controls FILE: FILE holds no byte 0-8, 11-31 or 127 (tab and line
# feed are the only control bytes a message line may hold).
no_raw_controls() { ! LC_ALL=C grep -q '[^[:print:]	]' "$1"; }

# json_error: the --json summary's "error", decoded; fails the case when
# standard output is not one JSON object.
json_error() {
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1])).get("error") or "")' "$tmp/out" ||
    fail "--json is not valid JSON: $(cat -v "$tmp/out")"
}

# cut_part: a fresh cache folder whose download was cut after 20000 bytes.
cut_part() {
  rm -rf "$cache"
  proxy_mode close-after 20000
  run_update --url "$url" --retries 0 --quiet
  [[ $status == 75 && $(stat -c %s "$cache/astorb.dat.gz.part") == 20000 ]] ||
    fail "the cut transfer: status $status: $(cat "$tmp/err")"
  proxy_mode pass
  : >"$tmp/proxy.log"
}

case="a hard link in place of the part"
cut_part
printf 'a file of somebody else, 44 bytes long ...\n' >"$tmp/victim"
cp "$tmp/victim" "$tmp/victim-before"
rm "$cache/astorb.dat.gz.part"
ln "$tmp/victim" "$cache/astorb.dat.gz.part"
guarded_update 60 --url "$url" --quiet
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
cmp -s "$tmp/victim" "$tmp/victim-before" || fail "the linked file changed: $(stat -c %s "$tmp/victim") bytes"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "the kept copy is not the served file"

case="a symbolic link in place of the part"
cut_part
cp "$tmp/victim-before" "$tmp/victim"
rm "$cache/astorb.dat.gz.part"
ln -s "$tmp/victim" "$cache/astorb.dat.gz.part"
guarded_update 60 --url "$url" --quiet
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
cmp -s "$tmp/victim" "$tmp/victim-before" || fail "the linked file changed"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "the kept copy is not the served file"

case="a FIFO in place of the part"
cut_part
rm "$cache/astorb.dat.gz.part"
mkfifo "$cache/astorb.dat.gz.part"
guarded_update 60 --url "$url" --quiet
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "the kept copy is not the served file"

case="a folder in place of the part"
cut_part
rm "$cache/astorb.dat.gz.part"
mkdir "$cache/astorb.dat.gz.part"
echo mine >"$cache/astorb.dat.gz.part/note"
guarded_update 60 --url "$url"
[[ $status == 73 ]] || fail "status $status: $(cat "$tmp/err")"
[[ $(cat "$tmp/err") == "vantrel: $cache/astorb.dat.gz.part: is a folder, not a download of ours; remove it to download again" ]] ||
  fail "message: $(cat "$tmp/err")"
[[ $(cat "$cache/astorb.dat.gz.part/note") == mine ]] || fail "the folder's file changed"
[[ $(gets) == 0 ]] || fail "the server was asked: $(cat "$tmp/proxy.log")"
rm -r "$cache/astorb.dat.gz.part"

case="an ETag with a carriage return"
rm -rf "$cache"
proxy_mode etag-cr
run_update --url "$url" --quiet
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
! grep -q $'\r' "$cache/astorb.state" || fail "the state keeps the CR"
proxy_mode pass
: >"$tmp/proxy.log"
run_update --url "$url" --json
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
! grep -q "Injected" "$tmp/proxy.log" || fail "a header was injected: $(cat -v "$tmp/proxy.log")"
! grep -q "If-None-Match" "$tmp/proxy.log" || fail "the ETag was sent back: $(cat -v "$tmp/proxy.log")"
# nginx's own date still makes the request conditional.
grep -q "If-Modified-Since: " "$tmp/proxy.log" || fail "no If-Modified-Since: $(cat "$tmp/proxy.log")"
grep -q '"result":"not modified"' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"

case="a Last-Modified with ESC and BEL"
rm -rf "$cache"
proxy_mode date-esc
run_update --url "$url" --json
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
no_raw_controls "$tmp/err" || fail "raw bytes on standard error: $(cat -v "$tmp/err")"
json_error >/dev/null
: >"$tmp/proxy.log"
run_update --url "$url" --json
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
no_raw_controls "$tmp/err" || fail "raw bytes on standard error: $(cat -v "$tmp/err")"
! grep -q "If-Modified-Since" "$tmp/proxy.log" || fail "the date was sent back: $(cat -v "$tmp/proxy.log")"
grep -q '"result":"downloaded"' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"
! grep -q '"last_modified":"Wed' "$tmp/out" || fail "JSON keeps the date: $(cat "$tmp/out")"
proxy_mode pass

case="a Location with ESC and BEL"
proxy_mode location-esc
run_update --url "$url" --json
[[ $status == 69 ]] || fail "status $status: $(cat "$tmp/err")"
no_raw_controls "$tmp/err" || fail "raw bytes on standard error: $(cat -v "$tmp/err")"
grep -qF '\x1B]0;owned\x07astorb\x1B[2J.dat.gz' "$tmp/err" || fail "message: $(cat -v "$tmp/err")"
error=$(json_error)
[[ $error == *'\x1B]0;owned\x07'* ]] || fail "JSON error: $(cat -v <<<"$error")"
proxy_mode pass

case="a 206 of another file"
cut_part
proxy_mode splice-other other.gz
run_update --url "$url" --json
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "a spliced copy"
[[ $(gets) == 2 ]] && grep -q 'Range: bytes=20000-' "$tmp/proxy.log" && [[ $(grep -c Range "$tmp/proxy.log") == 1 ]] ||
  fail "not restarted from byte 0: $(cat "$tmp/proxy.log")"
grep -q '"result":"downloaded","bytes":'"$size"',' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"

case="a 206 of part of the rest"
cut_part
proxy_mode short-range 1000
run_update --url "$url" --json
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "not the served file"
[[ $(gets) == 2 ]] || fail "not restarted from byte 0: $(cat "$tmp/proxy.log")"
grep -q '"result":"downloaded","bytes":'"$size"',' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"

case="a 206 to a request without Range, once"
rm -rf "$cache"
proxy_mode unasked-range-once 1000
: >"$tmp/proxy.log"
run_update --url "$url" --retries 0 --quiet
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "not the served file"
[[ $(gets) == 2 ]] || fail "not asked again: $(cat "$tmp/proxy.log")"

case="a 206 to a request without Range, always"
rm -rf "$cache"
proxy_mode unasked-range 1000
run_update --url "$url" --retries 0
[[ $status == 75 ]] || fail "status $status: $(cat "$tmp/err")"
[[ $(cat "$tmp/err") == "vantrel: $url: HTTP 206 for bytes 0-999/$size, not the range asked for (the whole file)" ]] ||
  fail "message: $(cat "$tmp/err")"
[[ ! -e $cache/astorb.dat.gz ]] || fail "a kept copy was made"
proxy_mode pass

case="a body that trickles"
rm -rf "$cache"
proxy_mode trickle 1500
: >"$tmp/proxy.log"
guarded_update 60 --url "$url" --stall-timeout 3 --max-time 4 --retries 2 --retry-wait 0
[[ $status == 75 ]] || fail "status $status: $(cat "$tmp/err")"
[[ $(cat "$tmp/err") == "vantrel: $url: not done within --max-time (4 seconds); $cache/astorb.dat.gz.part keeps what came for the next run" ]] ||
  fail "message: $(cat "$tmp/err")"
[[ $(gets) == 1 ]] || fail "tried again: $(cat "$tmp/proxy.log")"
part=$(stat -c %s "$cache/astorb.dat.gz.part" 2>/dev/null || echo 0)
((part > 0 && part < size)) || fail ".part holds $part bytes"
proxy_mode pass

case="a megabyte of headers"
rm -rf "$cache"
proxy_mode huge-headers
: >"$tmp/proxy.log"
run_update --url "$url" --retries 2 --retry-wait 0
[[ $status == 69 ]] || fail "status $status: $(cat "$tmp/err")"
[[ $(cat "$tmp/err") == "vantrel: $url: the answer's header lines pass 64 KiB; refused" ]] ||
  fail "message: $(cat "$tmp/err")"
[[ $(gets) == 1 ]] || fail "tried again: $(cat "$tmp/proxy.log")"
proxy_mode pass

case="an address without a host"
rm -rf "$cache" "$elm"
for address in http:// https:// http:///astorb.dat.gz http://:8080/astorb.dat.gz; do
  run_update --url "$address"
  [[ $status == 64 ]] || fail "$address: status $status: $(cat "$tmp/err")"
  [[ $(cat "$tmp/err") == "vantrel: --url: '$address' names no host (see vantrel update --help)" ]] ||
    fail "$address: message: $(cat "$tmp/err")"
  [[ ! -e $cache && ! -e $elm ]] || fail "$address: something was made"
done

case="--cache naming a file"
echo not a folder >"$tmp/a-file"
saved_cache=$cache
cache=$tmp/a-file
run_update --url "$url"
cache=$saved_cache
[[ $status == 73 ]] || fail "status $status: $(cat "$tmp/err")"
[[ $(cat "$tmp/err") == "vantrel: $tmp/a-file: is not a folder, so it cannot be the cache folder" ]] ||
  fail "message: $(cat "$tmp/err")"

case="a missing --ca-file"
run_update --url "$url" --ca-file "$tmp/none.pem"
[[ $status == 66 ]] || fail "status $status: $(cat "$tmp/err")"
[[ $(cat "$tmp/err") == "vantrel: $tmp/none.pem: cannot read the --ca-file: No such file or directory" ]] ||
  fail "message: $(cat "$tmp/err")"

((failures == 0)) || exit 1
echo PASS
