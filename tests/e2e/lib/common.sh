# Steps every end-to-end script shares: records from the published test
# data, a case's drives, the program's clean environment, failing and
# skipping with a reason, a small disk that fills. Source it from an e2e script:
#
#   source "$(dirname "$0")/lib/common.sh"
#   make_drives "$dir"                       # c/data, c/elm, settings, home
#   numbered_records 300 >"$dir/c/data/astorb.dat"
#   in_case "$dir" VANTREL_DRIVE_E="$elm" "$program" <answers >out
#   case_env "$dir"; tmux_start_recorded "$dir" "" "${CASE_ENV[@]}" "$program"
#   fail "3 files left"                      # "FAIL: $case: ...", exits 1
#   skip "cannot mount a tmpfs"              # prints "SKIP: ...", exits 77
#   mount_tmpfs "$dir/elm" size=256k || skip "$mount_problem"
#   small_tmpfs_scratch "the ELM folder"     # $tmp, and $elm that fills
#   unprivileged_problem "$program"          # why user 65534 cannot run it

E2E_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
# Real published records of both layouts, with notes on their sources.
E2E_REAL_LINES="$E2E_ROOT/tests/data/astorb-real-lines.txt"
# The demo ASTORB.DAT that `make run` starts with.
E2E_DEMO_DATABASE="$E2E_ROOT/data/demo/astorb.dat"

# Runs a program of this build that is not "$program" (a staged or packaged
# copy): in a cross build through its emulator (VANTREL_TEST_EMULATOR).
run_built() {
  # shellcheck disable=SC2086 # the emulator's command line, split on purpose
  ${VANTREL_TEST_EMULATOR-} "$@"
}

# <link> that starts the built program <file>: a symbolic link, or in a
# cross build a script that starts it under the emulator.
link_built() {
  if [[ -n ${VANTREL_TEST_EMULATOR-} ]]; then
    printf '#!/bin/sh\nexec %s %q "$@"\n' "$VANTREL_TEST_EMULATOR" "$1" >"$2"
    chmod 0755 "$2"
  else
    ln -s "$1" "$2"
  fi
}

# Copies the program to <file> so that the copy runs on its own, from
# where it is put (a cross build's program is a script that starts the
# emulated binary: that binary goes beside the copy).
copy_program() {
  if [[ -n ${VANTREL_TEST_EMULATED-} ]]; then
    cp "$VANTREL_TEST_EMULATED" "$1.bin" && chmod 0755 "$1.bin" && link_built "$1.bin" "$1"
  else
    cp "$program" "$1"
  fi
}

# The line `vantrel --version` prints for the build in <build-dir>: the
# project's version and the arithmetic the build was configured with.
version_line() {
  local version arithmetic=x87
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt")
  grep -qx 'VANTREL_SOFT_EXTENDED:BOOL=ON' "$1/CMakeCache.txt" && arithmetic=software
  echo "vantrel 3d ($version), $arithmetic extended arithmetic"
}

# published_record TEXT: the first published record that holds TEXT (a
# fixed string; the number and name columns pick one).
published_record() { grep -v '^#' "$E2E_REAL_LINES" | grep -m1 -F -- "$1"; }

# Ceres in today's layout (267 characters).
ceres_record() { published_record "     1 Ceres              L.H. Wasserman"; }

# numbered_records N: N records of today's layout numbered 1 to N, each
# Ceres's orbit, so that every ELM line is the same but for its number and
# its stamp.
numbered_records() {
  awk -v line="$(ceres_record)" -v n="$1" \
    'BEGIN { for (i = 1; i <= n; i++) printf "%6d%s\n", i, substr(line, 7) }'
}

# Five records of today's layout: two numbered, an unnumbered one in the
# middle, then two more numbered.
five_records() {
  published_record "     1 Ceres              L.H. Wasserman"
  published_record "     4 Vesta"
  published_record "       1927 LA"
  published_record "   433 Eros"
  published_record " 20461 Dioretsa"
}

# make_drives DIR: drive C at DIR/c holding the folders data and elm, both
# kept in its settings file (c:\data, c:\elm), and an empty home at DIR/home.
make_drives() {
  mkdir -p "$1/c/data" "$1/c/elm" "$1/home"
  printf 'c:\\data\r\nc:\\elm\r\n' >"$1/c/Quimbel.ini"
}

