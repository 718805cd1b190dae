#!/usr/bin/env bash
# vantrel.exe in a real Windows console: Wine's, inside tmux at 80 x 25.
# The intro and set-up's screens as on Linux, set-up with a wrong and then
# a right path, a single conversion, a block stopped with Z and one with
# Ctrl+C, Ctrl+C at a question, a resize while a line is edited, and after each run the
# console's last screen and the terminal's modes as they were (stty -a).
# The screens are drawn through the console output API (vantrel-wine asks
# for it: Wine's console draws virtual-terminal sequences out of place);
# one block run and one `vantrel convert` take the sequences, as on
# Windows 10, where the files, the status and the terminal's modes are
# checked.
# Usage: console_tmux_test.sh <vantrel-wine> <build-dir>
set -uo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
e2e="$here/../e2e"
source "$e2e/lib/common.sh"
source "$e2e/lib/tmux.sh"
tmux_require
# Wine's first start in a fresh prefix may take seconds.
TMUX_DEADLINE_SECONDS=60

tmux_scratch
FAIL_GOES_ON=1
FAIL_SHOWS_SCREEN=1
failures=0

# start CASE [SETTINGS]: drive C with five published records in c:\data and
# in its root, an empty c:\elm, the settings file holding SETTINGS (printf
# format; none when not given, an empty file for "-"), and the program in
# the pane through the recording shell.
start() {
  case=$1
  dir="$tmp/$case"
  make_drives "$dir"
  rm -f "$dir/c/Quimbel.ini"
  case ${2-} in
    "") ;;
    -) : >"$dir/c/Quimbel.ini" ;;
    *) printf "$2" >"$dir/c/Quimbel.ini" ;;
  esac
  five_records >"$dir/c/data/astorb.dat"
  cp "$dir/c/data/astorb.dat" "$dir/c/astorb.dat"
  case_env "$dir"
  tmux_start_recorded "$dir" "" "${CASE_ENV[@]}" "$program"
}

# ended STATUS: the program ended with STATUS and left the terminal's modes
# (but its size) as it found them. Wine's console scrolls the screen up by
# one row as it lets the terminal go, so the last screen is looked for on
# either row.
ended() {
  tmux_wait_for_status || { fail "the program did not end"; return 1; }
  [[ $(tmux_status) == "$1" ]] || fail "exit status $(tmux_status), expected $1"
  diff <(tail -n +2 "$dir/stty.before") <(tail -n +2 "$dir/stty.after") >&2 ||
    fail "terminal modes changed (stty -a)"
}

past_intro() {
  press_intro_key || { fail "the intro's key wait did not end"; return 1; }
}

# screen_is NAME: the screen comes to equal the Linux one,
# expected/setup_tmux_NAME.txt.
screen_is() {
  tmux_wait_for_screen "$e2e/expected/setup_tmux_$1.txt" ||
    fail "screen $1 differs from the Linux one"
}
cursor_is() { [[ $(tmux_cursor) == "$1" ]] || fail "cursor at $(tmux_cursor), expected $1"; }

# --- The screens of set-up as on Linux: the questions, NO SUCH DRIVE and
# "Redo from start", Ins in the line editor, Ctrl+C with "*Break*"; the
# stop report of an empty settings file.
start questions
screen_is intro
cursor_is "13 1"
past_intro
screen_is first_question
cursor_is "12 18"
tmux_send_keys y Enter
tmux_wait_for_text "New Path of Astorb.Date File  ?" || fail "no new-path question"
tmux_send_text 'q:\astro'
tmux_send_keys Enter
tmux_wait_for_text "NO SUCH DRIVE" || fail "no NO SUCH DRIVE"
tmux_send_text 'a,b'
tmux_send_keys Enter
screen_is redo
cursor_is "24 33"
tmux_send_text ':'
tmux_send_keys Left IC
tmux_send_text 'c'
tmux_send_keys Enter
tmux_wait_for_text "Path where Elm files to go" || fail "c: was not taken"
tmux_send_text 'ab'
tmux_wait_for_text "Change path  y/N ab" || fail "the typed answer does not show"
tmux_send_keys C-c
screen_is break
tmux_send_keys q
ended 0
[[ ! -e $dir/c/Quimbel.ini ]] || fail "a break before the end of set-up wrote Quimbel.ini"

