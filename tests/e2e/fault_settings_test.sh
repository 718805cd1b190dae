#!/usr/bin/env bash
# Settings files of every awkward shape, hand-edited or left by a crash:
# binary bytes, a 100 KB line, one line, empty, a quoted path with a comma,
# CR-only and LF-only line ends. Each run takes the path the content calls
# for, never crashes, and a run that gets through set-up leaves a clean
# two-line file.
# Usage: fault_settings_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/stderr.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
FAIL_GOES_ON=1  # fail counts in $failures and the script goes on

ceres=$(ceres_record)

# new_case NAME: drive C with c:\data\astorb.dat and c:\elm; the settings
# file is the case's to write.
new_case() {
  case=$1
  dir="$tmp/$case"
  mkdir -p "$dir/c/data" "$dir/c/elm" "$dir/home"
  printf '%s\n' "$ceres" >"$dir/c/data/astorb.dat"
  settings="$dir/c/Quimbel.ini"
}

# run ANSWERS: the intro key, then the answers; sets $status and $out.
run() {
  status=0
  out="$dir/out"
  printf 'x%s' "$1" | in_case "$dir" "$program" >"$out" 2>"$dir/err" || status=$?
  # Nothing is ever created outside the case's drive.
  [[ -z $(find "$dir/home" -mindepth 1) ]] || fail "the home folder was written"
}

shows() { grep -aqF -- "$1" "$out"; }
# expect_status STATUS [LINE...]: the exit status, and the lines on
# standard error (none when none are given).
expect_status() {
  [[ $status == "$1" ]] || fail "exit status $status, expected $1"
  shift
  stderr_is "$dir/err" "$@" || fail "standard error: $(stderr_text "$dir/err"), expected: $(printf '%s|' "$@")"
}
expect_stop() {  # expect_stop LINE...: the stop after an error, status 1
  expect_status 1 "$@"
  shows "STOP in line 0 of module BRONKIV  at address " || fail "no stop report"
}
expect_settings() {  # expect_settings PRINTF-FORMAT
  cmp -s "$settings" <(printf "$1") || fail "settings file: $(od -c "$settings" 2>&1 | head -3)"
}
reached_menu() { shows "Produce a Single ELM File...(S)" || fail "the menu never came"; }
no_probe_left() {
  [[ -z $(find "$dir/c" -name 'test.tmp' -o -name 'test.temp') ]] || fail "a probe file was left"
}
# Leaving the program from the menu: "*" there starts block mode, whose
# first question takes "*" too.
leave=$'*\n*\n'

# --- Binary bytes (NUL, 0xFF, controls, an escape sequence). Kept, the
# directories name no folder (neither starts with a letter): "NO SUCH
# PATH" and the question again, for each; the file stays until set-up ends.
# Changed at both questions, set-up goes on and rewrites the file clean.
new_case binary_kept
printf '\x00\xff\x01,\x80\r\n\x1b[31m\x07\r\n' >"$settings"
run $'\nc:\\data\n\nc:\\elm\n'"$leave"
expect_status 0 "vantrel: Path not found (error 76)" "vantrel: Path not found (error 76)"
[[ $(grep -acF "NO SUCH PATH" "$out") == 2 ]] || fail "NO SUCH PATH shown $(grep -acF "NO SUCH PATH" "$out") times"
reached_menu
expect_settings 'c:\\data\r\nc:\\elm\r\n'

new_case binary_changed
printf '\x00\xff\x01,\x80\r\n\x1b[31m\x07\r\n' >"$settings"
run $'y\nc:\\data\ny\nc:\\elm\n'"$leave"
expect_status 0
reached_menu
expect_settings 'c:\\data\r\nc:\\elm\r\n'
no_probe_left

# --- A 100 KB first line. Without a drive letter its first letter names a
# drive that is not there: "NO SUCH DRIVE" and the question again.
new_case long_line
{ head -c 102400 /dev/zero | tr '\0' 'a'; printf '\r\nc:\\elm\r\n'; } >"$settings"
run $'\nc:\\data\n\n'"$leave"
expect_status 0 "vantrel: Device unavailable (error 68)"
shows "NO SUCH DRIVE" || fail "no NO SUCH DRIVE for drive A"
reached_menu
expect_settings 'c:\\data\r\nc:\\elm\r\n'

