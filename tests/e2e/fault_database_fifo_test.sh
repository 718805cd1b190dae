#!/usr/bin/env bash
# A FIFO put in ASTORB.DAT's place after set-up, in tmux at 80 x 25: block
# mode's open does not wait for a writer (it would wait forever, and no
# signal but SIGKILL would end it), the run stops with a message and writes
# nothing, and SIGTERM at the closing key prompt ends the program with
# status 143. Then `vantrel convert`: a FIFO given as the database is
# refused at once, and standard input that stays open and silent ends on
# SIGTERM with status 143.
# Usage: fault_database_fifo_test.sh <path-to-vantrel> <build-dir>
set -uo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/tmux.sh"
tmux_require
tmux_scratch
failures=0
FAIL_GOES_ON=1  # fail counts in $failures and the script goes on

dir="$tmp/fifo"
make_drives "$dir"
published_record "     4 Vesta" >"$dir/c/data/astorb.dat"

case_env "$dir"
tmux_start_recorded "$dir" "" "${CASE_ENV[@]}" "$program"
press_intro_key || fail "no set-up question"
keep_folders || fail "no main menu"

rm "$dir/c/data/astorb.dat"
mkfifo "$dir/c/data/astorb.dat"
# Block mode opens the database to count its records for its explanation:
# the FIFO is refused there, before the questions.
tmux_send_keys b Enter
tmux_wait_for_text "Press any key to return to system" || fail "the block run did not stop"
tmux_capture | grep -qx "Error  75" || fail "no report of ErrorCode 75"
tmux_capture | grep -qF "STOP in line 0 of module BRONKIV" || fail "no stop report"

kill -TERM "$(tmux_program_pid)" 2>/dev/null
# A generous deadline: it proves the program is not hung, not how fast it is.
tmux_wait_for_status || fail "still running after SIGTERM"
[[ $(tmux_status) == 143 ]] || fail "exit status $(tmux_status), expected 143"
[[ -z $(ls -A "$dir/c/elm") ]] || fail "files written: $(ls -A "$dir/c/elm")"
[[ -p $dir/c/data/astorb.dat ]] || fail "the FIFO was replaced"

# --- convert --database FIFO: refused without waiting for a writer.
mkdir -p "$tmp/out"
status=0
timeout 20 "${CASE_ENV[@]}" "$program" convert --database "$dir/c/data/astorb.dat" \
  --output "$tmp/out" >/dev/null 2>"$tmp/err" || status=$?
[[ $status != 124 ]] || fail "convert waited on the FIFO"
[[ $status != 0 ]] || fail "convert took a FIFO for a database"
grep -qF "$dir/c/data/astorb.dat" "$tmp/err" || fail "no message naming the FIFO: $(cat "$tmp/err")"

# --- convert --database - on a pipe that sends nothing: SIGTERM ends it.
mkfifo "$tmp/silent"
"${CASE_ENV[@]}" "$program" convert --database - --output "$tmp/out" \
  <"$tmp/silent" >/dev/null 2>"$tmp/err" &
pid=$!
exec 3>"$tmp/silent"  # the writer that never writes; opening it lets the program start
deadline=$((SECONDS + 20))
# Until the program waits on the pipe (its wait channel is the kernel's
# poll or pipe read), so that the signal meets the wait, not the start-up.
until grep -qE "poll|pipe" "/proc/$pid/wchan" 2>/dev/null; do
  ((SECONDS < deadline)) || break
  sleep 0.05
done
kill -TERM "$pid" 2>/dev/null
while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.05; done
if kill -0 "$pid" 2>/dev/null; then
  fail "convert still waits on a silent pipe after SIGTERM"
  kill -KILL "$pid"
fi
status=0
wait "$pid" || status=$?
exec 3>&-
[[ $status == 143 ]] || fail "convert on a silent pipe ended with status $status, expected 143"

if ((failures > 0)); then
  echo "FAIL: $failures checks" >&2
  exit 1
fi
echo "PASS"
