#!/usr/bin/env bash
# The console in a real terminal (tmux, 80 x 25): line editing with the
# cursor at the edit position, a lone Esc, Ctrl+C's "*Break*", SIGTERM and
# SIGHUP while the program waits, and input from a file with the screen on
# the terminal. After every run the terminal's modes equal those before it
# (stty -a) and the last screen is still there.
# Usage: console_tmux_test.sh <path-to-vantrel> <build-dir>
set -uo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/tmux.sh"
tmux_require
tmux_scratch
failures=0

FAIL_GOES_ON=1  # fail counts in $failures and the script goes on

# start NAME [INPUT-FILE]: the program on an empty drive C, in a pane whose
# shell records stty -a before and after it and its status.
start() {
  case=$1
  dir="$tmp/$case"
  mkdir -p "$dir/c" "$dir/home"
  case_env "$dir"
  tmux_start_recorded "$dir" "${2:-}" "${CASE_ENV[@]}" "$program"
}

# ended STATUS: the program ended with STATUS and left the terminal as it was.
ended() {
  tmux_wait_for_status || { fail "the program did not end"; return; }
  [[ "$(tmux_status)" == "$1" ]] || fail "status $(tmux_status), expected $1"
  cmp -s "$dir/stty.before" "$dir/stty.after" ||
    fail "terminal modes changed: $(diff "$dir/stty.before" "$dir/stty.after" | tr '\n' ' ')"
}

to_first_question() {
  press_intro_key || { fail "no intro or no question"; return 1; }
}

# --- editing: insert, the cursor at the edit position, a lone Esc, Ctrl+C
start editing
if to_first_question; then
  question_row=$(tmux_capture | grep -n "Change path  y/N" | cut -d: -f1)
  tmux_send_text "abc"
  tmux_send_keys Left Left IC X
  tmux_wait_for_row "$question_row" "Change path  y/N aXbc" || fail "insert"
  # "Change path  y/N " is 17 columns: a in 18, X in 19, the cursor on b.
  [[ "$(tmux_cursor)" == "$question_row 20" ]] || fail "cursor at $(tmux_cursor)"
  tmux_send_keys Escape
  tmux_wait_for_row "$question_row" "Change path  y/N" || fail "Esc did not clear the line"
  tmux_send_text "no"
  tmux_send_keys Home C-c
  tmux_wait_for_row "$question_row" "Change path  y/N no*Break*" || fail "*Break*"
  tmux_wait_for_row $((question_row + 1)) "Press any key to return to system" ||
    fail "closing key prompt"
  tmux_send_keys q
  ended 0
  # (tmux's own "Pane is dead" line may have scrolled it up by a row)
  tmux_capture | grep -qxF "Change path  y/N no*Break*" ||
    fail "last screen gone: $(tmux_capture | tr '\n' '|')"
fi

# --- SIGTERM while waiting for the intro's key, SIGHUP at a question
for signal_case in "TERM intro 143" "HUP question 129"; do
  read -r signal where status <<< "$signal_case"
  start "sig$signal"
  tmux_wait_for_text "Press any key" || { fail "no intro"; continue; }
  if [[ $where == question ]]; then to_first_question || continue; fi
  kill -s "$signal" "$(tmux_program_pid)"
  ended "$status"
  tmux_capture | grep -qF "Vantrel" || fail "last screen gone"
done

# --- input from a file, the screen on the terminal: no raw mode, the key
# wait takes one byte, the answers are echoed after their prompts
mkdir -p "$tmp/redirected_input"
printf 'xn\r\nn\r\n' > "$tmp/redirected_input/answers"
start redirected_input "$tmp/redirected_input/answers"
tmux_wait_for_status || fail "the program did not end"
tmux_capture | grep -qF "Change path  y/N n" || fail "answer not echoed: $(tmux_capture | tr '\n' '|')"
cmp -s "$dir/stty.before" "$dir/stty.after" || fail "terminal modes changed"

if ((failures)); then
  echo "console_tmux_test: $failures failure(s)"
  exit 1
fi
echo "console_tmux_test: all passed"
