#!/usr/bin/env bash
# The conversion screens in a real terminal at 80 x 25: the main menu, a
# single conversion with its saved message, a not-found search, a search
# that fails with its progress line still on the screen, and the block
# screen with its progress line and a Z that stops the run.
# Usage: conversion_tmux_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/tmux.sh"
tmux_require
tmux_scratch


screen=""
fail() {
  echo "FAIL: $*" >&2
  printf '%s\n' "--- screen:" "$(tmux_capture)" >&2
  exit 1
}
row() { tmux_capture | sed -n "$1p"; }
expect_row() { [[ $(row "$1") == "$2" ]] || fail "row $1 is '$(row "$1")', expected '$2'"; }

# start CASE [STDERR-FILE]: the program on a fresh drive C, through the
# intro and both set-up questions (directories kept), up to the main menu;
# its standard error the terminal, or the file when one is given.
start() {
  local dir="$tmp/$1"
  make_drives "$dir"
  five_records >"$dir/c/data/astorb.dat"
  elm="$dir/c/elm"
  case_env "$dir"
  if [[ -n ${2-} ]]; then
    tmux_start_recorded "$dir" "" "${CASE_ENV[@]}" bash -c 'exec "$1" 2>"$2"' _ "$program" "$2"
  else
    tmux_start_recorded "$dir" "" "${CASE_ENV[@]}" "$program"
  fi
  press_intro_key || fail "no intro or no set-up question"
  keep_folders || fail "no main menu"
}

menu_rows() {
  expect_row 1 "Vantrel Version 3d"
  expect_row 9 "Produce a Single ELM File...(S)"
  expect_row 11 "Produce a Block of Elm Files...(B)"
}

# Main menu, a single conversion by name, a not-found search, "*".
start single
menu_rows
tmux_wait_for_row 13 "?" || fail "no answer prompt"
[[ $(tmux_cursor) == "13 3" ]] || fail "cursor at $(tmux_cursor), expected 13 3"
tmux_send_keys s Enter
tmux_wait_for_text "Input the Name or Number(where appropriate) of the Asteroid   (* to END)" ||
  fail "no asteroid question"
tmux_send_text ceres
tmux_send_keys Enter
tmux_wait_for_row 22 "File saved as 1.elm" || fail "no saved message at row 22"
expect_row 20 ""  # the progress line is wiped before the pause
[[ $(stat -c %s "$elm/1.elm") == 163 ]] || fail "1.elm is not 163 bytes"
tmux_wait_for_row 22 "" || fail "the menu did not come back"
menu_rows
tmux_send_keys s Enter
tmux_wait_for_row 15 "Input the Name or Number(where appropriate) of the Asteroid   (* to END)" ||
  fail "no asteroid question"
tmux_send_text Cere
tmux_send_keys Enter
tmux_wait_for_row 21 "Asteroid...  Cere ... Not found in database" || fail "no not-found message"
expect_row 20 ""
tmux_wait_for_row 21 "" || fail "the menu did not come back"
tmux_send_keys s Enter
tmux_wait_for_row 15 "Input the Name or Number(where appropriate) of the Asteroid   (* to END)" ||
  fail "no asteroid question"
tmux_send_keys '*' Enter
tmux_wait_for_status || fail "the program did not end"
status=$(tmux_status)
[[ $status == 0 ]] || fail "exit status '$status'"
tmux_end

# Record 6 of five is all zeros: its conversion divides by zero. The stop
# report leaves the progress line of the search on the screen, column 10.
# Standard error is the terminal the screen is on: no line is written
# there; with standard error in a file, the file gets the one line (below).
for err_case in terminal file; do
err_file=""
[[ $err_case == terminal ]] || err_file="$tmp/failing-err"
start "failing-$err_case" "$err_file"
tmux_send_keys s Enter
tmux_wait_for_text "Input the Name or Number" || fail "no asteroid question"
tmux_send_keys 6 Enter
tmux_wait_for_text "Press any key to return to system" || fail "no stop report"
tmux_capture | grep -qx "         searching for selection 6" || fail "no progress line at column 10"
tmux_capture | grep -qx "Error  11" || fail "no Error 11"
# Keys typed while the prompt's short delay runs are discarded: press
# again until the program has gone.
press_until_exit() {
  local deadline=$((SECONDS + TMUX_DEADLINE_SECONDS)) next=0
  until _tmux_status_written; do
    ((SECONDS < deadline)) || fail "the program did not end"
    if ((SECONDS >= next)); then
      tmux_send_keys x
      next=$((SECONDS + 1))
    fi
    sleep 0.05
  done
}
tmux_capture | grep -q "vantrel:" && fail "a line for standard error on the screen"
press_until_exit
status=$(tmux_status)
[[ $status == 1 ]] || fail "exit status '$status' after an error's stop, expected 1"
[[ -z $(ls "$elm") ]] || fail "files written: $(ls "$elm")"
if [[ -n $err_file ]]; then
  [[ $(cat "$err_file") == "vantrel: Division by zero (error 11): record 6" ]] ||
    fail "standard error in a file: '$(cat "$err_file")'"
