# tmux harness for screen tests: source it from an e2e script.
#
#   source "$(dirname "$0")/lib/tmux.sh"
#   tmux_require                       # prints "SKIP: ..." and exits 77 without tmux
#   tmux_scratch                       # $tmp, gone with the server on exit
#   tmux_start env VANTREL_DRIVE_C="$dir" "$vantrel"
#   tmux_wait_for_text "Press any key" || exit 1
#   tmux_send_keys x                   # tmux key names: Enter Escape Left IC DC F1 C-c ...
#   tmux_send_text 'c:\elm'            # literal text, no key names
#   tmux_capture > screen.txt          # 25 rows, trailing blanks removed
#   tmux_shows "NO SUCH DRIVE"         # on the screen now (no wait)
#   tmux_wait_for_screen expected.txt  # until the screen is the file, row for row
#   tmux_cursor                        # "row column", 1-based
#   expect_row 6 "text"                # or fail (common.sh); row 6, expect_row_re
#   tmux_wait_for_exit || exit 1       # then: tmux_exit_status
#   tmux_end                           # also on EXIT, unless the script has
#                                      # its own EXIT trap (call it there)
#
# A program whose end, status and terminal modes the script checks:
#
#   tmux_start_recorded "$dir" "" env -i ... "$program"   # "" or an input file
#   press_intro_key || exit 1          # the intro's key, past the race
#   keep_folders || exit 1             # Enter at set-up's questions, to the menu
#   tmux_wait_for_status || exit 1     # then: "$dir/status", "$dir/stty.before",
#                                      # "$dir/stty.after"
#
# Every session has its own server (-L, a unique socket name) and no
# configuration (-f /dev/null), at 80 x 25. Waits poll the pane until a
# deadline; nothing sleeps for a fixed time instead of looking. The pane
# stays after the program ends (remain-on-exit), so its last screen and its
# exit status can still be read.

TMUX_SOCKET=""
TMUX_TARGET="main"
TMUX_DEADLINE_SECONDS="${TMUX_DEADLINE_SECONDS:-20}"

tmux_require() {
  if ! command -v tmux > /dev/null 2>&1; then
    echo "SKIP: tmux is not installed"
    exit 77
  fi
}

# tmux_scratch: the script's scratch folder in $tmp; on exit the tmux
# server ends, then the folder goes (the EXIT trap of every screen test).
tmux_scratch() {
  tmp=$(mktemp -d)
  trap 'tmux_end; rm -rf "$tmp"' EXIT
}

_tmux() { tmux -L "$TMUX_SOCKET" -f /dev/null "$@"; }

# tmux_start COMMAND [ARG...]: the program in a new 80 x 25 pane, TERM set
# to tmux's own terminal type. Arguments are quoted for the pane's shell.
tmux_start() {
  tmux_end  # one server at a time: a second start ends the first
  TMUX_SOCKET="vantrel-e2e-$$-$RANDOM"
  local command="" arg
  for arg in "$@"; do command+=" $(printf '%q' "$arg")"; done
  # A placeholder first, so that remain-on-exit is on before the program
  # can end; then the program replaces it.
  _tmux new-session -d -s "$TMUX_TARGET" -x 80 -y 25 "exec cat" || return 1
  _tmux set-option -g remain-on-exit on
  _tmux set-option -g default-terminal tmux-256color 2> /dev/null || true
  _tmux set-environment -g TERM tmux-256color
  _tmux respawn-pane -k -t "$TMUX_TARGET" "TERM=tmux-256color exec$command" || return 1
  # Ends the server on exit unless the script has its own EXIT trap (which
  # should call tmux_end itself).
  [[ -n "$(trap -p EXIT)" ]] || trap tmux_end EXIT
}

tmux_end() {
  [[ -n "$TMUX_SOCKET" ]] && _tmux kill-server 2> /dev/null
  TMUX_SOCKET=""
  return 0
}

# Key names as tmux knows them (Enter, Escape, BSpace, Left, IC, DC, Home,
# End, F1, C-c, C-Left, ...), or plain words typed as they stand.
tmux_send_keys() { _tmux send-keys -t "$TMUX_TARGET" "$@"; }

# Literal text, never taken as key names.
tmux_send_text() { _tmux send-keys -t "$TMUX_TARGET" -l "$1"; }

# The 25 rows of the pane, trailing blanks removed.
tmux_capture() {
  _tmux capture-pane -p -t "$TMUX_TARGET" | sed 's/[[:space:]]*$//'
}

# row N: row N of the screen now, trailing blanks removed. expect_row N
# TEXT: the row is TEXT; expect_row_re N REGEX: it matches the extended
# regular expression; otherwise fail (common.sh) says what the row holds.
row() { tmux_capture | sed -n "$1p"; }
expect_row() { [[ $(row "$1") == "$2" ]] || fail "row $1 is '$(row "$1")', expected '$2'"; }
expect_row_re() { [[ $(row "$1") =~ $2 ]] || fail "row $1 is '$(row "$1")', expected /$2/"; }

# "row column" of the pane's cursor, counted from 1.
tmux_cursor() {
  _tmux display-message -p -t "$TMUX_TARGET" '#{cursor_y} #{cursor_x}' |
    awk '{ print $1 + 1, $2 + 1 }'
}

