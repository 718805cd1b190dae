#!/usr/bin/env bash
# `vantrel update` against nginx on loopback: the first download and its
# conversion, a rerun that the server answers "not modified" (nothing
# downloaded, no ELM file touched, status 0), a new file on the server,
# a 404 whose --json shows nothing of the copy another address gave,
# --changed-only with three workers (only what changed written, the same
# lines as convert with one), redirects, the default cache folder, and
# --json's download part. Skipped without nginx.
# Usage: update_download_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/web.sh"

case=""

web_need
update_scratch
web_start "$tmp"
url=http://127.0.0.1:$WEB_PORT/astorb.dat.gz
serve_records 40

case="first download"
run_update --url "$url" --json
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "the kept copy differs from the served file"
[[ ! -e $cache/astorb.dat.gz.part ]] || fail "a .part file was left"
[[ $(ls "$elm" | wc -l) == 40 ]] || fail "$(ls "$elm" | wc -l) ELM files, 40 expected"
grep -q "^vantrel: $url: downloaded " "$tmp/err" || fail "no download line: $(cat "$tmp/err")"
grep -q '"download":{"url":"'"$url"'","result":"downloaded","bytes":'"$(stat -c %s "$tmp/www/astorb.dat.gz")" "$tmp/out" ||
  fail "JSON: $(cat "$tmp/out")"
grep -q '"conversion":"ran"' "$tmp/out" || fail "JSON conversion: $(cat "$tmp/out")"
grep -q '"written":40' "$tmp/out" || fail "JSON written: $(cat "$tmp/out")"

# The same ELM files as convert makes from the same file, but the stamp.
mkdir "$tmp/by-convert"
env -i PATH=/usr/bin:/bin LC_ALL=C "$program" convert --database "$tmp/www/astorb.dat.gz" \
  --output "$tmp/by-convert" --quiet
