#!/usr/bin/env bash
# The progress of `vantrel convert` on a real terminal (tmux, 80 x 25): one
# line on standard error, redrawn in place while the run goes on (never a
# second row, never wider than the terminal), then wiped for the summary.
# Ctrl+C stops the run between two files: status 130, the summary says so on
# the progress line's row, the cursor below it, the terminal's modes kept.
# --progress=never draws nothing; a finished run leaves the summary alone.
# Usage: convert_tmux_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/tmux.sh"
tmux_require
tmux_scratch
case=""

# Enough records that the run lasts long enough to be seen drawing.
numbered_records 400000 >"$tmp/astorb.dat"
mkdir -p "$tmp/home"

# The screen with the rows that a long line wrapped onto joined to it, as
# the program wrote them.
joined_capture() { _tmux capture-pane -p -J -t "$TMUX_TARGET" | sed 's/[[:space:]]*$//'; }
# The rows that hold program output: every row but the empty ones.
rows_with_text() { tmux_capture | grep -c . || true; }
lines_with_text() { joined_capture | grep -c . || true; }
progress_row() { tmux_capture | grep -E '^vantrel: [0-9]+ of 400000 records \([0-9]+%\), [0-9]+ files/s' || true; }

start() {  # start ARGS...: the program in a fresh pane, recorded, in $tmp
  rm -rf "$tmp/elm"
  mkdir "$tmp/elm"
  tmux_start_recorded "$tmp" "" env -i PATH=/usr/bin:/bin HOME="$tmp/home" TERM=tmux-256color \
    "$program" convert --database "$tmp/astorb.dat" --output "$tmp/elm" "$@"
}

case="progress while it runs"
start
shows_progress() { [[ -n $(progress_row) ]]; }
_tmux_until "the progress line" shows_progress || fail "no progress line"
first=$(progress_row)
count_of() { sed -E 's/^vantrel: ([0-9]+) of.*/\1/' <<<"$1"; }
# Redrawn in place: a later count on the same row, still one row.
_redrawn() { local now; now=$(progress_row); [[ -n $now && $(count_of "$now") -gt $(count_of "$first") ]]; }
_tmux_until "the progress line to move on" _redrawn || fail "the progress line was not redrawn: $first"
screen=$(tmux_capture)
[[ $(rows_with_text) == 1 ]] || fail "more than the progress row on the screen:
$screen"
line=$(progress_row)
((${#line} < 80)) || fail "the line fills the terminal's width (${#line} columns): $line"
# m:ss, or h:mm:ss once a loaded machine makes the estimate pass an hour.
[[ $line =~ ,\ [0-9]+(:[0-9]{2}){1,2}\ left$ ]] || fail "no time left in: $line"
read -r row column <<<"$(tmux_cursor)"
[[ $row == 1 && $column == $((${#line} + 1)) ]] || fail "the cursor at $row $column, not after the line"

case="Ctrl+C"
tmux_send_keys C-c
tmux_wait_for_status || fail "the program did not end after Ctrl+C"
[[ $(tmux_status) == 130 ]] || fail "status $(tmux_status), expected 130"
screen=$(joined_capture)
summary=$(sed -n 1p <<<"$screen")
[[ $summary =~ ^vantrel:\ [0-9]+\ written,\ 0\ skipped\ by\ filter,\ 0\ rejected,\ 0\ pruned\;\ [0-9]+\ records\ in ]] ||
  fail "row 1 is not the summary: $summary"
[[ $summary == *"; interrupted by SIGINT"* ]] || fail "the summary does not say it was interrupted: $summary"
[[ $(lines_with_text) == 1 ]] || fail "the screen holds more than the summary:
$screen"
# Drawn from column 1 over the wiped progress row, the cursor on the row
# after its end.
read -r row column <<<"$(tmux_cursor)"
[[ $column == 1 && $row == $(((${#summary} + 79) / 80 + 1)) ]] ||
  fail "the cursor at $row $column after a summary of ${#summary} columns"
[[ -z $(progress_row) && $screen != *"records ("* ]] || fail "the progress is still on the screen:
$screen"
written=$(ls "$tmp/elm" | wc -l)
[[ $summary == "vantrel: $written written,"* ]] || fail "$written files, the summary says: $summary"
[[ -z $(find "$tmp/elm" -type f ! -size 163c) ]] || fail "a file that is not whole"
diff <(grep -o '^speed [0-9]* baud; rows [0-9]*; columns [0-9]*' "$tmp/stty.before") \
  <(grep -o '^speed [0-9]* baud; rows [0-9]*; columns [0-9]*' "$tmp/stty.after") >/dev/null ||
  fail "the terminal's size changed"
cmp -s <(sed 1d "$tmp/stty.before") <(sed 1d "$tmp/stty.after") || fail "the terminal's modes changed"

case="--progress=never"
start --progress=never --records 1-20000
tmux_wait_for_status || fail "the program did not end"
[[ $(tmux_status) == 0 ]] || fail "status $(tmux_status)"
screen=$(joined_capture)
[[ $(lines_with_text) == 1 && $(sed -n 1p <<<"$screen") == "vantrel: 20000 written,"* ]] ||
  fail "the screen:
$screen"

case="a finished run"
start --records 1-30000
tmux_wait_for_status || fail "the program did not end"
[[ $(tmux_status) == 0 ]] || fail "status $(tmux_status)"
screen=$(joined_capture)
[[ $(lines_with_text) == 1 && $(sed -n 1p <<<"$screen") == "vantrel: 30000 written,"* ]] ||
  fail "the summary is not alone on the screen:
$screen"
echo "PASS"