_tmux_until() {  # _tmux_until DESCRIPTION COMMAND...: poll until true or deadline
  local description="$1"
  shift
  local deadline=$((SECONDS + TMUX_DEADLINE_SECONDS))
  while ! "$@"; do
    if ((SECONDS >= deadline)); then
      echo "tmux: timed out waiting for $description; the screen:" >&2
      tmux_capture >&2
      return 1
    fi
    sleep 0.05
  done
}

# tmux_shows TEXT: TEXT is on the screen now (a fixed string).
tmux_shows() { tmux_capture | grep -qF -- "$1"; }

# tmux_wait_for_text TEXT: until TEXT is on the screen (a fixed string).
tmux_wait_for_text() { _tmux_until "\"$1\"" tmux_shows "$1"; }

# tmux_wait_for_row ROW TEXT: until row ROW (from 1) is exactly TEXT.
_tmux_row_is() { [[ "$(tmux_capture | sed -n "$1p")" == "$2" ]]; }
tmux_wait_for_row() { _tmux_until "row $1 to read \"$2\"" _tmux_row_is "$1" "$2"; }

# tmux_wait_for_screen FILE: until the whole screen is FILE, row for row;
# at the deadline the difference goes to standard error. One row of FILE is
# not enough to wait for: a question's text can already stand on the screen
# before the program redraws around it.
_tmux_screen_is() { diff -q "$1" <(tmux_capture) >/dev/null; }
tmux_wait_for_screen() {
  _tmux_until "the screen of $1" _tmux_screen_is "$1" 2>/dev/null && return 0
  diff -u "$1" <(tmux_capture) >&2
  return 1
}

_tmux_dead() { [[ "$(_tmux display-message -p -t "$TMUX_TARGET" '#{pane_dead}')" == 1 ]]; }
# Until the program has ended.
tmux_wait_for_exit() { _tmux_until "the program to end" _tmux_dead; }

# The ended program's exit status.
tmux_exit_status() { _tmux display-message -p -t "$TMUX_TARGET" '#{pane_dead_status}'; }

# The pane's process id (for signals).
tmux_pane_pid() { _tmux display-message -p -t "$TMUX_TARGET" '#{pane_pid}'; }

# The pane's size, "columns x rows" as tmux gives it ("80x25").
tmux_pane_size() { _tmux display-message -p -t "$TMUX_TARGET" '#{pane_width}x#{pane_height}'; }

# The process the pane's shell runs (the program, under a recording shell).
tmux_program_pid() { ps -o pid= --ppid "$(tmux_pane_pid)" | tr -d ' '; }

# tmux_start_recorded DIR INPUT COMMAND [ARG...]: COMMAND in a new pane
# through a shell that writes `stty -a` to DIR/stty.before and
# DIR/stty.after around it and its exit status to DIR/status (the status
# last, so the other two are there once it is; tmux does not always know
# the status of a program built with the sanitizers). COMMAND reads the file
# INPUT when INPUT is not empty. The shell then stays, reading the terminal
# without a word, so that nothing (tmux's "Pane is dead" line, a prompt)
# disturbs the program's last screen.
_tmux_recorder='dir=$1 input=$2
shift 2
stty -a > "$dir/stty.before"
if [[ -n $input ]]; then "$@" < "$input"; else "$@"; fi
echo $? > "$dir/status.new"
stty -a > "$dir/stty.after"
mv "$dir/status.new" "$dir/status"
exec cat > /dev/null'
tmux_start_recorded() {
  local dir=$1 input=$2
  shift 2
  rm -f "$dir/status" "$dir/stty.before" "$dir/stty.after"
  tmux_start bash -c "$_tmux_recorder" _ "$dir" "$input" "$@"
  TMUX_RECORDED_DIR=$dir
}

# Until the recorded program has ended (its status is written).
_tmux_status_written() { [[ -e $TMUX_RECORDED_DIR/status ]]; }
tmux_wait_for_status() { _tmux_until "the program to end" _tmux_status_written; }

# The recorded program's exit status ("none" before it has ended).
tmux_status() { cat "$TMUX_RECORDED_DIR/status" 2>/dev/null || echo none; }

# press_intro_key [NEXT]: presses the intro's key until NEXT (set-up's
# "Change path  y/N" unless given) shows. The intro drops typed-ahead keys
# just before it waits, and its prompt is on the screen a moment before
# that: a key that lands in between is dropped too. So F1 goes again after
# half a second without NEXT; a late extra F1 is no answer to the question
# after the intro, whose line editor ignores it.
press_intro_key() {
  local next=${1:-"Change path  y/N"}
  tmux_wait_for_text " Press any key to process the elements" || return 1
  local deadline=$((SECONDS + TMUX_DEADLINE_SECONDS)) poll
  while ((SECONDS < deadline)); do
    tmux_send_keys F1
    for ((poll = 0; poll < 10; poll++)); do
      tmux_shows "$next" && return 0
      sleep 0.05
    done
  done
  echo "tmux: the intro's key wait did not end; the screen:" >&2
  tmux_capture >&2
  return 1
}

# keep_folders: Enter at set-up's first question (press_intro_key's) and at
# its second, which shows the ELM folder of make_drives' settings (c:\elm),
# until the main menu is drawn to its last choice.
keep_folders() {
  tmux_send_keys Enter
  tmux_wait_for_text "C:\\ELM" || return 1
  tmux_send_keys Enter
  tmux_wait_for_text "Produce a Block of Elm Files...(B)"
}