# in_case DIR [NAME=VALUE...] COMMAND [ARG...]: COMMAND with only PATH, the
# home DIR/home, LC_ALL=C, drive C at DIR/c and the variables given, so that
# nothing of the caller's environment (another HOME, a drive variable, a
# locale) reaches the program.
in_case() {
  case_env "$1"
  shift
  "${CASE_ENV[@]}" "$@"
}

# case_env DIR: the same environment as the words of an `env -i` command in
# the array CASE_ENV, for a program started elsewhere (in a tmux pane) or in
# the background, where $! must be the program's own process, not that of a
# subshell running in_case:
#   "${CASE_ENV[@]}" [NAME=VALUE...] COMMAND [ARG...] &
case_env() {
  CASE_ENV=(env -i PATH="$PATH" HOME="$1/home" LC_ALL=C VANTREL_DRIVE_C="$1/c")
}

# fail MESSAGE...: says on standard error what failed, after the case's
# name when the script keeps one in $case ("FAIL: prune: 3 files left"),
# and ends the script with status 1. A script that goes on through its other
# cases sets FAIL_GOES_ON=1 (and failures=0): fail then counts in $failures,
# which the script reports at its end. A tmux script sets
# FAIL_SHOWS_SCREEN=1 to have the screen printed after the message.
fail() {
  echo "FAIL: ${case:+$case: }$*" >&2
  if [[ -n ${FAIL_SHOWS_SCREEN-} ]]; then printf '%s\n' "--- screen:" "$(tmux_capture)" >&2; fi
  if [[ -n ${FAIL_GOES_ON-} ]]; then
    failures=$((failures + 1))
    return 0
  fi
  exit 1
}

# skip REASON: this machine cannot make the script's condition (no tmux,
# not root, no mount): CTest reports the script as skipped, with REASON in
# its output, never as passed.
skip() {
  echo "SKIP: $*"
  exit 77
}

# mount_tmpfs FOLDER OPTIONS: a tmpfs mounted on FOLDER with mount's
# OPTIONS (size=256k,nr_inodes=10000). When it cannot be, false, with what
# is missing in $mount_problem: the program, root, or mount's own words (a
# container without the right to mount).
mount_tmpfs() {
  mount_problem=""
  local err
  if ! command -v mount >/dev/null || ! command -v umount >/dev/null ||
     ! command -v mountpoint >/dev/null; then
    mount_problem="mount is not installed (tools/install-deps test installs it)"
  elif ((EUID != 0)); then
    mount_problem="cannot mount a tmpfs: not root (user $(id -un))"
  elif ! err=$(mount -t tmpfs -o "$2" tmpfs "$1" 2>&1); then
    mount_problem="cannot mount a tmpfs: ${err:-mount failed}"
  fi
  [[ -z $mount_problem ]]
}

# small_tmpfs_scratch WHAT: a new folder $tmp, and in it $elm mounted as a
# tmpfs of 64 pages of 4 KiB: each 163-byte file takes one, so the disk is
# full after about 64 files (inodes are plenty, so it is space that runs
# out). Both go when the script exits. Skips, naming WHAT and what is
# missing, when the tmpfs cannot be mounted.
small_tmpfs_scratch() {
  tmp=$(mktemp -d)
  elm="$tmp/elm"
  mkdir -p "$elm"
  trap 'mountpoint -q "$elm" 2>/dev/null && umount "$elm"; rm -rf "$tmp"' EXIT
  mount_tmpfs "$elm" size=256k,nr_inodes=10000,mode=0755 ||
    skip "a small tmpfs for $1: $mount_problem"
}

# unprivileged_problem PROGRAM: prints why PROGRAM cannot be run here as the
# unprivileged user 65534 through setpriv (root passes every permission
# check, so refused access is tried as that user); prints nothing when it
# can.
unprivileged_problem() {
  if ((EUID != 0)); then
    echo "not root (user $(id -un)), so no other user can be taken"
  elif ! command -v setpriv >/dev/null; then
    echo "setpriv is not installed (tools/install-deps test installs it)"
  elif ! setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
    echo "setpriv cannot switch to user 65534 here"
  elif ! setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$1" 2>/dev/null; then
    echo "user 65534 cannot reach $1"
  fi
}
