#!/usr/bin/env bash
# What `make run` gives a person at an 80 x 25 terminal: tools/run-demo on a
# fresh build tree, a key, Enter at both set-up questions, the main menu, S and
# ceres convert Ceres into 1.elm in the demo folder, and * ends with status 0.
# Usage: demo_run_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
TMUX_DEADLINE_SECONDS=${TMUX_DEADLINE_SECONDS:-30}
source "$here/lib/common.sh"
source "$here/lib/tmux.sh"

FAIL_SHOWS_SCREEN=1  # fail prints the screen after its message

tmux_require
tmux_scratch

mkdir "$tmp/build" "$tmp/home"
ln -s "$program" "$tmp/build/vantrel"
demo="$tmp/build/demo"

# tmux_start makes the pane 80 x 25 before the program starts and reads
# its size.
tmux_start_recorded "$tmp" "" env -i PATH="$PATH" HOME="$tmp/home" TERM=screen LC_ALL=C \
  "$root/tools/run-demo" "$tmp/build"
[[ $(tmux_pane_size) == 80x25 ]] || fail "pane size $(tmux_pane_size)"

shows_times() { (($(tmux_capture | grep -cF -- "$1") >= $2)); }
menu_again() { tmux_shows "Produce a Single ELM File...(S)" && ! tmux_shows "File saved as"; }
wait_until() { _tmux_until "$*" "$@" || fail "timed out waiting for: $*"; }

press_intro_key || fail "the intro's key wait did not end"
tmux_shows "Path where Astorb.Dat is C:" || fail "the database folder is not C:"
tmux_send_keys Enter
wait_until shows_times "Change path  y/N" 2
tmux_send_keys Enter
tmux_wait_for_text "Produce a Single ELM File...(S)" || fail "no main menu"
tmux_shows "Produce a Block of Elm Files...(B)" || fail "no block choice on the menu"

tmux_send_keys S Enter
tmux_wait_for_text "Input the Name or Number(where appropriate) of the Asteroid" || fail "no asteroid question"
tmux_send_text ceres
tmux_send_keys Enter
tmux_wait_for_text "File saved as 1.elm" || fail "no saved message"
[[ -f $demo/1.elm && $(stat -c %s "$demo/1.elm") == 163 ]] || fail "no 163-byte 1.elm in the demo folder"
[[ $(head -c 10 "$demo/1.elm") == "Ceres     " ]] || fail "1.elm: $(head -c 40 "$demo/1.elm")"

wait_until menu_again
tmux_send_keys S Enter
tmux_wait_for_text "Input the Name or Number(where appropriate) of the Asteroid" || fail "no asteroid question"
tmux_send_keys '*' Enter
tmux_wait_for_status || fail "the program did not end"
status=$(tmux_status)
[[ $status == 0 ]] || fail "exit status $status"

cmp -s "$demo/Quimbel.ini" <(printf 'c:\r\nc:\r\n') || fail "Quimbel.ini: $(od -c "$demo/Quimbel.ini" | head)"
[[ $(cd "$demo" && ls -A | LC_ALL=C sort | tr '\n' ' ') == "1.elm Quimbel.ini README.md astorb.dat " ]] ||
  fail "demo folder holds: $(ls -A "$demo")"
[[ -z $(find "$tmp/home" -mindepth 1) ]] || fail "the home folder was written"
echo "PASS"
