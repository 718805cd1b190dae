#!/usr/bin/env bash
# The download's progress on a real terminal (tmux, 80 x 25): kilobytes of
# the total, the share, the rate and, while bytes come, the time left, on
# one line redrawn in place; Ctrl+C during the transfer (SIGINT) ends the
# run with 130 and the line is wiped before the message. Skipped without tmux, nginx or python3.
# Usage: update_tmux_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/web.sh"
source "$here/lib/tmux.sh"

case=""

tmux_require
web_need
update_scratch
trap 'tmux_end; web_stop; rm -rf "$tmp"' EXIT
web_start "$tmp"
proxy_start "$tmp"
url=http://127.0.0.1:$PROXY_PORT/astorb.dat.gz
serve_records 20000
total=$(stat -c %s "$tmp/www/astorb.dat.gz")
total_kb=$(LC_ALL=C awk -v bytes="$total" 'BEGIN { printf "%.1f", bytes / 1000 }')

progress_row() { tmux_capture | grep -E "^vantrel: 10\.0 kB of $total_kb kB \(([0-9]+)%\), [0-9.]+ [km]B/s" || true; }
start() {
  # No record is bright enough to be written: the download alone matters.
  tmux_start_recorded "$tmp" "" env -i PATH=/usr/bin:/bin HOME="$tmp/home" LC_ALL=C TERM=tmux-256color "$program" update \
    --url "$url" --output "$elm" --mkdir --cache "$cache" --retries 0 --brighter-than -99 "$@"
}

case="progress while the transfer stalls"
proxy_mode stall 10000
start
has_progress() { [[ -n $(progress_row) ]]; }
_tmux_until "the progress line" has_progress || fail "no progress line: $(tmux_capture)"
row=$(progress_row)
[[ $row == *"($((10000 * 100 / total))%)"* ]] || fail "share: $row ($total bytes)"
[[ $(tmux_capture | grep -c .) == 1 ]] || fail "more than the progress row: $(tmux_capture)"

case="Ctrl+C during the transfer"
tmux_send_keys C-c
tmux_wait_for_status || fail "the program did not end: $(tmux_capture)"
[[ $(tmux_status) == 130 ]] || fail "status $(tmux_status): $(tmux_capture)"
# The message is longer than a row: the rows it wrapped onto joined.
[[ $(_tmux capture-pane -p -J -t "$TMUX_TARGET" | sed -n 1p | sed 's/[[:space:]]*$//') == "vantrel: $url: stopped by signal 2; $cache/astorb.dat.gz.part keeps what came for the next run" ]] ||
  fail "screen: $(tmux_capture)"

echo PASS
