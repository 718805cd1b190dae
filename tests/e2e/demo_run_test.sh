#!/usr/bin/env bash
# What `make run` gives a person at an 80 x 25 terminal: tools/run-demo on a
# fresh build tree, a key, Enter at both set-up questions, the main menu, S and
# ceres convert Ceres into 1.elm in the demo folder, and * ends with status 0.
# Usage: demo_run_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)

fail() { echo "FAIL: $*" >&2; [[ -n ${screen-} ]] && printf '%s\n' "--- screen:" "$screen" >&2; exit 1; }

command -v tmux >/dev/null || { echo "SKIP: tmux is not installed"; exit 77; }
tmp=$(mktemp -d)
socket="vantrel-demo-run-$$-$RANDOM"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null || true; rm -rf "$tmp"' EXIT

mkdir "$tmp/build" "$tmp/home"
ln -s "$program" "$tmp/build/vantrel"
demo="$tmp/build/demo"

# The pane must be 80 x 25 before the program starts and reads its size:
# start a placeholder, switch the status line off, then respawn the pane.
tm new-session -d -s demo -x 80 -y 25 'sleep 600'
tm set-option -g status off
tm set-option -g remain-on-exit on
# The exit status goes to a file: tmux itself does not always report it.
tm respawn-pane -k -t demo \
  "env -i PATH='$PATH' HOME='$tmp/home' TERM=screen LC_ALL=C '$root/tools/run-demo' '$tmp/build';
   echo \$? >'$tmp/status'"
[[ $(tm display-message -p -t demo '#{pane_width}x#{pane_height}') == 80x25 ]] ||
  fail "pane size $(tm display-message -p -t demo '#{pane_width}x#{pane_height}')"

screen=""
# Polls the pane until the test passed as arguments succeeds on the screen
# text; within $patience seconds (30 unless set), or the test fails.
poll() {
  local deadline=$((SECONDS + ${patience:-30}))
  while ((SECONDS < deadline)); do
    screen=$(tm capture-pane -p -t demo)
    if "$@"; then return 0; fi
    sleep 0.05
  done
  return 1
}
wait_until() { poll "$@" || fail "timed out waiting for: $*"; }
shows() { grep -qF -- "$1" <<<"$screen"; }
shows_times() { (($(grep -cF -- "$1" <<<"$screen") >= $2)); }
hides() { ! grep -qF -- "$1" <<<"$screen"; }
menu_again() { shows "Produce a Single ELM File...(S)" && hides "File saved as"; }
ended() { [[ -s $tmp/status ]]; }

wait_until shows " Press any key to process the elements"
# The intro throws away keys typed before its wait begins, and the prompt can
# be on the screen a moment before that: a key lost so is pressed again. A
# second x that reaches the first question instead is no "y" and changes
# nothing.
for attempt in 1 2 3 4 5; do
  tm send-keys -t demo x
  if patience=3 poll shows "Change path  y/N"; then break; fi
done
wait_until shows "Change path  y/N"
shows "Path where Astorb.Dat is C:" || fail "the database folder is not C:"
tm send-keys -t demo Enter
wait_until shows_times "Change path  y/N" 2
tm send-keys -t demo Enter
wait_until shows "Produce a Single ELM File...(S)"
shows "Produce a Block of Elm Files...(B)" || fail "no block choice on the menu"

tm send-keys -t demo S Enter
wait_until shows "Input the Name or Number(where appropriate) of the Asteroid"
tm send-keys -t demo -l ceres
tm send-keys -t demo Enter
wait_until shows "File saved as 1.elm"
[[ -f $demo/1.elm && $(stat -c %s "$demo/1.elm") == 163 ]] || fail "no 163-byte 1.elm in the demo folder"
[[ $(head -c 10 "$demo/1.elm") == "Ceres     " ]] || fail "1.elm: $(head -c 40 "$demo/1.elm")"

wait_until menu_again
tm send-keys -t demo S Enter
wait_until shows "Input the Name or Number(where appropriate) of the Asteroid"
tm send-keys -t demo '*' Enter
wait_until ended
status=$(cat "$tmp/status")
[[ $status == 0 ]] || fail "exit status $status"

cmp -s "$demo/Quimbel.ini" <(printf 'c:\r\nc:\r\n') || fail "Quimbel.ini: $(od -c "$demo/Quimbel.ini" | head)"
[[ $(cd "$demo" && ls -A | LC_ALL=C sort | tr '\n' ' ') == "1.elm Quimbel.ini README.md astorb.dat " ]] ||
  fail "demo folder holds: $(ls -A "$demo")"
[[ -z $(find "$tmp/home" -mindepth 1) ]] || fail "the home folder was written"
echo "PASS"
