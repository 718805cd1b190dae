#!/usr/bin/env bash
# Block runs in a real terminal at 80 x 25 on the demo database, whose
# record numbers and asteroid numbers differ: the explanation gives the
# database's own record count, row 10 the name of the file actually
# written, row 6 the figures (records done of the run's, the share, and
# after a second of work files per second and the time left) and the row
# under the name the summary line, for a run to the end of the file, a run
# to its end number, and a run that Z stops after the 101st file (100 other
# keys typed ahead of it).
# Usage: block_tmux_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/tmux.sh"
tmux_require
tmux_scratch

fail() {
  echo "FAIL: $case: $*" >&2
  printf '%s\n' "--- screen:" "$(tmux_capture)" >&2
  exit 1
}
row() { tmux_capture | sed -n "$1p"; }
expect_row() { [[ $(row "$1") == "$2" ]] || fail "row $1 is '$(row "$1")', expected '$2'"; }
# expect_row_re ROW REGEX: the row matches the extended regular expression.
expect_row_re() { [[ $(row "$1") =~ $2 ]] || fail "row $1 is '$(row "$1")', expected /$2/"; }
# The rate and the time left come after a second of work: a run this short
# shows them only on a machine slow enough to take that long.
rate='[0-9]+(\.[0-9])? files/s'
figures_tail() { echo "(   $rate   $1 left)?\$"; }
summary_rate="($rate, )?"
files() { (cd "$elm" && ls | LC_ALL=C sort -n | tr '\n' ' '); }

# block CASE DATABASE-FILE START END [KEYS...]: the program on a fresh drive
# C holding DATABASE-FILE, through set-up and the menu's "b" to the two
# answers (KEYS typed right behind the end answer); until it has ended.
block() {
  case=$1
  local dir="$tmp/$1" database=$2 start=$3 end=$4
  shift 4
  make_drives "$dir"
  cp "$database" "$dir/c/data/astorb.dat"
  elm="$dir/c/elm"
  case_env "$dir"
  tmux_start_recorded "$dir" "" "${CASE_ENV[@]}" "$program"
  press_intro_key || fail "no intro or no set-up question"
  keep_folders || fail "no main menu"
  tmux_send_keys b Enter
  tmux_wait_for_text "Input the Asteroid Start Number, Default=1  (* to END)" || fail "no start question"
  explanation=$(tmux_capture)
  tmux_send_text "$start"
  tmux_send_keys Enter
  tmux_wait_for_text "Input the Asteroid End Number   (* to END)" || fail "no end question"
  tmux_send_text "$end"
  tmux_send_keys Enter "$@"
  tmux_wait_for_status || fail "the block run did not end"
  [[ $(tmux_status) == 0 ]] || fail "exit status '$(tmux_status)'"
  # The rows of the conversion screen, found from the Z line (row 8).
  z=$(tmux_capture | grep -nx "            Z to stop processing" | cut -d: -f1)
  [[ $z == 8 ]] || fail "the Z line is at row '$z', expected row 8"
}

# --- The demo database to its end: nine records, named by their numbers
# but the unnumbered last, named by its record.
block to_the_end "$E2E_DEMO_DATABASE" 1 99
grep -qx "To process all of the ASTEROID.DAT file enter START=1, END=9," <<<"$explanation" ||
  fail "the explanation does not give END=9: $explanation"
grep -qx "at present there are 9 element sets in the file ASTORB.DAT" <<<"$explanation" ||
  fail "the explanation does not give 9 element sets"
[[ $(files) == "1.elm 4.elm 9.elm 153.elm 433.elm 434.elm 1172.elm 3200.elm 20461.elm " ]] ||
  fail "files: $(files)"
expect_row 10 '         Saving  c:\elm\9.elm'
expect_row_re 6 "^         9 of 9 records  100\.0 %$(figures_tail 0:00)"
expect_row_re 11 "^9 files written in [0-9]+\.[0-9] s, ${summary_rate}done to the end of the file\$"
expect_row 12 ""
tmux_end

# --- Records 2 to 4: Vesta, Hilda and Eros, so the last name is 433.elm.
block to_the_end_number "$E2E_DEMO_DATABASE" 2 4
[[ $(files) == "4.elm 153.elm 433.elm " ]] || fail "files: $(files)"
expect_row 10 '         Saving  c:\elm\433.elm'
expect_row_re 6 "^         3 of 3 records  100\.0 %$(figures_tail 0:00)"
expect_row_re 11 "^3 files written in [0-9]+\.[0-9] s, ${summary_rate}done to record 4\$"
tmux_end

# --- 300 records; a key is taken after each file, so a Z behind 100 other
# keys stops the run after the 101st.
numbered_records 300 >"$tmp/300.dat"
keys=()
for ((i = 0; i < 100; i++)); do keys+=(x); done
block stopped "$tmp/300.dat" 1 300 "${keys[@]}" Z
[[ $(ls "$elm" | wc -l) == 101 && -f $elm/101.elm && ! -e $elm/102.elm ]] ||
  fail "$(ls "$elm" | wc -l) files, expected 1.elm to 101.elm"
expect_row 10 '         Saving  c:\elm\101.elm'
expect_row_re 6 "^         101 of 300 records   33\.6 %$(figures_tail '[0-9]+:[0-9]{2}')"
expect_row_re 11 "^101 files written in [0-9]+\.[0-9] s, ${summary_rate}stopped at record 101\$"
tmux_end

echo "PASS"