# On drive C, the ELM probe's name is longer than any text can be: a
# failure the DirectoryHandler has no message for, so the stop.
new_case long_line_on_c
{ printf 'c:\\data\r\nc:\\'; head -c 102400 /dev/zero | tr '\0' 'a'; printf '\r\n'; } >"$settings"
cp "$settings" "$dir/before"
run $'\n\n'"$leave"
expect_stop "vantrel: Illegal function call (error 5)"
cmp -s "$settings" "$dir/before" || fail "the settings file changed after the stop"
no_probe_left

# --- One line: the second value is missing (62); the handler deletes the
# file and set-up goes on with ElmDir empty, which probes the root of the
# current drive; the file is written again with both lines.
new_case one_line
printf 'c:\\data\r\n' >"$settings"
run $'\n\n'"$leave"
expect_status 0
reached_menu
if shows "Input past end of file"; then fail "the missing second line was reported"; fi
expect_settings 'c:\\data\r\n\r\n'
no_probe_left

# --- Empty: the first value is missing (62, the file is deleted), the
# second read finds the slot closed (52): the stop. The next run starts
# with the defaults.
new_case empty
: >"$settings"
run $'\n\n'"$leave"
expect_stop "vantrel: Bad file name or number (error 52)"
[[ ! -e $settings ]] || fail "the empty settings file was not deleted"
run $'\nc:\\data\n\n'"$leave"
expect_status 0
shows "Path where Astorb.Dat is C:"$'\r' || fail "the defaults were not shown on the next run"
reached_menu
expect_settings 'c:\\data\r\nc:\r\n'

# --- A quoted path with a comma is accepted and saved with its comma (no
# quotes); the next run's value rule splits that line at the comma.
new_case quoted_comma
printf 'c:\\data\r\nc:\\elm\r\n' >"$settings"
mkdir -p "$dir/c/da,ta"
cp "$dir/c/data/astorb.dat" "$dir/c/da,ta/"
run $'y\n"c:\\da,ta"\n\n'"$leave"
expect_status 0
reached_menu
expect_settings 'c:\\da,ta\r\nc:\\elm\r\n'
run $'\nc:\\data\n\nc:\\elm\n'"$leave"
expect_status 0 "vantrel: Path not found (error 76)" "vantrel: Device unavailable (error 68)"
shows "Path where Astorb.Dat is C:\\DA"$'\r' || fail "the first value was not cut at the comma"
shows $'\r\nTA\r\n' || fail "the part after the comma was not taken as the ELM directory"

# A quoted value written by hand keeps its comma.
new_case quoted_by_hand
mkdir -p "$dir/c/da,ta"
cp "$dir/c/data/astorb.dat" "$dir/c/da,ta/"
printf '"c:\\da,ta"\r\nc:\\elm\r\n' >"$settings"
run $'\n\n'"$leave"
expect_status 0
shows "Path where Astorb.Dat is C:\\DA,TA"$'\r' || fail "the quoted value lost its comma"
reached_menu
expect_settings 'c:\\da,ta\r\nc:\\elm\r\n'

# --- CR-only and LF-only line ends read as two lines each.
for ends in cr:'\r' lf:'\n'; do
  new_case "${ends%%:*}_only"
  printf "c:\\\\data${ends#*:}c:\\\\elm${ends#*:}" >"$settings"
  run $'\n\n'"$leave"
  expect_status 0
  shows "Path where Astorb.Dat is C:\\DATA"$'\r' || fail "first line not read as C:\\DATA"
  shows $'\r\nC:\\ELM\r\n' || fail "second line not read as C:\\ELM"
  reached_menu
  expect_settings 'c:\\data\r\nc:\\elm\r\n'
done

if ((failures > 0)); then
  echo "FAIL: $failures checks" >&2
  exit 1
fi
echo "PASS"