start stop -
press_intro_key "STOP in line 0" || fail "no stop report"
screen_is stop
cursor_is "10 34"
tmux_send_keys q
ended 1

# --- The intro as on Linux, then set-up: a drive that does not exist and a
# folder that does not exist, each reported, then the right folders; the
# settings file holds them after.
start setup
screen_is intro
past_intro
expect_row 10 "Path where Astorb.Dat is C:"
tmux_send_keys y Enter
tmux_wait_for_text "New Path of Astorb.Date File  ?" || fail "no new-path question"
tmux_send_text 'q:\astro'
tmux_send_keys Enter
tmux_wait_for_text "NO SUCH DRIVE" || fail "no NO SUCH DRIVE for q:"
tmux_wait_for_row 22 "New Path of Astorb.Date File  ?" || fail "not asked again after q:"
tmux_send_text 'c:\nothere'
tmux_send_keys Enter
tmux_wait_for_text "NO SUCH PATH" || fail "no NO SUCH PATH for c:\\nothere"
tmux_wait_for_row 24 "New Path of Astorb.Date File  ?" || fail "not asked again after c:\\nothere"
tmux_send_text 'c:\data'
tmux_send_keys Enter
tmux_wait_for_text "Path where Elm files to go" || fail "no ELM question"
tmux_send_keys y Enter
tmux_wait_for_text "New Path for Sky and Elm Files  ?" || fail "no ELM path question"
tmux_send_text 'c:\elm'
tmux_send_keys Enter
tmux_wait_for_text "Produce a Block of Elm Files...(B)" || fail "no main menu"
expect_row 1 "Vantrel Version 3d"
expect_row 9 "Produce a Single ELM File...(S)"
expect_row 11 "Produce a Block of Elm Files...(B)"
cmp -s "$dir/c/Quimbel.ini" <(printf 'c:\\data\r\nc:\\elm\r\n') ||
  fail "Quimbel.ini holds: $(od -c "$dir/c/Quimbel.ini" | head -3)"
[[ -z $(find "$dir" -name 'test.tmp' -o -name 'test.temp') ]] || fail "probe files left"

# --- A single conversion by name: "File saved as", the ELM bytes as on
# Linux, then "*" ends with status 0.
tmux_send_keys s Enter
tmux_wait_for_text "(* to END)" || fail "no asteroid question"
tmux_send_text ceres
tmux_send_keys Enter
tmux_wait_for_text "File saved as " || fail "no saved message"
tmux_capture | grep -qx 'File saved as 1.elm' || fail "the saved message names no 1.elm"
tmux_wait_for_text "Produce a Single ELM File...(S)" || fail "the menu did not come back"
tmux_send_keys s Enter
tmux_wait_for_text "(* to END)" || fail "no second asteroid question"
tmux_send_keys '*' Enter
ended 0
stamp='s/Astorb\.data [0-9]{2}-[A-Z][a-z]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}/Astorb.data DD-mmm-YYYY hh:mm:ss/'
{
  printf '== 1.elm (%s bytes)\n' "$(stat -c %s "$dir/c/elm/1.elm")"
  sed -E -e "$stamp" -e 's/\r/<CR>/g' "$dir/c/elm/1.elm"
} >"$dir/elm.txt"
# The Linux transcript case converts Ceres from the same five records.
diff -u <(head -n 2 "$e2e/expected/conversion_single_name.elm.txt") "$dir/elm.txt" >&2 ||
  fail "1.elm differs from the Linux file"
