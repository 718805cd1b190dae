#!/usr/bin/env bash
# An ELM folder that cannot be written (a read-only file system, which
# Windows under Wine reports as access refused): set-up's probe fails, the
# folder is reported as "NO SUCH PATH" with its line on standard error, the
# question comes again, and a folder that can be written is taken; nothing
# is left in the read-only one and the settings file holds the good one.
# Needs root and mount; prints SKIP with what is missing and exits 77
# otherwise.
# Usage: fault_read_only_test.sh <vantrel-wine> <build-dir>
set -uo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib/common.sh"

tmp=$(mktemp -d)
readonly_dir=$tmp/c/readonly
cleanup() {
  mountpoint -q "$readonly_dir" 2>/dev/null && umount "$readonly_dir"
  rm -rf "$tmp"
}
trap cleanup EXIT
FAIL_GOES_ON=1
failures=0

make_drives "$tmp"
five_records >"$tmp/c/data/astorb.dat"
mkdir -p "$readonly_dir"
mount_tmpfs "$readonly_dir" size=64k,mode=0755,ro || skip "a read-only tmpfs: $mount_problem"

# The intro's key, the database folder kept, then c:\readonly for the ELM
# files, refused, then c:\elm; "*" at the menu's single mode ends the run.
status=0
printf 'x\ny\nc:\\readonly\nc:\\elm\ns\n*\n' |
  in_case "$tmp" "$program" >"$tmp/out" 2>"$tmp/err" || status=$?
[[ $status == 0 ]] || fail "exit status $status, expected 0"
transcript=$(tr -d '\r' <"$tmp/out")
grep -qx "NO SUCH PATH" <<<"$transcript" || fail "no NO SUCH PATH for the read-only folder"
[[ $(grep -c "New Path for Sky and Elm Files  ? " <<<"$transcript") == 2 ]] ||
  fail "the ELM question was not asked again: $(tail -c 600 "$tmp/out")"
grep -qF "Produce a Single ELM File...(S)" <<<"$transcript" || fail "the main menu never came"
[[ $(cat "$tmp/err") == "vantrel: Path/File access error (error 75): $readonly_dir/test.temp" ]] ||
  fail "standard error: '$(cat "$tmp/err")'"
[[ -z $(ls -A "$readonly_dir") ]] || fail "left in the read-only folder: $(ls -A "$readonly_dir")"
cmp -s "$tmp/c/Quimbel.ini" <(printf 'c:\\data\r\nc:\\elm\r\n') ||
  fail "Quimbel.ini holds: $(od -c "$tmp/c/Quimbel.ini" | head -3)"
[[ -z $(ls -A "$tmp/c/elm") ]] || fail "the ELM folder holds: $(ls -A "$tmp/c/elm")"

if ((failures)); then
  echo "fault_read_only_test: $failures failure(s)" >&2
  exit 1
fi
echo "PASS"
