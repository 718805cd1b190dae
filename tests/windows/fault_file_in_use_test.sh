#!/usr/bin/env bash
# ELM files that another Windows program holds open while a block run
# rewrites them: a reader that lets others read only (the file cannot be
# written), and one that lets others write but not delete or rename it
# (the file's replacement cannot take its name). Each time the run stops
# with the error's block and the stop report, status 1, one line on
# standard error naming the file; the held file keeps what it held, the
# files before it are written, and no temporary file remains.
# Usage: fault_file_in_use_test.sh <vantrel-wine> <build-dir>
set -uo pipefail
program=$(realpath "$1")
build=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib/common.sh"
holder=$build/windows_hold_file.exe
[[ -f $holder ]] || skip "the helper $holder has not been built"
wine=$(sed -n "s/^exec \\\$wine_layout '\\([^']*\\)' .*/\\1/p" "$program")
prefix=$(sed -n "s/^WINEPREFIX='\\([^']*\\)'.*/\\1/p" "$program")
[[ -x $wine && -d $prefix ]] || skip "cannot find Wine and its prefix in $program"
source "$here/wine_layout.sh"

tmp=$(mktemp -d)
holding=""
cleanup() {
  [[ -n $holding ]] && { touch "$tmp/release"; wait "$holding" 2>/dev/null; }
  rm -rf "$tmp"
}
trap cleanup EXIT
FAIL_GOES_ON=1
failures=0

# hold FILE SHARING: the helper holds FILE open (in the same Wine prefix,
# so that the same Windows sees both) until release is called.
hold() {
  rm -f "$tmp/ready" "$tmp/release"
  WINEPREFIX=$prefix WINEDEBUG=-all $wine_layout "$wine" "$holder" "$1" "$2" "$tmp/ready" "$tmp/release" \
    >"$tmp/holder.out" 2>&1 &
  holding=$!
  local deadline=$((SECONDS + 60))
  until [[ -e $tmp/ready ]]; do
    kill -0 "$holding" 2>/dev/null || { fail "the holder ended: $(cat "$tmp/holder.out")"; return 1; }
    ((SECONDS < deadline)) || { fail "the holder did not open $1"; return 1; }
    sleep 0.05
  done
}
release() {
  touch "$tmp/release"
  wait "$holding"
  holding=""
}

# block DIR: records 1 to 3 into c:\elm; sets $status.
block() {
  status=0
  printf 'x\n\nb\n1\n3\n' | in_case "$1" "$program" >"$1/out" 2>"$1/err" || status=$?
}

# in_use CASE SHARING OLD-CONTENT: 4.elm (record 2, Vesta) as given
# (printf format), held with SHARING while records 1 to 3 are converted.
in_use() {
  case=$1
  local dir=$tmp/$case
  make_drives "$dir"
  five_records >"$dir/c/data/astorb.dat"
  local elm=$dir/c/elm
  printf "$3" >"$elm/4.elm"
  cp "$elm/4.elm" "$tmp/4.before"
  hold "$elm/4.elm" "$2" || return
  block "$dir"
  release
  [[ $status == 1 ]] || fail "exit status $status, expected 1"
  [[ $(cat "$dir/err") == "vantrel: Permission denied (error 70): $elm/4.elm" ]] ||
    fail "standard error: '$(cat "$dir/err")'"
  grep -qF "Error  70 Sorry not come across this one before" <<<"$(tr -d '\r\n' <"$dir/out")" ||
    fail "no error block: $(tail -c 400 "$dir/out")"
  grep -qF "STOP in line 0 of module BRONKIV" <<<"$(tr -d '\r' <"$dir/out")" || fail "no stop report"
  cmp -s "$elm/4.elm" "$tmp/4.before" || fail "4.elm changed: $(od -c "$elm/4.elm" | head -3)"
  [[ $(stat -c %s "$elm/1.elm" 2>/dev/null) == 163 ]] || fail "1.elm, before it, was not written"
  [[ ! -e $elm/3.elm ]] || fail "3.elm, after it, was written"
  local left
  left=$(ls -A "$elm" | grep -v -x -e 1.elm -e 4.elm)
  [[ -z $left ]] || fail "left in the ELM folder: $left"
}

# An old ELM file of the same size: rewritten in place, which needs it open
# for writing.
in_use shared_for_reading read "$(printf '%-161s\r\n' 'Ceres     old')"
# Another size: a new file takes its name, which a holder that does not
# share deleting forbids.
in_use shared_but_not_deleting readwrite 'short old file\r\n'

if ((failures)); then
  echo "fault_file_in_use_test: $failures failure(s)" >&2
  exit 1
fi
echo "PASS"
