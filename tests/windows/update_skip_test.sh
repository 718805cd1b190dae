#!/usr/bin/env bash
# vantrel.exe's update under Wine, answered "not modified": the kept copy
# is converted again only where the folder no longer holds it: the folder
# deleted (made again with --mkdir), a file of it removed, another decimal
# separator; never for another spelling of the same folder. The folder is
# told by its volume and file index, its change by its last-write time.
# Skipped without nginx or python3.
# Usage: update_skip_test.sh <vantrel-wine> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib/common.sh"
source "$here/../e2e/lib/web.sh"

case=""

web_need
update_scratch
web_start "$tmp"
url=http://127.0.0.1:$WEB_PORT/astorb.dat.gz
serve_records 20

converted() {
  [[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
  grep -q "not modified; converting the kept copy: .*$1" "$tmp/err" || fail "message: $(cat "$tmp/err")"
  grep -q '"conversion":"ran"' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"
}
skipped() {
  [[ $status == 0 ]] || fail "status $status: $(cat "$tmp/err")"
  grep -qF "holds it already, unchanged since it was converted" "$tmp/err" || fail "message: $(cat "$tmp/err")"
  grep -q '"conversion":"not needed"' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"
}

case="first update"
run_update --url "$url" --quiet
[[ $status == 0 && $(ls "$elm" | wc -l) == 20 ]] || fail "status $status: $(cat "$tmp/err")"

case="unchanged, three spellings"
run_update --url "$url" --json
skipped
cd "$tmp"
for spelling in elm/ ./elm "$tmp//elm"; do
  elm=$spelling run_update --url "$url" --json
  skipped
done
cd - >/dev/null
[[ $(grep -c '^converted ' "$cache/astorb.state") == 1 ]] || fail "state: $(cat "$cache/astorb.state")"

case="the folder deleted"
rm -rf "$elm"
run_update --url "$url" --json
converted "does not exist"
[[ $(ls "$elm" | wc -l) == 20 ]] || fail "$(ls "$elm" | wc -l) ELM files"
run_update --url "$url" --json
skipped

case="a file removed"
rm "$elm/7.elm"
run_update --url "$url" --json
converted "changed since it was converted"
[[ -f $elm/7.elm ]] || fail "7.elm not written again"
run_update --url "$url" --json
skipped
echo PASS
