#!/usr/bin/env bash
# Signals during a block run. SIGTERM, SIGHUP and SIGQUIT: the status is
# 128 + the signal, every ELM file is its old content or its whole new
# content, never a mix, no temporary file is left, and on a terminal its
# modes come back. SIGSEGV, SIGBUS, SIGABRT, SIGFPE and SIGILL at a prompt:
# the terminal's modes come back and the signal ends the program.
# SIGKILL: at most the one file being written is missing, empty or a stray
# temporary file; the next run converts over it without tripping and
# removes the temporary files of runs that are gone, and nothing else.
# Usage: fault_signal_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/tmux.sh"

tmux_scratch
# What a file held before the run: 161 characters and CR LF, plainly not a
# converted line, so that a mix of old and new bytes shows.
old_line=$(printf 'O%.0s' {1..161})

# new_case NAME RECORDS: RECORDS numbered records, all Ceres's orbit, so
# that every ELM line is the same but for its number and stamp.
new_case() {
  case=$1
  dir="$tmp/$case"
  elm="$dir/c/elm"
  make_drives "$dir"
  numbered_records "$2" >"$dir/c/data/astorb.dat"
}

# Old files for every odd number up to N: the run rewrites those and
# creates the even ones.
old_files() {
  local i
  for ((i = 1; i <= $1; i += 2)); do printf '%s\r\n' "$old_line" >"$elm/$i.elm"; done
}

