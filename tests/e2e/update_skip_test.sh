#!/usr/bin/env bash
# `vantrel update` answered "not modified" converts the kept copy again
# unless the folder still holds that conversion: the same folder (by what
# it is, not by how --output spells it), unchanged since (a file made,
# removed or renamed in it changes it), and the same filters, --prune and
# decimal separator. Each time the message says why; --changed-only then
# writes only what differs; the state keeps one record per folder and
# drops the records of folders that are gone; a state file of the older
# form still loads. Skipped without nginx, python3 or the de_DE.UTF-8
# locale.
# Usage: update_skip_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/web.sh"

case=""

web_need
grep -qix 'de_DE\.utf-\?8' <<<"$(locale -a 2>/dev/null)" ||
  skip "the locale de_DE.UTF-8 is not installed (locales-all; tools/install-deps test installs it)"
update_scratch
web_start "$tmp"
url=http://127.0.0.1:$WEB_PORT/astorb.dat.gz
serve_records 30

# json FIELD...: the values of the JSON summary's fields, one a line.
json() {
  python3 -c 'import json, sys
d = json.load(open(sys.argv[1]))
for path in sys.argv[2:]:
    v = d
    for k in path.split("."): v = v[k]
    print(v)' "$tmp/out" "$@"
}
# converted WHY: this run converted the kept copy again, saying WHY.
converted() {
  [[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
  grep -qF "vantrel: $url: not modified; converting the kept copy: $1" "$tmp/err" ||
    fail "message: $(cat "$tmp/err")"
  [[ $(json download.conversion) == ran ]] || fail "JSON: $(cat "$tmp/out")"
}
# skipped FOLDER: nothing converted, FOLDER (any, when empty) named as
# holding the copy.
skipped() {
  [[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
  grep -qF "$1 holds it already, unchanged since it was converted (--force converts again)" "$tmp/err" ||
    fail "message: $(cat "$tmp/err")"
  [[ $(json download.conversion) == "not needed" ]] || fail "JSON: $(cat "$tmp/out")"
}
records() { grep -c '^converted ' "$cache/astorb.state" || true; }

case="first update"
run_update --url "$url" --json
[[ $status == 0 && $(ls "$elm" | wc -l) == 30 ]] || fail "status $status: $(cat "$tmp/err")"

case="unchanged"
before=$(elm_stamps)
run_update --url "$url" --json
skipped "$elm"
[[ $(elm_stamps) == "$before" ]] || fail "ELM files were rewritten"

case="the folder deleted, --mkdir"
rm -rf "$elm"
run_update --url "$url" --json
converted "$elm does not exist"
[[ $(ls "$elm" | wc -l) == 30 ]] || fail "$(ls "$elm" | wc -l) ELM files"
run_update --url "$url" --json
skipped "$elm"

case="the folder deleted, no --mkdir"
rm -rf "$elm"
status=0
env -i PATH=/usr/bin:/bin HOME="$tmp/home" LC_ALL=C "$program" update --url "$url" --output "$elm" \
  --cache "$cache" --json </dev/null >"$tmp/out" 2>"$tmp/err" || status=$?
[[ $status != 0 ]] || fail "status 0: $(cat "$tmp/err")"
! grep -q "holds it already" "$tmp/err" || fail "message: $(cat "$tmp/err")"
run_update --url "$url" --quiet
[[ $status == 0 && $(ls "$elm" | wc -l) == 30 ]] || fail "status $status: $(cat "$tmp/err")"

case="the folder emptied"
rm "$elm"/*.elm
run_update --url "$url" --json
converted "$elm changed since it was converted"
[[ $(ls "$elm" | wc -l) == 30 ]] || fail "$(ls "$elm" | wc -l) ELM files"

case="one file removed, --changed-only"
rm "$elm/17.elm"
before=$(elm_stamps)
run_update --url "$url" --changed-only --json
converted "$elm changed since it was converted"
[[ -f $elm/17.elm && $(json written) == 1 && $(json unchanged) == 29 ]] || fail "JSON: $(cat "$tmp/out")"
[[ $(comm -23 <(echo "$before") <(elm_stamps)) == "" ]] || fail "files other than 17.elm were rewritten"

case="one file renamed"
mv "$elm/3.elm" "$elm/3.elm.old"
run_update --url "$url" --json
converted "$elm changed since it was converted"
rm "$elm/3.elm.old"
run_update --url "$url" --quiet

case="three spellings, and a link, of one folder"
run_update --url "$url" --quiet  # converts: the removal above changed the folder
before=$(elm_stamps)
ln -s elm "$tmp/elm-link"
cd "$tmp"
for spelling in elm/ ./elm "$tmp/elm" elm-link "$tmp//elm/."; do
  elm=$spelling run_update --url "$url" --json
  skipped ""
done
cd - >/dev/null
[[ $(elm_stamps) == "$before" ]] || fail "ELM files were rewritten"
[[ $(records) == 1 ]] || fail "the state holds $(records) records: $(cat "$cache/astorb.state")"

case="another decimal separator"
UPDATE_ENV=(LC_ALL=de_DE.UTF-8)
run_update --url "$url" --json
converted "the decimal separator changed ('.' then, ',' now)"
# Columns 23-38: the time of perihelion.
[[ $(cut -c23-38 "$elm/1.elm") =~ ^[0-9]+,[0-9]+\ *$ ]] || fail "no comma in $(cat "$elm/1.elm")"
run_update --url "$url" --json
skipped "$elm"
UPDATE_ENV=()
run_update --url "$url" --json
converted "the decimal separator changed (',' then, '.' now)"
[[ $(cut -c23-38 "$elm/1.elm") =~ ^[0-9]+\.[0-9]+\ *$ ]] || fail "no point in $(cat "$elm/1.elm")"

case="other filters, --prune"
run_update --url "$url" --numbered-only --json
converted "the options that shape the files changed (then: none; now: --numbered-only)"
run_update --url "$url" --numbered-only --json
skipped "$elm"
run_update --url "$url" --prune --json
converted "the options that shape the files changed (then: --numbered-only; now: --prune)"
run_update --url "$url" --brighter-than 30 --json
converted "the options that shape the files changed (then: --prune; now: --brighter-than 30)"
run_update --url "$url" --json
converted "the options that shape the files changed (then: --brighter-than 30; now: none)"

case="--force"
run_update --url "$url" --force --json
converted "--force"

case="a second folder, then gone"
mkdir "$tmp/elm2"
elm=$tmp/elm2 run_update --url "$url" --json
converted "$tmp/elm2 was not converted from it yet"
[[ $(records) == 2 ]] || fail "the state holds $(records) records: $(cat "$cache/astorb.state")"
rm -rf "$tmp/elm2"
rm "$elm/1.elm"
run_update --url "$url" --quiet
[[ $(records) == 1 ]] || fail "the record of the folder gone is kept: $(cat "$cache/astorb.state")"

case="a state file of the older form"
sed -i '/^converted /d' "$cache/astorb.state"
printf 'converted %s\t\n' "$elm" >>"$cache/astorb.state"
run_update --url "$url" --json
converted "$elm was not converted from it yet"
[[ $(records) == 1 ]] || fail "the state holds $(records) records: $(cat "$cache/astorb.state")"
run_update --url "$url" --json
skipped "$elm"
echo PASS
