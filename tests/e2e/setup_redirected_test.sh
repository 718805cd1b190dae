#!/usr/bin/env bash
# Start-up and directory set-up with both standard streams redirected: each
# case builds its drives in a temporary folder, feeds an answers file on
# standard input and compares the whole CR LF transcript with
# expected/setup_<case>.txt, the exit status and the settings file after it.
# The first byte of the answers is the intro's key; then one line per answer.
# Usage: setup_redirected_test.sh <path-to-vantrel> <build-dir>
set -uo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/stderr.sh"
demo_db=$E2E_DEMO_DATABASE

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

FAIL_GOES_ON=1  # fail counts in $failures and the script goes on

# new_case NAME: fresh drives C and D (D empty) for the case.
new_case() {
  case=$1
  root="$tmp/$case"
  mkdir -p "$root/c" "$root/d" "$root/home"
}

# run ANSWERS: the program with the answers on stdin, output to a file.
run() {
  status=0
  printf '%b' "$1" | (cd "$root/home" && in_case "$root" VANTREL_DRIVE_D="$root/d" "$program") \
    > "$root/out.txt" 2> "$root/err.txt" || status=$?
}

# check STATUS [LINE...]: exit status, the lines on standard error (none
# unless given), the transcript as expected.
check() {
  [[ $status == "$1" ]] || fail "exit status $status, expected $1"
  shift
  stderr_is "$root/err.txt" "$@" ||
    fail "standard error: $(stderr_text "$root/err.txt"), expected: $(printf '%s|' "$@")"
  local expected="$here/expected/setup_$case.txt"
  if ! cmp -s "$root/out.txt" "$expected"; then
    fail "transcript differs from $expected:"
    diff <(cat -A "$expected") <(cat -A "$root/out.txt") >&2
  fi
}

# settings_are CONTENT (printf format) | settings_missing
settings_are() {
  cmp -s "$root/c/Quimbel.ini" <(printf "$1") ||
    fail "Quimbel.ini holds: $(cat -A "$root/c/Quimbel.ini" 2>&1)"
}
settings_missing() {
  [[ ! -e $root/c/Quimbel.ini ]] || fail "Quimbel.ini is still there"
}
no_probe_files() {
  local left
  left=$(find "$root" -name 'test.tmp' -o -name 'test.temp')
  [[ -z $left ]] || fail "probe files left: $left"
}

# First run: no settings file, both defaults accepted with Enter; the single
# mode's "*" then ends the program.
new_case first_run
cp "$demo_db" "$root/c/astorb.dat"
run '\n\n\nS\n*\n'
check 0
settings_are 'c:\r\nc:\r\n'
no_probe_files

# Second run: the stored directories are shown upper-cased, "n" and the word
# "no" keep them, and the file is rewritten unchanged.
new_case settings_kept
mkdir -p "$root/c/Data" "$root/d/elm"
cp "$demo_db" "$root/c/Data/astorb.dat"
printf 'c:\\Data\r\nd:\\elm\r\n' > "$root/c/Quimbel.ini"
run '\nn\nno\nS\n*\n'
check 0
settings_are 'c:\\Data\r\nd:\\elm\r\n'
no_probe_files

# A drive letter that names no drive, then a good path.
new_case no_such_drive
cp "$demo_db" "$root/c/astorb.dat"
run '\ny\nq:\\astro\nc:\n\nS\n*\n'
check 0 "vantrel: Device unavailable (error 68)"
settings_are 'c:\r\nc:\r\n'

# A folder that does not exist, one without ASTORB.DAT, then a good one; an
# ELM folder that does not exist, then a good one.
new_case no_such_path
mkdir -p "$root/c/empty" "$root/d/elm"
cp "$demo_db" "$root/c/astorb.dat"
run '\ny\nc:\\nothere\nc:\\empty\nc:\ny\nd:\\missing\nd:\\elm\nS\n*\n'
check 0 "vantrel: Path not found (error 76)" "vantrel: Path not found (error 76)"
settings_are 'c:\r\nd:\\elm\r\n'
no_probe_files

# A relative database folder: set-up finds it on drive D (its first letter),
# ElmDir then makes C the current drive, and the start-up check looks on C:
# "not Found", status 1 and the file looked for on standard error.
new_case not_found
mkdir -p "$root/d/data"
cp "$demo_db" "$root/d/data/astorb.dat"
run '\ny\ndata\ny\nc:\n'
check 1 "vantrel: File not found (error 53): $root/c/data/astorb.dat"
settings_are 'data\r\nc:\r\n'

# A path that starts with a backslash names no folder (no drive letter, no
# host path): "NO SUCH PATH" and the question again, then a folder that is.
new_case no_folder
cp "$demo_db" "$root/c/astorb.dat"
run '\ny\n\\data\nc:\n\n*\n*\n'
check 0 "vantrel: Path not found (error 76)"
settings_are 'c:\r\nc:\r\n'

# An empty settings file: deleted, then the read from the closed slot stops.
new_case empty_settings
printf '' > "$root/c/Quimbel.ini"
run '\n'
check 1 "vantrel: Bad file name or number (error 52)"
settings_missing

# The answers end at a question: fatal, status 255, settings left as they were.
new_case end_of_answers
cp "$demo_db" "$root/c/astorb.dat"
printf 'c:\r\nc:\r\n' > "$root/c/Quimbel.ini"
run '\n\n'
check 255 "vantrel: Input past end of file (error 62)"
settings_are 'c:\r\nc:\r\n'
no_probe_files

# The answers end at the intro's key wait: the run just ends.
new_case no_key
run ''
check 0
settings_missing

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "PASS"