tmux_capture | grep -qF "Produce a Single ELM File...(S)" || fail "the last screen is gone"

# to_end_question: past the intro and set-up, the folders kept, to a
# block's end question, its start 1.
to_end_question() {
  past_intro
  keep_folders || fail "no main menu"
  tmux_send_keys b Enter
  tmux_wait_for_text "Input the Asteroid Start Number" || fail "no start question"
  tmux_send_keys 1 Enter
  tmux_wait_for_text "Input the Asteroid End Number" || fail "no end question"
}

# --- A block of records 1 to 5 with Z typed right behind the end answer:
# the run stops after its first file, status 0.
start block_z 'c:\\data\r\nc:\\elm\r\n'
to_end_question
tmux_send_keys 5 Enter Z
ended 0
z_row=$(tmux_capture | grep -nx "            Z to stop processing" | cut -d: -f1)
[[ $z_row == 8 || $z_row == 7 ]] || fail "the Z line is at row '$z_row', expected row 8"
[[ -n $z_row ]] && expect_row $((z_row + 2)) "         Saving  c:\\elm\\1.elm"
[[ $(ls "$dir/c/elm") == "1.elm" ]] || fail "files after Z: $(ls "$dir/c/elm" | tr '\n' ' ')"

# --- Ctrl+C during a long block run: it stops between two files, status
# 0; every file written is whole and no temporary file is left.
start block_ctrl_c 'c:\\data\r\nc:\\elm\r\n'
numbered_records 20000 >"$dir/c/data/astorb.dat"
to_end_question
tmux_send_keys 20000 Enter
_tmux_until "the run to have written files" eval '[[ $(ls "$dir/c/elm" | wc -l) -ge 10 ]]' ||
  fail "the run wrote nothing"
tmux_send_keys C-c
ended 0
written=$(ls "$dir/c/elm" | wc -l)
((written >= 10 && written < 20000)) || fail "$written files after Ctrl+C"
[[ -z $(find "$dir/c/elm" -type f ! -size 163c) ]] || fail "a file that is not whole"
[[ -z $(ls -A "$dir/c/elm" | grep -v '^[0-9]*\.elm$') ]] || fail "stray files in the ELM folder"

# --- Answers from a file, the screen on the console: Ctrl+C is then the
# console's event, as SIGINT is on Linux: the run ends between two files
# with status 130, every file whole.
case=redirected_ctrl_c
dir="$tmp/$case"
make_drives "$dir"
numbered_records 20000 >"$dir/c/data/astorb.dat"
printf 'x\n\nb\n1\n20000\n' >"$dir/answers"
case_env "$dir"
tmux_start_recorded "$dir" "$dir/answers" "${CASE_ENV[@]}" "$program"
_tmux_until "the run to have written files" eval '[[ $(ls "$dir/c/elm" | wc -l) -ge 10 ]]' ||
  fail "the run wrote nothing"
tmux_send_keys C-c
ended 130
written=$(ls "$dir/c/elm" | wc -l)
((written >= 10 && written < 20000)) || fail "$written files after Ctrl+C"
[[ -z $(find "$dir/c/elm" -type f ! -size 163c) ]] || fail "a file that is not whole"
[[ -z $(ls -A "$dir/c/elm" | grep -v '^[0-9]*\.elm$') ]] || fail "stray files in the ELM folder"

# --- The path Windows 10 takes: the screen drawn with virtual-terminal
# sequences (Wine shows them out of place, so no screen is compared), the
# answers from a file. A block of records 1 to 5 ends the program with
# status 0, the files as on Linux, the console's modes put back.
case=sequences
dir="$tmp/$case"
make_drives "$dir"
five_records >"$dir/c/data/astorb.dat"
printf 'x\n\nb\n1\n5\n' >"$dir/answers"
case_env "$dir"
tmux_start_recorded "$dir" "$dir/answers" "${CASE_ENV[@]}" VANTREL_CONSOLE_DRAWING=sequences \
  "$program"
