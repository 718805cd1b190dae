#!/usr/bin/env bash
# A terminal resized while a line is edited and while a search runs (tmux
# resize-window): no crash, the line and the screen stay readable, and the
# program goes on and ends with its terminal modes restored. To resize in
# the middle of a search (a scan of 100000 records takes a few tens of
# milliseconds), the program is let run in short slices between SIGSTOP and
# SIGCONT until the search shows, and resized while it is stopped there.
# Usage: fault_resize_test.sh <path-to-vantrel> <build-dir>
set -uo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)

source "$here/lib/common.sh"
source "$here/lib/tmux.sh"
tmux_require
tmux_scratch
failures=0
FAIL_GOES_ON=1  # fail counts in $failures and the script goes on

numbered_records 100000 >"$tmp/astorb.dat"

start() {  # start NAME: the program in tmux at 80 x 25, past the intro
  case=$1
  dir="$tmp/$case"
  make_drives "$dir"
  ln -sfn "$tmp/astorb.dat" "$dir/c/data/astorb.dat"
  case_env "$dir"
  tmux_start_recorded "$dir" "" "${CASE_ENV[@]}" TERM=tmux-256color "$program"
  _tmux set-option -g window-size manual
  tmux_wait_for_text " Press any key to process the elements" || fail "no intro"
  pid=$(tmux_program_pid)
  tty=$(readlink "/proc/$pid/fd/0")
  press_intro_key || fail "no first question"
}
# resize COLUMNS ROWS: until the terminal itself (not only tmux's pane) has
# the new size, so that the program has been sent its SIGWINCH.
tty_size_is() { [[ $(stty -F "$tty" size 2>/dev/null) == "$2 $1" ]]; }
resize() {
  _tmux resize-window -t "$TMUX_TARGET" -x "$1" -y "$2"
  _tmux_until "the terminal to be $1 x $2" tty_size_is "$1" "$2" || fail "no resize to $1 x $2"
}
# The rows run together: a text the program wrapped on a narrow screen.
screen_joined_has() { tmux_capture | tr -d '\n' | grep -qF -- "$1"; }
finish() {  # finish STATUS
  tmux_wait_for_status || { fail "the program did not end"; return; }
  [[ $(tmux_status) == "$1" ]] || fail "exit status $(tmux_status), expected $1"
  # The first line holds the size, which the test changed on purpose.
  diff <(tail -n +2 "$dir/stty.before") <(tail -n +2 "$dir/stty.after") >&2 ||
    fail "terminal modes changed (stty -a)"
  tmux_end
}

# --- Resized while a line is edited: narrower and shorter, then back; the
# typed text stays on the screen and is the answer.
start edit_resized
tmux_send_text ab
tmux_wait_for_text "Change path  y/N ab" || fail "the typed text does not show"
resize 12 6
tmux_send_text cd
tmux_wait_for_text "abcd" || fail "the line is not readable at 12 x 6"
resize 80 25
tmux_send_text e
tmux_wait_for_text "abcde" || fail "the line is not readable after growing again"
tmux_send_keys Enter
tmux_wait_for_text "C:\\ELM" || fail "the answer was not taken"
tmux_send_keys C-c
tmux_wait_for_text "Press any key to return to system" || fail "no closing key prompt"
tmux_send_keys x
finish 0

# Shrunk below the prompt's end with the line still empty, then Ctrl+C:
# "*Break*" and the closing key prompt show on the small screen and the run
# ends as a break does.
start break_after_shrink
tmux_send_keys y Enter
tmux_wait_for_text "New Path of Astorb.Date File  ?" || fail "no new-path question"
resize 20 6
tmux_send_keys C-c
_tmux_until "the closing key prompt at 20 x 6" screen_joined_has "Press any key to return to system" ||
  fail "no closing key prompt on the small screen"
tmux_shows "*Break*" || fail "no *Break* on the small screen"
tmux_send_keys x
finish 0

# --- Resized in the middle of a search for a name that is not there.
# search_until_stopped: types the name with the program stopped, then lets
# it run in slices until the search shows; false when it could not be
# caught inside the search (on a busy machine one slice can hold the whole
# scan). Each case is tried a few times before it counts as not made.
search_until_stopped() {
  keep_folders || fail "no menu"
  tmux_send_keys s Enter
  tmux_wait_for_text "(* to END)" || fail "no asteroid question"
  kill -STOP "$pid"
  tmux_send_text NoSuchName
  tmux_send_keys Enter
  local slice
  for ((slice = 0; slice < 20000; slice++)); do
    kill -CONT "$pid"
    kill -STOP "$pid"
    if tmux_shows "searching for selection"; then
      tmux_shows "Not found in database" && break
      return 0
    fi
  done
  kill -CONT "$pid"
  return 1
}
not_made=()
# caught_in_search CASE: starts CASE until the search is caught stopped.
caught_in_search() {
  local attempt
  for attempt in 1 2 3; do
    start "$1"
    search_until_stopped && return 0
    tmux_end
  done
  not_made+=("$1")
  return 1
}

# Wider and taller: the search goes on, the not-found message comes, and
# after the pause the menu is drawn whole at the size of the moment.
if caught_in_search search_grown; then
  resize 100 30
  kill -CONT "$pid"
  tmux_wait_for_text "Asteroid...  NoSuchName ... Not found in database" ||
    fail "no not-found message at 100 x 30"
  # The menu's last row is its "?" prompt: until then it may be half drawn.
  menu_again() {
    [[ $(tmux_capture | grep . | tail -n 1) == "?" ]] && ! tmux_shows "Not found in database"
  }
  _tmux_until "the menu again" menu_again || fail "the menu did not come back"
  menu=$(tmux_capture)
  [[ $(sed -n 1p <<<"$menu") == "Vantrel Version 3d" ]] || fail "the banner is not on row 1"
  single=$(grep -nxF "Produce a Single ELM File...(S)" <<<"$menu" | cut -d: -f1)
  [[ $(sed -n "$((single + 2))p" <<<"$menu") == "Produce a Block of Elm Files...(B)" &&
     $(sed -n "$((single + 4))p" <<<"$menu") == "?" ]] || fail "the menu is not drawn whole: $menu"
  [[ $(grep -c . <<<"$menu") == 5 ]] || fail "the menu screen holds other text: $menu"
  tmux_send_keys s Enter
  tmux_wait_for_text "(* to END)" || fail "no asteroid question"
  tmux_send_keys '*' Enter
  finish 0
fi

# Narrower and shorter than the search's progress row (row 20): placing
# the cursor there is refused (ErrorCode 5), which the ConversionHandler
# reports before it stops. No crash, status 1 (an error's stop), modes
# restored.
if caught_in_search search_shrunk; then
  resize 60 12
  kill -CONT "$pid"
  tmux_wait_for_text "Press any key to return to system" || fail "no stop at 60 x 12"
  tmux_shows "STOP in line 0 of module BRONKIV" || fail "no stop report"
  tmux_send_keys x
  finish 1
fi

if ((failures > 0)); then
  echo "FAIL: $failures checks" >&2
  exit 1
fi
((${#not_made[@]} == 0)) ||
  skip "the other cases passed; could not stop the program inside a search for: ${not_made[*]}"
echo "PASS"
