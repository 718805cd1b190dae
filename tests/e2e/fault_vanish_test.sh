#!/usr/bin/env bash
# Files that change under a running program: the ELM folder removed, or the
# ELM drive pulled out, during a block run, and the database cut short
# during a search. Standard output is a pipe read slowly, so the program is
# still in the run (at most a pipe's worth of progress lines, about 5000
# records, ahead of the reader) when the change is made. No crash, no hang:
# a vanished folder or drive stops the run with the ConversionHandler's
# report; the cut database ends the search at its new end.
# Usage: fault_vanish_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/stderr.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
FAIL_GOES_ON=1  # fail counts in $failures and the script goes on

new_case() {  # new_case NAME RECORDS
  case=$1
  dir="$tmp/$case"
  make_drives "$dir"
  numbered_records "$2" >"$dir/c/data/astorb.dat"
}

# run_until ANSWERS PATTERN ACTION: runs the program with its output in a
# pipe, reads up to the first line that starts with PATTERN, does ACTION,
# then reads the rest; sets $status and $out (the whole output).
run_until() {
  mkfifo "$dir/pipe"
  printf 'x%s' "$1" >"$dir/answers"
  case_env "$dir"
  "${CASE_ENV[@]}" VANTREL_DRIVE_E="$dir/e" "$program" <"$dir/answers" >"$dir/pipe" 2>"$dir/err" &
  local pid=$! line seen=0
  out="$dir/out"
  exec 3<"$dir/pipe"
  : >"$out"
  while IFS= read -r line <&3; do
    printf '%s\n' "$line" >>"$out"
    if [[ $line == "$2"* ]]; then seen=1; break; fi
  done
  ((seen)) || fail "the output never showed '$2'"
  eval "$3"
  cat <&3 >>"$out"
  exec 3<&-
  status=0
  wait "$pid" || status=$?
}
shows() { grep -aqF -- "$1" "$out"; }

# --- The ELM folder removed at record 200 of 9000 (moved away at once, then
# deleted, as the program may be making files in it meanwhile): the next
# file cannot be made, ErrorCode 76 goes to the ConversionHandler, which
# reports it and stops; the folder is not made again.
new_case elm_folder_removed 9000
run_until $'\n\nb\n1\n9000\n' 'c:\elm\200.elm' 'mv "$dir/c/elm" "$dir/gone" && rm -rf "$dir/gone"'
[[ $status == 1 ]] || fail "exit status $status"
stderr_is "$dir/err" "vantrel: Path not found (error 76)" || fail "standard error: $(stderr_text "$dir/err")"
shows "Error  76 " || fail "no report of ErrorCode 76: $(tail -c 300 "$out")"
shows "Sorry not come across this one before" || fail "no ConversionHandler message"
shows "STOP in line 0 of module BRONKIV  at address " || fail "no stop report"
[[ ! -e $dir/c/elm ]] || fail "the removed folder was made again"
if shows 'c:\elm\9000.elm'; then fail "the run went on to the end"; fi

# --- The ELM drive pulled out at record 200 (its whole folder gone, as an
# unplugged stick's mount point): "Disk not ready" (71) reaches the
# ConversionHandler, which reports it and stops.
new_case elm_drive_pulled 9000
mkdir "$dir/e"
printf 'c:\\data\r\ne:\r\n' >"$dir/c/Quimbel.ini"
run_until $'\n\nb\n1\n9000\n' 'e:\200.elm' 'mv "$dir/e" "$dir/gone" && rm -rf "$dir/gone"'
[[ $status == 1 ]] || fail "exit status $status"
stderr_is "$dir/err" "vantrel: Disk not ready (error 71)" || fail "standard error: $(stderr_text "$dir/err")"
shows "Error  71 " || fail "no report of ErrorCode 71: $(tail -c 300 "$out")"
shows "STOP in line 0 of module BRONKIV  at address " || fail "no stop report"
[[ ! -e $dir/e ]] || fail "the pulled drive's folder was made again"

# --- The database cut to 100 records while a search for a name that is not
# there has read 200: the search ends at the new end with the not-found
# message (the records it still holds in memory may be read first), and
# the menu comes back.
new_case database_cut 9000
run_until $'\n\ns\nNoSuchName\n*\n*\n' 'searching for selection 200 ' \
  'truncate -s $((100 * 268)) "$dir/c/data/astorb.dat"'
[[ $status == 0 ]] || fail "exit status $status"
stderr_is "$dir/err" || fail "standard error: $(stderr_text "$dir/err")"
shows "Asteroid...  NoSuchName ... Not found in database" || fail "no not-found message"
last=$(grep -ao 'searching for selection [0-9]*' "$out" | tail -1 | awk '{ print $4 }')
((last >= 200 && last < 9000)) || fail "the search ended at record $last of a database cut to 100"
[[ -z $(ls -A "$dir/c/elm") ]] || fail "files written: $(ls -A "$dir/c/elm")"

if ((failures > 0)); then
  echo "FAIL: $failures checks" >&2
  exit 1
fi
echo "PASS"
