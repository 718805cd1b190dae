#!/usr/bin/env bash
# Every option and exit status that `vantrel convert --help` lists is in
# the manual page and in the README too, and so is the way to points in the
# ELM numbers under any locale, so that the three cannot drift apart; the
# help fits 80 columns and goes to standard output alone.
# Usage: convert_docs_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
page="$here/../../man/vantrel.1"
readme="$here/../../README.md"

source "$(dirname "$0")/lib/common.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

status=0
env -i PATH=/usr/bin:/bin "$program" convert --help </dev/null >"$tmp/help" 2>"$tmp/err" || status=$?
[[ $status == 0 && ! -s $tmp/err ]] || fail "--help: status $status: $(cat "$tmp/err")"
awk 'length($0) >= 80 { bad = 1; print "too wide: " $0 } END { exit bad }' "$tmp/help" || fail "help lines"

options=$(grep -oE '^  (-h,)?--[a-z-]+' "$tmp/help" | sed 's/^  -h,//; s/^  //' | sort -u)
[[ $(wc -l <<<"$options") -ge 17 ]] || fail "the help lists only: $options"
for option in $options; do
  [[ $option == --help ]] && continue
  grep -qF -- "$(sed 's/-/\\-/g' <<<"$option")" "$page" || fail "the manual page lacks $option"
  grep -qF -- "\`$option" "$readme" || fail "the README lacks $option"
done

# The range and the default number of workers are the ones the manual and
# the README name: any number in the range, the default capped by the CPUs.
help_jobs=$(tr -s '\n ' '  ' <"$tmp/help" | grep -oE 'write files, 1 to [0-9]+ \(default [0-9]+, or the CPUs where fewer\)' || true)
[[ -n $help_jobs ]] || fail "the help names no range and default for --jobs"
most=$(grep -oE '1 to [0-9]+' <<<"$help_jobs" | grep -oE '[0-9]+$')
jobs=$(grep -oE 'default [0-9]+' <<<"$help_jobs" | grep -oE '[0-9]+$')
grep -qF "(1-$most; default" "$readme" || fail "the README's --jobs range is not 1-$most"
grep -qF "from 1 to $most; by" "$page" || fail "the manual page's --jobs range is not 1 to $most"
grep -qF "default $jobs, fewer on a machine with fewer CPUs" "$readme" || fail "the README's --jobs default is not $jobs"
grep -qF "default $jobs, or the number of processors where there are fewer" "$page" ||
  fail "the manual page's --jobs default is not $jobs"

statuses=$(sed -n '/^Exit status:/,/^$/p' "$tmp/help" | grep -oE '^  [0-9]+ ' | tr -d ' ')
[[ -n $statuses ]] || fail "no exit statuses in the help"
section=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$page")
for code in $statuses; do
  grep -qx "\.B $code" <<<"$section" || fail "the manual page's EXIT STATUS lacks $code"
  grep -qE "^\| $code \|" "$readme" || fail "the README's status table lacks $code"
done
grep -q '^\.BI 128+ n' <<<"$section" || fail "the manual page's EXIT STATUS lacks 128+n"
grep -q '^| 128 + n |' "$readme" || fail "the README's status table lacks 128 + n"
grep -q '^\.SH CONVERT' "$page" || fail "the manual page has no CONVERT section"
grep -q '^## Command line' "$readme" || fail "the README has no Command line section"
grep -qF 'vantrel convert --database ~/astro/astorb.dat.gz --output ~/elm --prune --quiet' "$readme" ||
  fail "the README lacks the cron example"
# The ELM numbers follow the locale; all three say how to have points.
grep -qF 'LC_ALL=C vantrel convert' "$tmp/help" || fail "the help does not say LC_ALL=C gives points"
# Here-strings, not pipes: grep -q stops at the first match, and under
# pipefail the SIGPIPE of a writer with more to send would fail the check.
grep -qF '.B "LC_ALL=C vantrel convert"' <<<"$(sed -n '/^\.SH LOCALE/,/^\.SH /p' "$page")" ||
  fail "the manual page's LOCALE section lacks LC_ALL=C vantrel convert"
grep -qF '`LC_ALL=C vantrel convert' <<<"$(sed -n '/^## Command line/,/^## /p' "$readme")" ||
  fail "the README's command line section lacks LC_ALL=C vantrel convert"
echo "PASS"
