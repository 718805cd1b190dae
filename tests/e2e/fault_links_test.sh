#!/usr/bin/env bash
# A run writes only its own files. Over an ELM folder that holds hard links
# (a `cp -al` snapshot beside it), symbolic links to files elsewhere (one
# set-uid) and a dangling link, a block run writes regular files of one
# name each into the folder and leaves every other file as it was; a
# user's file named like the probe keeps its bytes; a settings file that
# is a symbolic link (a dotfile manager's) stays one, and its target gets
# the new settings whatever their size.
# Usage: fault_links_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
umask 022
failures=0
FAIL_GOES_ON=1  # fail counts in $failures and the script goes on

old_line=$(printf 'O%.0s' {1..161})
old_file() { printf '%s\r\n' "$old_line" >"$1"; }
mode_of() { stat -c %a "$1"; }
# converted FILE: one ELM line of record N (its number in columns 11-20).
converted() {
  local line=""
  IFS= read -r line <"$1" || true
  [[ ${#line} == 162 && $line != O* && ${line:10:10} == "$(printf '%-10s' "$2")" ]]
}

case=block
dir="$tmp/$case"
elm="$dir/c/elm"
make_drives "$dir"
numbered_records 6 >"$dir/c/data/astorb.dat"
mkdir -p "$dir/outside" "$dir/dotfiles"
for n in 1 5 6; do old_file "$elm/$n.elm"; done
cp -al "$elm" "$dir/c/elm.bak"                     # 1, 5 and 6 have two names now
old_file "$dir/outside/same-size"                  # 163 bytes, as an ELM file
ln -s ../../outside/same-size "$elm/2.elm"
printf 'not an ELM file\n' >"$dir/outside/setuid"
chmod 4755 "$dir/outside/setuid"
ln -s "$dir/outside/setuid" "$elm/3.elm"
ln -s ../../outside/nothing "$elm/4.elm"           # dangling
printf "the user's own\n" >"$elm/test.temp"
chmod 0600 "$elm/test.temp"
mv "$dir/c/Quimbel.ini" "$dir/dotfiles/Quimbel.ini"
ln -s ../dotfiles/Quimbel.ini "$dir/c/Quimbel.ini"

status=0
printf 'x\n\nb\n1\n6\n' | in_case "$dir" "$program" >"$dir/out" 2>"$dir/err" || status=$?
[[ $status == 0 ]] || fail "exit status $status: $(tail -c 300 "$dir/out")"
[[ ! -s $dir/err ]] || fail "standard error: $(cat "$dir/err")"
for n in 1 2 3 4 5 6; do
  f="$elm/$n.elm"
  [[ -f $f && ! -L $f ]] || fail "$n.elm is no regular file"
  [[ $(stat -c %h "$f") == 1 ]] || fail "$n.elm has $(stat -c %h "$f") names"
  converted "$f" "$n" || fail "$n.elm is not record $n's line"
done
[[ $(mode_of "$elm/3.elm") == 644 ]] || fail "3.elm has mode $(mode_of "$elm/3.elm"), not 644"
for n in 1 5 6; do
  [[ $(cat "$dir/c/elm.bak/$n.elm") == "$old_line"$'\r' ]] || fail "the snapshot's $n.elm changed"
done
[[ $(cat "$dir/outside/same-size") == "$old_line"$'\r' ]] || fail "the same-size link's target changed"
[[ $(cat "$dir/outside/setuid") == 'not an ELM file' ]] || fail "the set-uid target changed"
[[ $(mode_of "$dir/outside/setuid") == 4755 ]] || fail "the set-uid target's mode changed"
[[ $(ls -A "$dir/outside") == $'same-size\nsetuid' ]] || fail "outside holds: $(ls -A "$dir/outside")"
[[ $(cat "$elm/test.temp") == "the user's own" ]] || fail "the user's test.temp changed"
[[ $(mode_of "$elm/test.temp") == 600 ]] || fail "the user's test.temp has mode $(mode_of "$elm/test.temp")"
[[ $(ls -A "$elm") == $'1.elm\n2.elm\n3.elm\n4.elm\n5.elm\n6.elm\ntest.temp' ]] ||
  fail "the ELM folder holds: $(ls -A "$elm" | tr '\n' ' ')"
[[ -L $dir/c/Quimbel.ini && $(readlink "$dir/c/Quimbel.ini") == ../dotfiles/Quimbel.ini ]] ||
  fail "the settings link was replaced"
[[ $(cat "$dir/dotfiles/Quimbel.ini") == $'c:\\data\r\nc:\\elm\r' ]] || fail "settings: $(od -c "$dir/dotfiles/Quimbel.ini")"

# New settings of another size, longer and then shorter: through the link
# each time, and nothing left in either folder.
case=settings_sizes
for answer in 'c:\elm\' 'c:\elm'; do
  status=0
  printf 'x\ny\n%s\n*\n*\n' "$answer" | in_case "$dir" "$program" >"$dir/out" 2>"$dir/err" || status=$?
  [[ $status == 0 ]] || fail "exit status $status for $answer"
  [[ -L $dir/c/Quimbel.ini ]] || fail "the settings link was replaced for $answer"
  [[ $(cat "$dir/dotfiles/Quimbel.ini") == "c:\\data"$'\r\n'"$answer"$'\r' ]] ||
    fail "settings for $answer: $(od -c "$dir/dotfiles/Quimbel.ini")"
  [[ $(ls -A "$dir/dotfiles") == Quimbel.ini ]] || fail "dotfiles holds: $(ls -A "$dir/dotfiles")"
  [[ $(ls -A "$dir/c") == $'Quimbel.ini\ndata\nelm\nelm.bak' ]] || fail "drive C holds: $(ls -A "$dir/c")"
done

if ((failures > 0)); then
  echo "FAIL: $failures checks" >&2
  exit 1
fi
echo "PASS"
