#!/usr/bin/env bash
# `vantrel convert` onto a full disk: a small tmpfs as the ELM folder fills
# part-way through the run. The run stops with status 74 and one message
# naming the file that did not fit, the summary after it; every file
# written before is whole, the one that did not fit is not left behind and
# no temporary file remains. A read-only folder stops the same way. Needs
# root and mount; skipped otherwise, naming what is missing.
# Usage: convert_disk_full_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"

case=""

small_tmpfs_scratch "the ELM folder"

numbered_records 300 >"$tmp/astorb.dat"

run() {  # run ARGS...: status in $status
  status=0
  env -i PATH=/usr/bin:/bin "$program" convert --database "$tmp/astorb.dat" --output "$elm" "$@" \
    </dev/null >"$tmp/out" 2>"$tmp/err" || status=$?
}
check_all_whole() {
  local name
  for name in $(ls -A "$elm"); do
    [[ $name =~ ^[0-9]+\.elm$ ]] || fail "stray file in the ELM folder: $name"
    [[ $(stat -c %s "$elm/$name") == 163 ]] || fail "$name is not 163 bytes"
  done
}

case="disk full"
run --json
[[ $status == 74 ]] || fail "status $status: $(cat "$tmp/err")"
written=$(ls "$elm" | wc -l)
((written >= 10 && written < 300)) || fail "$written files on a disk meant to fill after about 64"
next=$((written + 1))
[[ $(wc -l <"$tmp/err") == 2 ]] || fail "standard error: $(cat "$tmp/err")"
[[ $(head -n1 "$tmp/err") == "vantrel: $elm/$next.elm (record $next): Disk full (error 61)" ]] ||
  fail "message: $(head -n1 "$tmp/err")"
[[ $(sed -n 2p "$tmp/err") == "vantrel: $written written, "*"; stopped by the error above" ]] ||
  fail "summary: $(sed -n 2p "$tmp/err")"
[[ ! -e $elm/$next.elm ]] || fail "the file that did not fit, $next.elm, was left behind"
check_all_whole
grep -q '"status":74' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"

# The same run again: the files there are rewritten in place, the first
# new one fails again.
case="disk full, rerun"
run
[[ $status == 74 && $(ls "$elm" | wc -l) == "$written" ]] || fail "status $status, $(ls "$elm" | wc -l) files"
check_all_whole

case="read-only folder"
mount -o remount,ro "$elm"
run --records 1-5
[[ $status == 74 ]] || fail "status $status: $(cat "$tmp/err")"
[[ $(head -n1 "$tmp/err") == "vantrel: $elm/1.elm (record 1): "*"(error 70)" ]] ||
  fail "message: $(head -n1 "$tmp/err")"
echo "PASS"