fi
tmux_end
done

# Block 1 to 5: the screen after the run, which ends the program.
start block
tmux_send_keys b Enter
tmux_wait_for_text "Input the Asteroid Start Number, Default=1  (* to END)" || fail "no start question"
expect_row 7 "A Block of ELM Data Files"
tmux_send_keys 1 Enter
tmux_wait_for_text "Input the Asteroid End Number   (* to END)" || fail "no end question"
tmux_send_keys 5 Enter
tmux_wait_for_status || fail "the block run did not end"
status=$(tmux_status)
[[ $status == 0 ]] || fail "exit status '$status'"
# The screen as the program left it; the terminal may have scrolled it by
# one row as the program ended, so rows are found from the Z line (row 8).
z_row=$(tmux_capture | grep -nx "            Z to stop processing" | cut -d: -f1)
[[ $z_row == 8 || $z_row == 7 ]] || fail "the Z line is at row '$z_row', expected row 8"
expect_row $((z_row - 5)) "Asteroid elements for planetarium programs - Vantrel project, December 2026"
# The name of the last file written (record 5 is 20461 Dioretsa), the
# figures on row 6 and the summary under the name.
expect_row $((z_row + 2)) "         Saving  c:\\elm\\20461.elm"
# The rate and the time left only after a second of work, which so short a
# run takes only on a slow machine.
[[ $(row $((z_row - 2))) =~ ^"         5 of 5 records  100.0 %"("   "[0-9.]+" files/s   0:00 left")?$ ]] ||
  fail "figures row: '$(row $((z_row - 2)))'"
[[ $(row $((z_row + 3))) =~ ^"5 files written in "[0-9.]+" s, "([0-9.]+" files/s, ")?"done to record 5"$ ]] ||
  fail "summary row: '$(row $((z_row + 3)))'"
[[ $(ls "$elm" | sort | tr '\n' ' ') == "1.elm 20461.elm 3.elm 4.elm 433.elm " ]] ||
  fail "files: $(ls "$elm" | tr '\n' ' ')"
tmux_end

# Z typed right behind the end answer waits in the keyboard buffer and
# stops the run after its first file; Ctrl+C does the same, status 0.
for stop_key in Z C-c; do
start "stop-$stop_key"
tmux_send_keys b Enter
tmux_wait_for_text "Input the Asteroid Start Number" || fail "no start question"
tmux_send_keys 1 Enter
tmux_wait_for_text "Input the Asteroid End Number" || fail "no end question"
tmux_send_keys 5 Enter "$stop_key"
tmux_wait_for_status || fail "the block run did not end"
status=$(tmux_status)
[[ $status == 0 ]] || fail "exit status '$status' after $stop_key"
z_row=$(tmux_capture | grep -nx "            Z to stop processing" | cut -d: -f1)
[[ $z_row == 8 || $z_row == 7 ]] || fail "the Z line is at row '$z_row', expected row 8"
expect_row $((z_row + 2)) "         Saving  c:\\elm\\1.elm"
[[ $(row $((z_row - 2))) =~ ^"         1 of 5 records   20.0 %"("   "[0-9.]+" files/s   0:0"[0-9]" left")?$ ]] ||
  fail "figures row: '$(row $((z_row - 2)))'"
how="stopped at record 1"
[[ $stop_key == Z ]] || how+=" with Ctrl+C"
[[ $(row $((z_row + 3))) =~ ^"1 file written in "[0-9.]+" s, "([0-9.]+" files/s, ")?"$how"$ ]] ||
  fail "summary row: '$(row $((z_row + 3)))'"
[[ $(ls "$elm") == "1.elm" ]] || fail "files after $stop_key: $(ls "$elm" | tr '\n' ' ')"
tmux_end
done

echo "PASS"
