#!/usr/bin/env bash
# Whatever people type: binary bytes and 300-character lines as redirected
# answers, a flood of keys during a block run (only Z, z or Ctrl+C stops
# it), and on a terminal Ctrl+C at every prompt, a 300-character line, and
# a flood.
# Nothing crashes, an answer never passes 255 characters, and the terminal
# gets its modes back.
# Usage: fault_typed_input_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/stderr.sh"
source "$here/lib/tmux.sh"

tmux_scratch
failures=0
FAIL_GOES_ON=1  # fail counts in $failures and the script goes on

new_case() {  # new_case NAME RECORDS
  case=$1
  dir="$tmp/$case"
  make_drives "$dir"
  numbered_records "$2" >"$dir/c/data/astorb.dat"
}

# run ANSWERS-FILE: redirected streams; sets $status and $out.
run() {
  status=0
  out="$dir/out"
  in_case "$dir" "$program" <"$1" >"$out" 2>"$dir/err" || status=$?
}
shows() { grep -aqF -- "$1" "$out"; }
elm_count() { find "$dir/c/elm" -name '*.elm' | wc -l; }
all_whole() {
  local f
  for f in "$dir"/c/elm/*; do
    [[ $(stat -c %s "$f") == 163 ]] || fail "$(basename "$f") holds $(stat -c %s "$f") bytes"
  done
}
# The longest line of the transcript, without its CR.
longest_line() { tr -d '\r' <"$out" | awk '{ if (length($0) > m) m = length($0) } END { print m + 0 }'; }

# --- Binary bytes at every question: neither is "y", the menu answer is not
# "S" (block mode), the start and end hold no number (start 1, end 0, so
# exactly record 1 is converted).
new_case binary_answers 3
{
  printf 'x'
  printf '\xff\x00\x01y\x7f\n'    # Change path: kept
  printf '\x1b[A\x08\x03\n'       # Change path: kept
  printf '\x80\xfe\x00S\n'        # menu: not S
  printf '\x00\x01\x02\n'         # start
  printf '\x1b\x04\x9b\n'         # end
} >"$dir/answers"
run "$dir/answers"
[[ $status == 0 ]] || fail "exit status $status"
stderr_is "$dir/err" || fail "standard error: $(stderr_text "$dir/err")"
[[ $(elm_count) == 1 && -f $dir/c/elm/1.elm ]] || fail "ELM files: $(ls "$dir/c/elm")"
all_whole
cmp -s "$dir/c/Quimbel.ini" <(printf 'c:\\data\r\nc:\\elm\r\n') || fail "the settings changed"

# --- 300-character lines: a 300-letter new path is cut to 255 characters
# (its drive Q does not exist: "NO SUCH DRIVE" and the question again);
# 300 characters at the other questions are cut too and answer as the
# first 255 would.
new_case long_lines 3
q300=$(printf 'q%.0s' {1..300})
n300=$(printf 'n%.0s' {1..300})
start300=$(printf '0%.0s' {1..299})1
printf 'xy\n%s\nc:\\data\n%s\nb\n%s\n3\n' "$q300" "$q300" "$n300" "$start300" >"$dir/answers"
run "$dir/answers"
[[ $status == 0 ]] || fail "exit status $status"
stderr_is "$dir/err" "vantrel: Device unavailable (error 68)" ||
  fail "standard error: $(stderr_text "$dir/err")"
shows "NO SUCH DRIVE" || fail "the 300-letter path did not fail as drive Q"
(($(longest_line) <= 255 + 32)) || fail "an echoed answer of $(longest_line) characters"
shows "? $(printf 'q%.0s' {1..255})"$'\r' || fail "the new path was not cut to 255 characters"
# The start answer's 255 characters are all zeros: no number, so record 1.
[[ $(elm_count) == 3 ]] || fail "$(elm_count) ELM files, expected records 1 to 3"
all_whole

# --- A flood of keys after the end answer, no Z in it: every key is taken
# and dropped after one file each, and the run goes to the end. Then the
# same flood with a z behind 100 keys: the 101st file is the last.
# 72 keys without z, Z or Ctrl+C (which stop the run): letters, digits,
# signs, controls, Esc, DEL, NUL and high bytes (in a file: a shell
# variable cannot hold the NUL).
printf '%s\x01\x02\x08\x09\x1b\x7f\x80\xff\x00' \
  'abcdefghijklmnopqrstuvwxy ABCDEFGHIJKLMNOPQRSTUVWXY0123456789!*#' >"$tmp/flood"
! grep -qa $'[zZ\x03]' "$tmp/flood" || { echo "FAIL: the flood fixture holds a stop key" >&2; exit 1; }
new_case flood_no_z 300
{ printf 'x\n\nb\n1\n300\n'; cat "$tmp/flood" "$tmp/flood"; } >"$dir/answers"
run "$dir/answers"
[[ $status == 0 ]] || fail "exit status $status"
stderr_is "$dir/err" || fail "standard error: $(stderr_text "$dir/err")"
[[ $(elm_count) == 300 ]] || fail "$(elm_count) ELM files, expected all 300: a key other than Z stopped the run"
all_whole

new_case flood_then_z 300
{ printf 'x\n\nb\n1\n300\n'; cat "$tmp/flood" "$tmp/flood" | head -c 100; printf 'z'; cat "$tmp/flood"; } \
  >"$dir/answers"
run "$dir/answers"
[[ $status == 0 ]] || fail "exit status $status"
stderr_is "$dir/err" || fail "standard error: $(stderr_text "$dir/err")"
[[ $(elm_count) == 101 ]] || fail "$(elm_count) ELM files, expected 101 (z behind 100 keys)"
all_whole

# --- On a terminal (tmux).
if ! command -v tmux >/dev/null 2>&1; then
  ((failures == 0)) || exit 1
  skip "tmux is not installed for the terminal cases (the redirected cases passed)"
fi

# start NAME RECORDS: the program in tmux, its shell noting stty -a before
# and after it and its exit status.
start() {
  new_case "$1" "$2"
  case_env "$dir"
  tmux_start_recorded "$dir" "" "${CASE_ENV[@]}" TERM=tmux-256color "$program"
  press_intro_key || fail "no intro or no first question"
}
finish() {  # finish STATUS: the program has ended with STATUS, modes restored
  tmux_wait_for_status || { fail "the program did not end"; return; }
  [[ $(tmux_status) == "$1" ]] || fail "exit status $(tmux_status), expected $1"
  diff "$dir/stty.before" "$dir/stty.after" >&2 || fail "terminal modes changed (stty -a)"
  tmux_end
}

# Ctrl+C at every prompt, after two typed letters: "*Break*" right after
# them, the closing key prompt, a key, status 0. Set-up's prompts leave the
# settings file as it was.
#   name | keys to reach the prompt (tmux key names, "wait:" waits for text) | the row
break_rows=(
  'first_change||Change path  y/N ab*Break*'
  'new_astorb_path|y Enter;wait:New Path of Astorb.Date File|New Path of Astorb.Date File  ? ab*Break*'
  'second_change|Enter;wait:C:\ELM|Change path  y/N ab*Break*'
  'new_elm_path|Enter;wait:C:\ELM;y Enter;wait:New Path for Sky and Elm Files|New Path for Sky and Elm Files  ? ab*Break*'
  'menu|Enter;wait:C:\ELM;Enter;wait:Produce a Block of Elm Files...(B)|? ab*Break*'
  'asteroid|Enter;wait:C:\ELM;Enter;wait:(B);s Enter;wait:Input the Name or Number|? ab*Break*'
  'block_start|Enter;wait:C:\ELM;Enter;wait:(B);b Enter;wait:Default=1  (* to END)|? ab*Break*'
  'block_end|Enter;wait:C:\ELM;Enter;wait:(B);b Enter;wait:Default=1  (* to END);1 Enter;wait:End Number|? ab*Break*'
)
for row in "${break_rows[@]}"; do
  IFS='|' read -r name steps want <<<"$row"
  start "break_$name" 3
  IFS=';' read -r -a actions <<<"$steps"
  for action in "${actions[@]}"; do
    if [[ $action == wait:* ]]; then
      tmux_wait_for_text "${action#wait:}" || fail "never showed ${action#wait:}"
    elif [[ -n $action ]]; then
      # shellcheck disable=SC2086 # key names split on purpose
      tmux_send_keys $action
    fi
  done
  tmux_send_text ab
  # Ctrl+C only once "ab" shows: under Wine the terminal still makes it a
  # signal, and the terminal driver drops the keys not yet read with it.
  tmux_wait_for_text "${want%'*Break*'}" || fail "the typed letters do not show"
  tmux_send_keys C-c
  tmux_wait_for_text "Press any key to return to system" || fail "no closing key prompt"
  tmux_capture | grep -qxF -- "$want" || fail "no row reading '$want'"
  tmux_send_keys x
  finish 0
  case $name in
    first_change|new_astorb_path|second_change|new_elm_path)
      cmp -s "$dir/c/Quimbel.ini" <(printf 'c:\\data\r\nc:\\elm\r\n') || fail "the settings changed"
      ;;
  esac
  [[ -z $(find "$dir/c" -name 'test.t*') ]] || fail "a probe file was left"
done

# A 300-character line: the 256th character and those after it change
# nothing; the line on the screen holds 255.
start long_line 3
tmux_send_text "$(printf 'a%.0s' {1..300})"
tmux_wait_for_text "$(printf 'a%.0s' {1..80})" || fail "the typed line does not show"
# The line wraps over rows, so its length is counted from the capture; the
# keys may still be arriving, so count until it reaches 255 or time is up.
shown_length() {
  tmux_capture | awk '
    /^Change path  y\/N a/ { line = substr($0, 18); going = 1; next }
    going && /^a+$/ { line = line $0; next }
    { going = 0 }
    END { print length(line) }'
}
deadline=$((SECONDS + 20))
shown=$(shown_length)
while ((shown < 255 && SECONDS < deadline)); do
  sleep 0.05
  shown=$(shown_length)
done
[[ $shown == 255 ]] || fail "the line shows $shown characters, expected 255"
tmux_send_keys Enter
tmux_wait_for_text "C:\\ELM" || fail "the long answer was not taken as no"
tmux_send_keys C-c
tmux_wait_for_text "Press any key to return to system" || fail "no closing key prompt"
tmux_send_keys x
finish 0

# A flood of keys typed right after the end answer: without a Z the run
# converts the whole range; with a z among them it stops early.
for flood_case in no_z:500 with_z:0; do
  start "terminal_flood_${flood_case%%:*}" 500
  keep_folders || fail "no menu"
  tmux_send_keys b Enter
  tmux_wait_for_text "Default=1  (* to END)" || fail "no start question"
  tmux_send_keys 1 Enter
  tmux_wait_for_text "End Number" || fail "no end question"
  keys=$(printf 'qwertyuiop%.0s' {1..20})
  [[ ${flood_case%%:*} == with_z ]] && keys="${keys:0:50}z${keys:50}"
  tmux_send_text "500"$'\r'"$keys"
  finish 0
  count=$(elm_count)
  if [[ ${flood_case%%:*} == no_z ]]; then
    [[ $count == 500 ]] || fail "$count ELM files, expected all 500"
  else
    ((count >= 51 && count < 500)) || fail "$count ELM files: the z did not stop the run"
  fi
  all_whole
done

if ((failures > 0)); then
  echo "FAIL: $failures checks" >&2
  exit 1
fi
echo "PASS"