reference=""
stamp_pattern='^Astorb\.data [0-9]{2}-[A-Z][a-z]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}    $'
# content_of FILE: sets $content to the file's one line when the file is
# exactly 161 characters and CR LF, else fails the case. Builtins only:
# thousands of files are looked at.
content_of() {
  local first="" second="" cr=$'\r'
  { IFS= read -r first && ! IFS= read -r second && [[ -z $second ]]; } <"$1" ||
    fail "$(basename "$1") is not one line with its line end"
  [[ ${#first} == 162 && ${first:161} == "$cr" ]] ||
    fail "$(basename "$1") holds ${#first} characters before its line feed, not 161 and CR"
  content=${first:0:161}
}
# check_new NUMBER: a whole converted line for that record.
check_new() {
  content_of "$elm/$1.elm"
  [[ ${content:0:10}${content:20:105} == "${reference:0:10}${reference:20:105}" ]] ||
    fail "$1.elm is neither old nor new: $content"
  local number
  printf -v number '%-10s' "$1"
  [[ ${content:10:10} == "$number" ]] || fail "$1.elm: number slot '${content:10:10}'"
  [[ ${content:125} =~ $stamp_pattern ]] || fail "$1.elm: stamp '${content:125}'"
}

# Every file is old (odd numbers only) or whole and new; nothing else is in
# the directory. Sets $fresh to how many are new and $last_new to the
# highest new number.
check_old_or_new() {
  local path name n
  fresh=0
  last_new=0
  for path in "$elm"/* "$elm"/.[!.]*; do
    [[ -e $path ]] || continue
    name=${path##*/}
    [[ $name =~ ^([0-9]+)\.elm$ ]] || fail "stray file left: $name"
    n=${BASH_REMATCH[1]}
    content_of "$path"
    if [[ $content == "$old_line" ]]; then
      ((n % 2 == 1)) || fail "$name holds old content it never had"
    else
      check_new "$n"
      fresh=$((fresh + 1))
      ((n > last_new)) && last_new=$n
    fi
  done
  return 0
}

# A reference line: record 1 converted on its own.
new_case reference 1
printf 'x\n\nb\n1\n1\n' | in_case "$dir" "$program" >/dev/null 2>&1 || fail "the reference run failed"
content_of "$elm/1.elm"
reference=$content

# --- SIGTERM and SIGHUP with redirected streams. Standard output is a pipe
# that is read slowly, so the run is still going (it can be at most a
# pipe's worth of progress lines, about 5000 records, ahead of the reader)
# when the signal comes at record 200 of 9000.
for signal in TERM:143 HUP:129 QUIT:131; do
  new_case "redirected_${signal%%:*}" 9000
  old_files 9000
  mkfifo "$dir/out"
  printf 'x\n\nb\n1\n9000\n' >"$dir/answers"
  case_env "$dir"
  # In a subshell: bash starts a plain command of a background list with
  # SIGINT and SIGQUIT ignored, and the program keeps a signal that was
  # ignored at its start ignored (as for nohup).
  (exec "${CASE_ENV[@]}" "$program" <"$dir/answers" >"$dir/out" 2>"$dir/err") &
  pid=$!
  exec 3<"$dir/out"
  seen=0
  while IFS= read -r line <&3; do
    if [[ $line == 'c:\elm\200.elm'* ]]; then seen=1; break; fi
  done
  ((seen)) || fail "the run ended before record 200"
  kill -s "${signal%%:*}" "$pid"
  cat <&3 >"$dir/rest"
  exec 3<&-
  status=0
  wait "$pid" || status=$?
  [[ $status == "${signal##*:}" ]] || fail "exit status $status, expected ${signal##*:}"
  [[ ! -s $dir/err ]] || fail "wrote to stderr: $(cat "$dir/err")"
  check_old_or_new
  ((fresh >= 200 && fresh < 9000)) || fail "$fresh files converted, expected the run to stop part-way"
  # The run stopped between two files: the new ones are 1 to the last.
  [[ $last_new == "$fresh" ]] || fail "files converted are not 1 to $fresh (the last is $last_new)"
done

# --- SIGKILL at whatever point the run has reached once 300 files exist.
new_case sigkill 20000
case_env "$dir"
"${CASE_ENV[@]}" "$program" < <(printf 'x\n\nb\n1\n20000\n') >/dev/null 2>"$dir/err" &
pid=$!
until (($(ls -A "$elm" | wc -l) >= 300)) || ! kill -0 "$pid" 2>/dev/null; do :; done
kill -KILL "$pid" 2>/dev/null || true
status=0
wait "$pid" || status=$?
[[ $status == 137 ]] || fail "exit status $status: the run ended before SIGKILL reached it"
elm_names=$(ls -A "$elm")
highest=$(grep -E '^[0-9]+\.elm$' <<<"$elm_names" | sed 's/\.elm$//' | sort -n | tail -1)
odd=0
for ((n = 1; n <= highest; n++)); do
  if [[ ! -f $elm/$n.elm || ! -s $elm/$n.elm ]] || ! (content_of "$elm/$n.elm") 2>/dev/null; then
    odd=$((odd + 1))
    ((n >= highest - 1)) || fail "$n.elm is missing or cut, far from where the run was killed"
  else
    check_new "$n"
  fi
done
strays=$(grep -cvE '^[0-9]+\.elm$' <<<"$elm_names" || true)
((odd + strays <= 1)) || fail "$odd cut or missing files and $strays stray files after SIGKILL"
# Beside what the killed run left: another temporary of that run (its
# process is gone), one of a process that still runs (this script) and a
# file of a similar name that is no temporary of this program.
printf 'x' >"$elm/.vantrel-$pid-99.tmp"
printf 'x' >"$elm/.vantrel-$$-1.tmp"
printf 'x' >"$elm/.vantrel-$pid-1.tmp.keep"
# The next run converts the same range and one more over what is there,
# and removes the killed run's temporary files, and only those.
rerun_end=$((highest + 1))
status=0
printf 'x\n\nb\n1\n%s\n' "$rerun_end" |
  in_case "$dir" "$program" >"$dir/out" 2>"$dir/err" || status=$?
[[ $status == 0 ]] || fail "the run after SIGKILL ended with status $status: $(tail -c 300 "$dir/out")"
for ((n = 1; n <= rerun_end; n++)); do check_new "$n"; done
left=$(ls -A "$elm" | grep -vE '^[0-9]+\.elm$' | sort | tr '\n' ' ' || true)
kept=$(printf '%s\n' ".vantrel-$pid-1.tmp.keep" ".vantrel-$$-1.tmp" | sort | tr '\n' ' ')
[[ $left == "$kept" ]] || fail "after the run that followed SIGKILL the folder holds: $left"

# --- SIGTERM and SIGHUP on a terminal: the program is stopped (SIGSTOP) as
# soon as the conversion screen shows, so the signal lands during the run.
command -v tmux >/dev/null 2>&1 ||
  skip "tmux is not installed for the terminal cases (the redirected and SIGKILL cases passed)"
for signal in TERM:143 HUP:129 QUIT:131; do
  new_case "terminal_${signal%%:*}" 30000
  old_files 30000
  case_env "$dir"
  tmux_start_recorded "$dir" "" "${CASE_ENV[@]}" TERM=tmux-256color "$program"
  press_intro_key || fail "no intro or no first question"
  keep_folders || fail "no menu"
  tmux_send_keys b Enter
  tmux_wait_for_text "Input the Asteroid Start Number, Default=1  (* to END)" || fail "no start question"
  tmux_send_keys 1 Enter
  tmux_wait_for_text "Input the Asteroid End Number   (* to END)" || fail "no end question"
  pid=$(tmux_program_pid)
  [[ -n $pid ]] || fail "cannot find the program's process"
  tmux_send_keys 30000 Enter
  tmux_wait_for_text "Z to stop processing" || fail "no conversion screen"
  kill -STOP "$pid"
  converted=$(find "$elm" -name '*.elm' -newer "$dir/c/data/astorb.dat" | wc -l)
  ((converted < 30000)) || { kill -CONT "$pid"; fail "the run was over before it could be signalled"; }
  kill -s "${signal%%:*}" "$pid"
  kill -CONT "$pid"
  tmux_wait_for_status || fail "the program did not end after SIG${signal%%:*}"
  [[ $(tmux_status) == "${signal##*:}" ]] || fail "exit status $(tmux_status), expected ${signal##*:}"
  diff "$dir/stty.before" "$dir/stty.after" >&2 || fail "terminal modes changed (stty -a)"
  check_old_or_new
  tmux_end
  ((fresh < 30000 && last_new == fresh)) || fail "the whole range was converted despite SIG${signal%%:*}"
done

# --- Signals that mean the program itself went wrong, at a prompt: the
# terminal gets its modes back and the signal still ends the program (no
# core file: the limit is 0).
ulimit -c 0
for signal in SEGV:139 BUS:135 ABRT:134 FPE:136 ILL:132; do
  new_case "fatal_${signal%%:*}" 1
  case_env "$dir"
  tmux_start_recorded "$dir" "" "${CASE_ENV[@]}" TERM=tmux-256color "$program"
  press_intro_key || fail "no intro or no first question"
  pid=$(tmux_program_pid)
  [[ -n $pid ]] || fail "cannot find the program's process"
  kill -s "${signal%%:*}" "$pid"
  tmux_wait_for_status || fail "the program did not end after SIG${signal%%:*}"
  [[ $(tmux_status) == "${signal##*:}" ]] || fail "exit status $(tmux_status), expected ${signal##*:}"
  diff "$dir/stty.before" "$dir/stty.after" >&2 || fail "terminal modes changed (stty -a)"
  tmux_end
done
echo "PASS"
