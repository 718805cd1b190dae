#!/usr/bin/env bash
# Directories that cannot be written: the ELM folder's probe and the
# settings file take the paths their failures call for. A read-only file
# system (70): the stop, with nothing rewritten; the database's folder is
# only read, so a read-only one will do. Access refused (75) and a directory
# that is not there (76): "NO SUCH PATH" and the question again; for the
# settings file the stop after it. A directory in a probe's place is left
# alone. During a block run, a directory or a FIFO where an ELM file goes
# stops the run.
# Read-only mounts need root and mount; access refused needs root to drop
# to an unprivileged user with setpriv (root itself is never refused), who
# runs a copy of the program in the script's own folder, which any user can
# reach. Cases whose condition cannot be made print SKIP with what is
# missing; the script then exits 77 unless a case failed.
# Each failure shown also has its line on standard error; a stop ends with
# status 1.
# Usage: fault_readonly_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/common.sh"
source "$here/lib/stderr.sh"

tmp=$(mktemp -d)
chmod 0755 "$tmp"
# The build may lie in a folder only root may enter (mktemp -d makes them
# 0700, and so may a CI checkout): the unprivileged user runs this copy.
mkdir "$tmp/bin"
copy_program "$tmp/bin/vantrel"
chmod 0755 "$tmp/bin" "$tmp/bin/vantrel"
program="$tmp/bin/vantrel"
mounts=()
cleanup() {
  local m
  for m in "${mounts[@]}"; do mountpoint -q "$m" 2>/dev/null && umount "$m"; done
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
skipped=()
FAIL_GOES_ON=1  # fail counts in $failures and the script goes on

ceres=$(ceres_record)

# new_case NAME: drives C, D (database) and E (ELM files), each a folder.
new_case() {
  case=$1
  dir="$tmp/$case"
  mkdir -p "$dir/c" "$dir/d" "$dir/e" "$dir/home"
  printf '%s\n' "$ceres" >"$dir/d/astorb.dat"
  printf 'd:\r\ne:\r\n' >"$dir/c/Quimbel.ini"
}

# read_only DRIVE: the drive's folder becomes a read-only tmpfs holding
# what the folder held. False (and a SKIP) when it cannot be mounted.
read_only() {
  local folder="$dir/$1"
  cp -a "$folder" "$folder.content"
  if ! mount_tmpfs "$folder" size=1m,mode=0755; then
    skipped+=("$case: $mount_problem")
    return 1
  fi
  mounts+=("$folder")
  cp -a "$folder.content/." "$folder/"
  local err
  err=$(mount -o remount,ro "$folder" 2>&1) ||
    { skipped+=("$case: cannot remount the tmpfs read-only: $err"); return 1; }
}

# run ANSWERS [USER-PREFIX...]: the intro key, then the answers; sets
# $status and $out.
run() {
  local answers=$1
  shift
  status=0
  out="$dir/out"
  printf 'x%s' "$answers" |
    in_case "$dir" VANTREL_DRIVE_D="$dir/d" VANTREL_DRIVE_E="$dir/e" "$@" "$program" \
      >"$out" 2>"$dir/err" || status=$?
}
# expect_err LINE...: standard error holds these lines.
expect_err() { stderr_is "$dir/err" "$@" || fail "standard error: $(stderr_text "$dir/err"), expected: $(printf '%s|' "$@")"; }
shows() { grep -aqF -- "$1" "$out"; }
count() { grep -acF -- "$1" "$out" || true; }
expect_stop() {
  [[ $status == 1 ]] || fail "exit status $status, expected 1"
  shows "STOP in line 0 of module BRONKIV  at address " || fail "no stop report"
  if shows "Produce a Single ELM File...(S)"; then fail "the menu came after the stop"; fi
}
expect_settings() {
  cmp -s "$dir/c/Quimbel.ini" <(printf "$1") ||
    fail "settings file: $(od -c "$dir/c/Quimbel.ini" 2>&1 | head -3)"
}
no_probe_left() {
  [[ -z $(find "$dir" -name 'test.tmp' -o -name 'test.temp') ]] || fail "a probe file was left"
}
leave=$'*\n*\n'

# --- 70: the ELM drive read-only. Its probe fails with a code the
# DirectoryHandler has no message for: the stop, no "NO SUCH" block.
new_case readonly_elm
if read_only e; then
  run $'\n\n'"$leave"
  expect_stop
  expect_err "vantrel: Permission denied (error 70)"
  if shows "NO SUCH"; then fail "a NO SUCH block for a read-only disk"; fi
  expect_settings 'd:\r\ne:\r\n'
  no_probe_left
fi

# The database drive read-only: its folder is only read, so it will do.
new_case readonly_database
if read_only d; then
  run $'\n\n'"$leave"
  [[ $status == 0 ]] || fail "exit status $status"
  expect_err
  shows "Produce a Single ELM File...(S)" || fail "the menu never came"
  expect_settings 'd:\r\ne:\r\n'
  no_probe_left
fi

# Drive C read-only: both folders pass, writing the settings file fails: the
# stop, the file as it was, no probe and no temporary file anywhere.
new_case readonly_settings
if read_only c; then
  run $'\n\n'"$leave"
  expect_stop
  expect_err "vantrel: Permission denied (error 70)"
  shows "Path where Elm files to go" || fail "set-up stopped before the ELM question"
  expect_settings 'd:\r\ne:\r\n'
  [[ $(ls -A "$dir/c") == Quimbel.ini ]] || fail "drive C holds: $(ls -A "$dir/c")"
  no_probe_left
fi

# A directory where the probe file would go is left alone: the probe takes
# a name of its own and the folder is accepted.
new_case directory_in_the_way
mkdir -p "$dir/e/test.temp/inside"
run $'\n\n'"$leave"
[[ $status == 0 ]] || fail "exit status $status"
expect_err
[[ $(count "NO SUCH PATH") == 0 ]] || fail "NO SUCH PATH shown $(count "NO SUCH PATH") times"
shows "Produce a Single ELM File...(S)" || fail "the menu never came"
[[ -d $dir/e/test.temp/inside ]] || fail "the directory in the way was touched"
[[ $(ls -A "$dir/e") == test.temp ]] || fail "drive E holds: $(ls -A "$dir/e")"
expect_settings 'd:\r\ne:\r\n'

# A directory where the settings file would go: it is no settings file
# (the defaults stand); creating the file fails with "NO SUCH PATH", the
# first line written then finds the slot closed (52): the stop.
new_case settings_is_directory
rm "$dir/c/Quimbel.ini"
mkdir "$dir/c/Quimbel.ini"
cp "$dir/d/astorb.dat" "$dir/c/"
run $'\n\n'"$leave"
expect_stop
expect_err "vantrel: Path/File access error (error 75)" "vantrel: Bad file name or number (error 52)"
shows "Path where Astorb.Dat is C:"$'\r' || fail "the defaults were not used"
[[ $(count "NO SUCH PATH") == 1 ]] || fail "NO SUCH PATH shown $(count "NO SUCH PATH") times"
[[ -d $dir/c/Quimbel.ini ]] || fail "the directory in the way was touched"
no_probe_left

# Something that is no file where an ELM file goes, during a block run: a
# directory (75) or a FIFO nobody reads (its open is refused at once, 57,
# rather than waiting for a reader). The ConversionHandler reports the code
# and stops, the line on standard error says what is in the way; the file
# before it is whole, the thing in the way untouched.
for kind in directory fifo; do
  new_case "elm_is_a_$kind"
  { printf '%s\n' "$ceres"; published_record '     4 Vesta'; } >"$dir/d/astorb.dat"
  if [[ $kind == directory ]]; then mkdir "$dir/e/4.elm"; want=75; else mkfifo "$dir/e/4.elm"; want=57; fi
  run $'\n\nb\n1\n2\n' timeout 20
  [[ $status == 1 ]] || fail "exit status $status (124: it hung)"
  expect_err "vantrel: $([[ $kind == directory ]] && echo "Path/File access error" || echo "Device I/O error") (error $want): $dir/e/4.elm: 4.elm is a $([[ $kind == directory ]] && echo folder || echo FIFO)"
  shows "Error  $want " || fail "no report of ErrorCode $want: $(tail -c 300 "$out")"
  shows "STOP in line 0 of module BRONKIV  at address " || fail "no stop report"
  [[ $(stat -c %s "$dir/e/1.elm" 2>/dev/null) == 163 ]] || fail "1.elm is not whole"
  if [[ $kind == directory ]]; then [[ -d $dir/e/4.elm ]]; else [[ -p $dir/e/4.elm ]]; fi ||
    fail "the $kind in the way was replaced"
done

# Access refused, as an unprivileged user: a folder only root may write.
new_case access_refused
no_user=$(unprivileged_problem "$program")
if [[ -z $no_user ]]; then
  mkdir "$dir/e/mine"
  chown -R 65534:65534 "$dir/c" "$dir/d" "$dir/e/mine" "$dir/home"
  chmod 0555 "$dir/e"
  run $'\n\ne:\\mine\n'"$leave" setpriv --reuid=65534 --regid=65534 --clear-groups
  [[ $status == 0 ]] || fail "exit status $status"
  expect_err "vantrel: Path/File access error (error 75)"
  [[ $(count "NO SUCH PATH") == 1 ]] || fail "NO SUCH PATH shown $(count "NO SUCH PATH") times for a refused folder"
  shows "Produce a Single ELM File...(S)" || fail "the menu never came"
  expect_settings 'd:\r\ne:\\mine\r\n'
  chmod 0755 "$dir/e"
else
  skipped+=("$case: cannot run the program as an unprivileged user: $no_user")
fi

# The database in a folder of another user's (root's), readable but not
# writable by the unprivileged user who runs the program: accepted.
new_case database_of_another_user
if [[ -z $no_user ]]; then
  mkdir "$dir/e/mine"
  printf 'd:\r\ne:\\mine\r\n' >"$dir/c/Quimbel.ini"
  chown -R 65534:65534 "$dir/c" "$dir/e/mine" "$dir/home"
  chmod 0755 "$dir/d"
  chmod 0644 "$dir/d/astorb.dat"
  run $'\n\n'"$leave" setpriv --reuid=65534 --regid=65534 --clear-groups
  [[ $status == 0 ]] || fail "exit status $status"
  expect_err
  if shows "NO SUCH PATH"; then fail "NO SUCH PATH for a folder that can be read"; fi
  shows "Produce a Single ELM File...(S)" || fail "the menu never came"
  [[ $(ls -A "$dir/d") == astorb.dat ]] || fail "the database folder holds: $(ls -A "$dir/d")"
else
  skipped+=("$case: cannot run the program as an unprivileged user: $no_user")
fi

# --- 76: the ELM folder does not exist: "NO SUCH PATH" and the question.
new_case missing_folder
printf 'd:\r\ne:\\gone\r\n' >"$dir/c/Quimbel.ini"
run $'\n\ne:\n'"$leave"
[[ $status == 0 ]] || fail "exit status $status"
expect_err "vantrel: Path not found (error 76)"
[[ $(count "NO SUCH PATH") == 1 ]] || fail "NO SUCH PATH shown $(count "NO SUCH PATH") times"
[[ ! -e $dir/e/gone ]] || fail "the missing folder was created"
expect_settings 'd:\r\ne:\r\n'

for s in "${skipped[@]}"; do echo "SKIP: $s"; done
if ((failures > 0)); then
  echo "FAIL: $failures checks" >&2
  exit 1
fi
((${#skipped[@]} == 0)) || exit 77
echo "PASS"
