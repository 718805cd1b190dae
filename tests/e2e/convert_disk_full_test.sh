#!/usr/bin/env bash
# `vantrel convert` onto a full disk: a small tmpfs as the ELM folder. A
# database file whose new files cannot fit is refused before the first
# write (73), naming what they need and what there is. From standard
# input, where nothing says how many records follow, the disk fills
# part-way through the run: it stops with status 74 and one message
# naming the file that did not fit, the summary after it; every file
# written before is whole, the one that did not fit is not left behind and
# no temporary file remains. A read-only folder stops the same way. With
# one worker the files are those of the records before the one that did not
# fit; with several, the summary says which records are certainly done,
# and every file it counts is there and whole. Needs root and mount;
# skipped otherwise, naming what is missing.
# Usage: convert_disk_full_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"

case=""

small_tmpfs_scratch "the ELM folder"

numbered_records 300 >"$tmp/astorb.dat"

jobs=1
run() {  # run ARGS...: status in $status, with $jobs workers
  status=0
  env -i PATH=/usr/bin:/bin "$program" convert --database "$tmp/astorb.dat" --output "$elm" \
    --jobs "$jobs" "$@" \
    </dev/null >"$tmp/out" 2>"$tmp/err" || status=$?
}
run_piped() {  # run_piped ARGS...: the same, the database on standard input
  status=0
  env -i PATH=/usr/bin:/bin "$program" convert --database - --output "$elm" \
    --jobs "$jobs" "$@" \
    <"$tmp/astorb.dat" >"$tmp/out" 2>"$tmp/err" || status=$?
}
check_all_whole() {
  local name
  for name in $(ls -A "$elm"); do
    [[ $name =~ ^[0-9]+\.elm$ ]] || fail "stray file in the ELM folder: $name"
    [[ $(stat -c %s "$elm/$name") == 163 ]] || fail "$name is not 163 bytes"
  done
}

case="no room for the new files"
run --json
[[ $status == 73 ]] || fail "status $status: $(cat "$tmp/err")"
[[ $(head -n1 "$tmp/err") =~ ^vantrel:\ $elm:\ 300\ new\ files\ need\ 1\.2\ MB\ and\ 300\ inodes\;\ its\ file\ system\ has\ [0-9]+\ kB\ and\ [0-9]+\ inodes\ free$ ]] ||
  fail "message: $(head -n1 "$tmp/err")"
[[ -z $(ls -A "$elm") ]] || fail "written: $(ls -A "$elm" | head -3)"
grep -q '"status":73' "$tmp/out" || fail "JSON: $(cat "$tmp/out")"

case="disk full"
run_piped --json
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
run_piped
[[ $status == 74 && $(ls "$elm" | wc -l) == "$written" ]] || fail "status $status, $(ls "$elm" | wc -l) files"
check_all_whole

case="read-only folder"
mount -o remount,ro "$elm"
run --records 1-5
[[ $status == 74 ]] || fail "status $status: $(cat "$tmp/err")"
[[ $(head -n1 "$tmp/err") == "vantrel: $elm/1.elm (record 1): "*"(error 70)" ]] ||
  fail "message: $(head -n1 "$tmp/err")"
mount -o remount,rw "$elm"

# Several workers fill the disk where each stands: the message names a file
# that is not there, the summary says up to which record every file is
# written and how many more were, and it counts exactly the files there.
case="disk full, 4 workers"
umount "$elm"
mount -t tmpfs -o size=256k,nr_inodes=10000,mode=0755 tmpfs "$elm"
numbered_records 3000 >"$tmp/astorb.dat"
jobs=4
run_piped --json
[[ $status == 74 ]] || fail "status $status: $(cat "$tmp/err")"
written=$(ls "$elm" | wc -l)
message=$(head -n1 "$tmp/err")
[[ $message =~ ^vantrel:\ $elm/([0-9]+)\.elm\ \(record\ ([0-9]+)\):\ Disk\ full\ \(error\ 61\)$ ]] ||
  fail "message: $message"
failed=${BASH_REMATCH[2]}
[[ ! -e $elm/$failed.elm ]] || fail "the file that did not fit, $failed.elm, was left behind"
summary=$(sed -n 2p "$tmp/err")
[[ $summary == "vantrel: $written written, "*"; stopped by the error above"* ]] || fail "summary: $summary"
done_to=$written
if [[ $summary =~ \;\ done\ to\ record\ ([0-9]+),\ and\ ([0-9]+)\ files?\ written\ after\ it\; ]]; then
  done_to=${BASH_REMATCH[1]}
  ((done_to + BASH_REMATCH[2] == written)) || fail "$written files, but the summary says: $summary"
elif [[ $summary =~ \;\ nothing\ done\ in\ record\ order,\ and\ ([0-9]+)\ files?\ written\ out\ of\ order\; ]]; then
  # Record 1's worker came last to a disk the others had filled.
  done_to=0
  ((BASH_REMATCH[1] == written)) || fail "$written files, but the summary says: $summary"
fi
((done_to < failed)) || fail "done to $done_to, yet record $failed failed"
for ((n = 1; n <= done_to; n++)); do
  [[ -e $elm/$n.elm ]] || fail "$n.elm is missing, though the summary says done to record $done_to"
done
check_all_whole
python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); assert d["status"] == 74 and d["written"] == int(sys.argv[2]), d' \
  "$tmp/out" "$written" || fail "JSON: $(cat "$tmp/out")"
echo "PASS"
