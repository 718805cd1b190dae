#!/usr/bin/env bash
# --help and --version on the built program: text on standard output, status
# 0, nothing else touched; an unwritable standard output is an error; no
# arguments start the program, any other unknown ones are a usage error.
# Usage: package_options_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
build=$(realpath "$2")

source "$(dirname "$0")/lib/common.sh"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/home" "$tmp/c"
# A fresh drive C and home: the options must not read or write either.
run() { (cd "$tmp" && env -i PATH="$PATH" HOME="$tmp/home" VANTREL_DRIVE_C="$tmp/c" \
          LC_ALL=C "$program" "$@"); }

status=0
run --version </dev/null >"$tmp/out" 2>"$tmp/err" || status=$?
[[ $status == 0 ]] || fail "--version exit status $status"
[[ $(cat "$tmp/out") == "$(version_line "$build")" ]] || fail "--version: $(cat "$tmp/out")"
[[ ! -s "$tmp/err" ]] || fail "--version wrote to stderr: $(cat "$tmp/err")"
# Exactly one line with an LF, as Linux tools print it (no CR, no screen codes).
cmp -s "$tmp/out" <(version_line "$build") || fail "--version bytes differ"

status=0
run --help </dev/null >"$tmp/out" 2>"$tmp/err" || status=$?
[[ $status == 0 ]] || fail "--help exit status $status"
head -n1 "$tmp/out" | grep -qx 'Usage: vantrel \[--help | --version\]' || fail "--help: $(head -n1 "$tmp/out")"
grep -q 'VANTREL_DRIVE_A ... VANTREL_DRIVE_Z' "$tmp/out" || fail "--help lacks the drive variables"
grep -q 'man vantrel' "$tmp/out" || fail "--help lacks the manual page"
! grep -q $'\r\|\e' "$tmp/out" || fail "--help holds CR or escape codes"

written=$(find "$tmp/home" "$tmp/c" -mindepth 1)
[[ -z $written ]] || fail "the options wrote files: $written"

if [[ -w /dev/full ]]; then
  for option in --version --help; do
    status=0
    run "$option" </dev/null >/dev/full 2>"$tmp/err" || status=$?
    [[ $status == 1 ]] || fail "$option to a full disk: exit status $status"
    grep -q '^vantrel: write error' "$tmp/err" || fail "$option to a full disk: $(cat "$tmp/err")"
  done
else
  skipped="no writable /dev/full: write errors are not checked"
fi

# No arguments start the interactive program: at the end of redirected
# input it ends at the introduction's key wait. Any other argument list is
# a usage error: one "vantrel:" line on standard error, status 64, nothing
# started (a mistyped subcommand in a cron job must not run the dialogue
# and report success).
status=0
run </dev/null >"$tmp/plain" 2>&1 || status=$?
[[ $status == 0 ]] || fail "no arguments, stdin at EOF: exit status $status"
for args in "--HELP" "--version extra" "astorb.dat" "convrt"; do
  status=0
  # shellcheck disable=SC2086 # split on purpose: one row, several arguments
  run $args </dev/null >"$tmp/other" 2>"$tmp/err" || status=$?
  [[ $status == 64 ]] || fail "arguments '$args': exit status $status, not 64"
  [[ ! -s $tmp/other ]] || fail "arguments '$args' wrote to standard output: $(cat "$tmp/other")"
  [[ $(wc -l <"$tmp/err") == 1 && $(cat "$tmp/err") == "vantrel: "* ]] ||
    fail "arguments '$args': $(cat "$tmp/err")"
done
for args in "-h" "--help --version"; do
  status=0
  # shellcheck disable=SC2086
  run $args </dev/null >"$tmp/other" 2>&1 || status=$?
  [[ $status == 0 ]] || fail "arguments '$args': exit status $status"
  head -n1 "$tmp/other" | grep -qx 'Usage: vantrel \[--help | --version\]' || fail "'$args': $(head -n1 "$tmp/other")"
done
grep -q 'Press any key to process the elements' "$tmp/plain" || fail "no introduction: $(cat "$tmp/plain")"
if [[ -n ${skipped-} ]]; then echo "SKIP: $skipped"; exit 77; fi
echo "PASS"