for f in "$tmp/by-convert"/*.elm; do
  cmp -s <(cut -c1-125 "$f") <(cut -c1-125 "$elm/$(basename "$f")") || fail "$(basename "$f") differs from convert's"
done

case="not modified"
before=$(elm_stamps)
: >"$tmp/nginx-access.log"
run_update --url "$url" --json
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
[[ $(elm_stamps) == "$before" ]] || fail "ELM files were rewritten"
grep -q '"result":"not modified","bytes":0' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"
grep -q '"conversion":"not needed"' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"
grep -q ' 304 ' "$tmp/nginx-access.log" || fail "nginx did not answer 304: $(cat "$tmp/nginx-access.log")"
grep -q "not modified since .*holds it already" "$tmp/err" || fail "message: $(cat "$tmp/err")"

case="not modified, quiet"
run_update --url "$url" --quiet
[[ $status == 0 && ! -s $tmp/err && ! -s $tmp/out ]] || fail "status $status, err: $(cat "$tmp/err")"

case="not modified, --force"
run_update --url "$url" --force --quiet
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
[[ $(elm_stamps) != "$before" ]] || fail "--force did not convert again"

case="not modified, another folder"
elm=$tmp/elm2
run_update --url "$url" --quiet
[[ $status == 0 && $(ls "$elm" | wc -l) == 40 ]] || fail "status $status: $(cat "$tmp/err")"
elm=$tmp/elm

case="a new file on the server"
serve_records 55
run_update --url "$url"
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "the kept copy is not the new file"
[[ $(ls "$elm" | wc -l) == 55 ]] || fail "$(ls "$elm" | wc -l) ELM files, 55 expected"

# Record 7's perihelion argument changed in its last digit, 15 records
# more: the other 54 files hold their lines already.
case="--changed-only --jobs 3"
numbered_records 70 |
  awk 'NR == 7 { d = substr($0, 136, 1); $0 = substr($0, 1, 135) (d == "9" ? "8" : "9") substr($0, 137) } { print }' |
  gzip -n >"$tmp/www/astorb.dat.gz.new"
new_last_modified "$tmp/www/astorb.dat.gz.new"
mv "$tmp/www/astorb.dat.gz.new" "$tmp/www/astorb.dat.gz"
before=$(elm_stamps)
run_update --url "$url" --changed-only --jobs 3 --json
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); assert d["written"] == 16 and d["unchanged"] == 54 and d["converted"] == 70, d' \
  "$tmp/out" || fail "JSON: $(cat "$tmp/out")"
grep -q "^vantrel: 16 written, 54 unchanged, " "$tmp/err" || fail "summary: $(cat "$tmp/err")"
touched=$(comm -13 <(echo "$before") <(elm_stamps) | cut -d' ' -f1 | sort -V | tr '\n' ' ')
[[ $touched == "7.elm $(seq -s '.elm ' 56 70).elm " ]] || fail "files touched: $touched"
rm -rf "$tmp/by-convert" && mkdir "$tmp/by-convert"
env -i PATH=/usr/bin:/bin LC_ALL=C "$program" convert --database "$tmp/www/astorb.dat.gz" \
  --output "$tmp/by-convert" --jobs 1 --quiet
[[ $(ls "$elm" | wc -l) == 70 ]] || fail "$(ls "$elm" | wc -l) ELM files, 70 expected"
for f in "$tmp/by-convert"/*.elm; do
  cmp -s <(cut -c1-125 "$f") <(cut -c1-125 "$elm/$(basename "$f")") || fail "$(basename "$f") differs from convert's"
done

case="redirect followed"
run_update --url "http://127.0.0.1:$WEB_PORT/moved" --quiet --force
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"

case="redirect to file:// refused"
run_update --url "http://127.0.0.1:$WEB_PORT/to-file"
[[ $status == 69 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q "redirected to file:///etc/passwd, which is not an http or https address" "$tmp/err" ||
  fail "message: $(cat "$tmp/err")"

case="404"
run_update --url "http://127.0.0.1:$WEB_PORT/nothing.gz" --json
[[ $status == 69 ]] || fail "status $status: $(cat "$tmp/err")"
# Nothing of the kept copy, which came from another address.
grep -q '"result":null,"bytes":0,"seconds":[0-9.]*,"last_modified":null,"conversion":null}' "$tmp/out" ||
  fail "JSON: $(cat "$tmp/out")"
[[ $(head -n1 "$tmp/err") == "vantrel: http://127.0.0.1:$WEB_PORT/nothing.gz: HTTP 404 (no such file on the server)" ]] ||
  fail "message: $(cat "$tmp/err")"
cmp -s "$cache/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "the kept copy changed"

# Without --cache: $XDG_CACHE_HOME/vantrel when absolute, else ~/.cache/vantrel.
for where in home xdg relative-xdg; do
  case="default cache folder ($where)"
  rm -rf "$tmp/home/.cache" "$tmp/xdg"
  vars=(HOME="$tmp/home")
  expected=$tmp/home/.cache/vantrel
  [[ $where == xdg ]] && { vars+=(XDG_CACHE_HOME="$tmp/xdg"); expected=$tmp/xdg/vantrel; }
  [[ $where == relative-xdg ]] && vars+=(XDG_CACHE_HOME=xdg)
  status=0
  (cd "$tmp" && env -i PATH=/usr/bin:/bin LC_ALL=C "${vars[@]}" "$program" update --url "$url" \
    --output "$elm" --quiet </dev/null >"$tmp/out" 2>"$tmp/err") || status=$?
  [[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
  cmp -s "$expected/astorb.dat.gz" "$tmp/www/astorb.dat.gz" || fail "no kept copy in $expected"
done
case="no cache folder at all"
status=0
env -i PATH=/usr/bin:/bin LC_ALL=C "$program" update --url "$url" --output "$elm" </dev/null \
  >"$tmp/out" 2>"$tmp/err" || status=$?
[[ $status == 64 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q "^vantrel: no cache folder: neither --cache nor the environment names one" "$tmp/err" ||
  fail "message: $(cat "$tmp/err")"

# The ELM numbers take the locale's decimal separator, as convert's do;
# the download's message and --json keep points.
case="a German locale"
grep -qix 'de_DE\.utf-\?8' <<<"$(locale -a 2>/dev/null)" ||
  fail "the locale de_DE.UTF-8 is not installed (locales-all; tools/install-deps test installs it)"
rm -rf "$elm" "$cache"
UPDATE_ENV=(LC_ALL=de_DE.UTF-8)
run_update --url "$url" --json
UPDATE_ENV=()
[[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
grep -qE "^vantrel: $url: downloaded [0-9]+\.[0-9] kB in " "$tmp/err" || fail "message: $(cat "$tmp/err")"
python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"
[[ $(cut -c112-121 "$elm/1.elm") == *,* ]] || fail "the epoch has no comma: $(cut -c112-121 "$elm/1.elm")"

case="nobody listening"
run_update --url "http://127.0.0.1:$(free_port)/astorb.dat.gz" --retries 0
[[ $status == 75 ]] || fail "status $status: $(cat "$tmp/err")"
grep -q "^vantrel: http://127.0.0.1:.*: .*onnect" "$tmp/err" || fail "message: $(cat "$tmp/err")"
echo PASS
