#!/usr/bin/env bash
# `vantrel update` into a cache folder that fills during the download (a
# small tmpfs): status 74, one message naming the file and the full disk
# and saying the kept copy is unchanged; the kept copy and the ELM files
# are as they were; with room made, the next run resumes. Needs root (mount) and nginx; skipped otherwise.
# Usage: update_disk_full_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/web.sh"

case=""

web_need
update_scratch
update_cleanup_more() { mountpoint -q "$cache" && umount "$cache" || true; }
mkdir -p "$cache"
mount -t tmpfs -o size=32k,mode=0755 tmpfs "$cache" 2>"$tmp/mount.err" ||
  skip "cannot mount a small tmpfs for the cache folder: $(cat "$tmp/mount.err")"
web_start "$tmp"
url=http://127.0.0.1:$WEB_PORT/astorb.dat.gz

case="a kept copy that fits"
serve_records 40
run_update --url "$url" --quiet
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
cp "$cache/astorb.dat.gz" "$tmp/kept-before"
stamps=$(elm_stamps)

case="disk full during the download"
serve_records 20000
run_update --url "$url" --json
[[ $status == 74 ]] || fail "status $status: $(cat "$tmp/err")"
[[ $(cat "$tmp/err") == "vantrel: $cache/astorb.dat.gz.part: Disk full (error 61) while downloading $url; the kept copy is unchanged" ]] ||
  fail "message: $(cat "$tmp/err")"
cmp -s "$cache/astorb.dat.gz" "$tmp/kept-before" || fail "the kept copy changed"
[[ $(elm_stamps) == "$stamps" ]] || fail "ELM files were rewritten"
grep -q '"status":74' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"
[[ -z $(find "$cache" -name '.vantrel-*') && ! -e $cache/update.lock ]] || fail "left behind: $(ls -A "$cache")"

case="room made: the next run goes on from the part"
mount -o remount,size=1m "$cache"
run_update --url "$url" --json
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "the copy differs"
grep -q '"result":"resumed"' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"
echo PASS
