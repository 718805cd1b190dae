#!/usr/bin/env bash
# Start-up and directory set-up in a real terminal (tmux, 80 x 25): the intro
# screen, the set-up questions, "NO SUCH DRIVE", "Redo from start", line
# editing with the arrows and Ins, Ctrl+C with "*Break*" and the closing key
# prompt, the stop report with its key prompt; and after each run a terminal
# whose modes are what they were before (stty -a).
# Screens are compared whole with expected/setup_tmux_<name>.txt.
# Usage: setup_tmux_test.sh <path-to-vantrel> <build-dir>
set -uo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/tmux.sh"
tmux_require
tmux_scratch
failures=0

FAIL_GOES_ON=1  # fail counts in $failures and the script goes on

# start NAME [ANSWERS]: a fresh drive C holding ASTORB.DAT, and the program
# in a pane whose shell records its status and the terminal's modes (its
# standard input from a file of ANSWERS, printf %b escapes, when given).
start() {
  case=$1
  dir="$tmp/$case"
  mkdir -p "$dir/c" "$dir/home"
  cp "$E2E_DEMO_DATABASE" "$dir/c/astorb.dat"
  [[ -z ${2:-} ]] || printf '%b' "$2" > "$dir/answers"
  case_env "$dir"
  tmux_start_recorded "$dir" "${2:+$dir/answers}" "${CASE_ENV[@]}" "$program"
}

# screen_is NAME: the screen comes to equal expected/setup_tmux_NAME.txt.
screen_is() {
  local expected="$here/expected/setup_tmux_$1.txt"
  tmux_wait_for_screen "$expected" || fail "screen $1 differs from $expected"
}

cursor_is() {
  local at
  at=$(tmux_cursor)
  [[ $at == "$1" ]] || fail "cursor at $at, expected $1"
}

# status_and_modes STATUS: the program ended with STATUS and left the
# terminal's modes as they were.
status_and_modes() {
  [[ $(tmux_status) == "$1" ]] || fail "exit status $(tmux_status), expected $1"
  if ! diff "$dir/stty.before" "$dir/stty.after" >&2; then
    fail "terminal modes changed (stty -a)"
  fi
}

# ends_with STATUS: after the closing prompt's key, the program ends with
# STATUS and leaves the terminal's modes as they were.
ends_with() {
  tmux_send_keys q
  tmux_wait_for_status || { fail "the program did not end after the key"; return; }
  status_and_modes "$1"
  tmux_end
}

# --- Questions, NO SUCH DRIVE, Redo from start, editing, Ctrl+C ---------------
start questions
screen_is intro
cursor_is "13 1"
press_intro_key || { fail "the intro's key wait did not end"; exit 1; }
screen_is first_question
cursor_is "12 18"

tmux_send_keys y Enter
tmux_wait_for_text "New Path of Astorb.Date File  ?" || exit 1
tmux_send_text 'q:\astro'
tmux_send_keys Enter
tmux_wait_for_text "NO SUCH DRIVE" || exit 1
tmux_send_text 'a,b'
tmux_send_keys Enter
screen_is redo
cursor_is "24 33"

# ":" then Left, Ins and "c": inserted before the colon, so "c:" is the
# answer (in overwrite mode it would have replaced the colon).
tmux_send_text ':'
tmux_send_keys Left IC
tmux_send_text 'c'
tmux_send_keys Enter
tmux_wait_for_text "Path where Elm files to go" || exit 1
tmux_send_text 'ab'
tmux_send_keys C-c
screen_is break
ends_with 0
[[ ! -e $dir/c/Quimbel.ini ]] || fail "a break before the end of set-up wrote Quimbel.ini"

# --- The stop report and its closing key prompt -------------------------------
# An empty settings file: deleted, then the read from the closed slot stops.
mkdir -p "$tmp/stop/c"
: >"$tmp/stop/c/Quimbel.ini"
start stop
screen_is intro
press_intro_key "STOP in line 0" || { fail "the intro's key wait did not end"; exit 1; }
screen_is stop
cursor_is "10 34"
ends_with 1

# --- Answers from a file, the screen on the terminal: no closing key prompt --
mkdir -p "$tmp/stop_redirected_input/c"
: >"$tmp/stop_redirected_input/c/Quimbel.ini"
start stop_redirected_input '\n'
tmux_wait_for_status || fail "the program waited although its input is a file"
screen_is stop_redirected_input
status_and_modes 1
tmux_end

# --- SIGTERM and SIGHUP at a question: 128 + signal, terminal restored ------
for signal in TERM:143 HUP:129; do
  start "sig${signal%%:*}"
  press_intro_key || { fail "the intro's key wait did not end"; exit 1; }
  pid=$(tmux_program_pid)
  [[ -n $pid ]] || { fail "no program process"; continue; }
  kill -"${signal%%:*}" "$pid"
  tmux_wait_for_status || { fail "the program did not end on SIG${signal%%:*}"; continue; }
  status_and_modes "${signal##*:}"
  [[ ! -e $dir/c/Quimbel.ini ]] || fail "Quimbel.ini written"
  tmux_end
done

if ((failures)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "PASS"