ended 0
[[ $(ls "$dir/c/elm" | sort -n | tr '\n' ' ') == "1.elm 3.elm 4.elm 433.elm 20461.elm " ]] ||
  fail "files after the block: $(ls "$dir/c/elm" | tr '\n' ' ')"
[[ -z $(find "$dir/c/elm" -type f ! -size 163c) ]] || fail "a file that is not whole"

# --- `vantrel convert` with standard error on the console, which takes the
# sequences that redraw its progress line (TERM names a terminal, as a
# Windows terminal's shell may set it): status 0, every file written, the
# console's modes put back.
case=convert_sequences
dir="$tmp/$case"
make_drives "$dir"
numbered_records 2000 >"$dir/c/data/astorb.dat"
case_env "$dir"
tmux_start_recorded "$dir" "" "${CASE_ENV[@]}" VANTREL_CONSOLE_DRAWING=sequences TERM=xterm \
  "$program" convert --database 'c:\data\astorb.dat' --output 'c:\elm'
ended 0
[[ $(ls "$dir/c/elm" | wc -l) == 2000 ]] || fail "$(ls "$dir/c/elm" | wc -l) files, expected 2000"

# --- Ctrl+C at a question: "*Break*" right after the typed line, the
# closing key prompt, status 0; the settings file is left as it was.
start break 'c:\\data\r\nc:\\elm\r\n'
past_intro
tmux_send_text no
tmux_wait_for_row 12 "Change path  y/N no" || fail "the typed answer does not show"
tmux_send_keys C-c
tmux_wait_for_row 12 "Change path  y/N no*Break*" || fail "no *Break* after the line"
tmux_wait_for_row 13 "Press any key to return to system" || fail "no closing key prompt"
tmux_send_keys x
ended 0
cmp -s "$dir/c/Quimbel.ini" <(printf 'c:\\data\r\nc:\\elm\r\n') || fail "Quimbel.ini changed"
tmux_capture | grep -qF "no*Break*" || fail "the last screen is gone"

# --- Resized while a line is edited: narrower and shorter, then back; the
# typed text stays readable and is the answer.
start resize 'c:\\data\r\nc:\\elm\r\n'
_tmux set-option -g window-size manual
past_intro
tmux_send_keys y Enter
tmux_wait_for_text "New Path of Astorb.Date File  ?" || fail "no new-path question"
tmux_send_text 'c:\da'
tmux_wait_for_text 'New Path of Astorb.Date File  ? c:\da' || fail "the typed text does not show"
_tmux resize-window -t "$TMUX_TARGET" -x 40 -y 12
tmux_send_text ta
_tmux_until "the line at 40 x 12" eval 'tmux_capture | tr -d "\n" | grep -qF "c:\\data"' ||
  fail "the line is not readable at 40 x 12"
[[ $(tmux_capture | awk '{ if (length > n) n = length } END { print n + 0 }') -le 40 ]] ||
  fail "rows wider than 40 columns at 40 x 12"
_tmux resize-window -t "$TMUX_TARGET" -x 80 -y 25
tmux_send_keys Enter
tmux_wait_for_text "C:\\ELM" || fail "the answer was not taken after the resize"
tmux_send_keys Enter
tmux_wait_for_text "Produce a Block of Elm Files...(B)" || fail "no main menu at 80 x 25"
expect_row 9 "Produce a Single ELM File...(S)"
tmux_send_keys s Enter
tmux_wait_for_text "(* to END)" || fail "no asteroid question"
tmux_send_keys '*' Enter
ended 0
cmp -s "$dir/c/Quimbel.ini" <(printf 'c:\\data\r\nc:\\elm\r\n') ||
  fail "Quimbel.ini holds: $(od -c "$dir/c/Quimbel.ini" | head -3)"

if ((failures)); then
  echo "console_tmux_test (Windows): $failures failure(s)" >&2
  exit 1
fi
echo "PASS"
