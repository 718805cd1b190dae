#!/usr/bin/env bash
# tests/report_skips.sh on a CTest log it is given: each skip's reason, from
# a script's "SKIP:" line and from GoogleTest's "Skipped" block; status 0
# whatever was skipped, unless VANTREL_NO_SKIPS=1 (CI), where a skip fails
# and names itself, but for the allow-list's.
# Usage: report_skips_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/Testing/Temporary"
log="$tmp/Testing/Temporary/LastTest.log"
resize_skip="the other cases passed; could not stop the program inside a search for: search_grown"
{
  printf '%s\n' "1/4 Testing: e2e.package_deb_test" "Output:" \
    "SKIP: lintian is not installed; every other check of the package passed" "Test Passed."
  printf '%s\n' "2/4 Testing: FilesTest.ReadOnlyDiskRaises70" "[ RUN      ] FilesTest.ReadOnlyDiskRaises70" \
    "files_test.cpp:862: Skipped" "not root: a private read-only mount needs root" "" \
    "[  SKIPPED ] FilesTest.ReadOnlyDiskRaises70 (1 ms)"
  printf '%s\n' "3/4 Testing: e2e.fault_resize_test" "SKIP: $resize_skip"
  printf '%s\n' "4/4 Testing: e2e.setup_tmux_test" "PASS" "Test Passed."
} >"$log"
report() {  # report [NAME=VALUE...]: $status, $out, $err
  status=0
  env "$@" "$root/tests/report_skips.sh" "$tmp" >"$tmp/out" 2>"$tmp/err" || status=$?
  out=$(cat "$tmp/out") err=$(cat "$tmp/err")
}
reasons="skipped e2e.package_deb_test: lintian is not installed; every other check of the package passed
skipped FilesTest.ReadOnlyDiskRaises70: not root: a private read-only mount needs root
skipped e2e.fault_resize_test: $resize_skip"

report VANTREL_NO_SKIPS=
[[ $status == 0 && $out == "$reasons" && -z $err ]] || fail "plain: status $status, '$out', '$err'"

report VANTREL_NO_SKIPS=1
[[ $status == 1 && $out == "$reasons" ]] || fail "CI: status $status, '$out'"
[[ $err == *"2 skip(s)"* && $err == *"e2e.package_deb_test"* && $err == *"FilesTest.ReadOnlyDiskRaises70"* &&
   $err != *fault_resize_test* ]] || fail "CI: error output '$err'"

# Only the allowed skip left: CI passes, and still shows it.
sed -i '/^1\/4/,/^3\/4/{/^3\/4/!d}' "$log"
report VANTREL_NO_SKIPS=1
[[ $status == 0 && $out == "skipped e2e.fault_resize_test: $resize_skip" && -z $err ]] ||
  fail "CI, allowed skip: status $status, '$out', '$err'"

# No skip, no log: nothing to say.
sed -i '/^SKIP: /d' "$log"
report VANTREL_NO_SKIPS=1
[[ $status == 0 && -z $out && -z $err ]] || fail "no skips: status $status, '$out', '$err'"
rm "$log"
report VANTREL_NO_SKIPS=1
[[ $status == 0 && -z $out && -z $err ]] || fail "no log: status $status, '$out', '$err'"
echo "PASS"
