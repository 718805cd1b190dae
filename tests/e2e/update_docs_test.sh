#!/usr/bin/env bash
# Every option and exit status that `vantrel update --help` lists is in the
# manual page and in the README too; the help fits 80 columns and goes to
# standard output alone; the options convert's help lists beyond it are
# refused by update and named in the README; the scheduled-use lines are
# in both.
# Usage: update_docs_test.sh <path-to-vantrel> <build-dir>
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
page="$here/../../man/vantrel.1"
readme="$here/../../README.md"

source "$(dirname "$0")/lib/common.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

status=0
env -i PATH=/usr/bin:/bin "$program" update --help </dev/null >"$tmp/help" 2>"$tmp/err" || status=$?
[[ $status == 0 && ! -s $tmp/err ]] || fail "--help: status $status: $(cat "$tmp/err")"
awk 'length($0) >= 80 { bad = 1; print "too wide: " $0 } END { exit bad }' "$tmp/help" || fail "help lines"
! grep -q '^:$' "$tmp/help" || fail "the help shows an empty group"

# help_options FILE: the options a help text lists, one a line, sorted.
help_options() { grep -oE '^  (-h,)?--[a-z-]+' "$1" | sed 's/^  -h,//; s/^  //' | sort -u; }
options=$(help_options "$tmp/help")

# convert's alone: what convert's help lists and update's does not. Update
# refuses each by name, and the README names them all, no more.
env -i PATH=/usr/bin:/bin "$program" convert --help </dev/null >"$tmp/convert-help"
convert_only=$(comm -23 <(help_options "$tmp/convert-help") <(echo "$options"))
grep -qx -- --database <<<"$convert_only" || fail "convert's alone lacks --database: $convert_only"
for option in $convert_only; do
  value=()  # one when convert's help names one: "  --records A-B"
  grep -qE -- "^  $option [A-Z]" "$tmp/convert-help" && value=(x)
  status=0
  env -i PATH=/usr/bin:/bin "$program" update --output "$tmp/elm" "$option" "${value[@]}" \
    </dev/null >/dev/null 2>"$tmp/err" || status=$?
  [[ $status == 64 && $(cat "$tmp/err") == "vantrel: $option is convert's: "* ]] ||
    fail "update takes $option: status $status: $(cat "$tmp/err")"
done
sentence=$(tr -s '\n ' '  ' <"$readme" | grep -oE '[^.;]*are convert.s alone' || true)
named=$(grep -oE -- '`--[a-z-]+`' <<<"$sentence" | tr -d '`' | sort -u)
[[ $named == "$convert_only" ]] ||
  fail "the README names as convert's alone: $(echo $named), not: $(echo $convert_only)"
for option in --url --cache --force --ca-file --max-size --connect-timeout --stall-timeout \
  --retries --retry-wait --output --prune --json; do
  grep -qx -- "$option" <<<"$options" || fail "the help lacks $option"
done
section=$(sed -n '/^\.SH UPDATE/,/^\.SH /p' "$page")
for option in $options; do
  [[ $option == --help ]] && continue
  grep -qF -- "$(sed 's/-/\\-/g' <<<"$option")" "$page" || fail "the manual page lacks $option"
  grep -qF -- "\`$option" "$readme" || fail "the README lacks $option"
done
for option in --url --cache --force --ca-file --max-size --retries; do
  grep -qF -- "$(sed 's/-/\\-/g' <<<"$option")" <<<"$section" || fail "the UPDATE section lacks $option"
done

# The proxy variables the help names are the ones the code reads, and the
# manual and the README name the same; so is the limit of --retries.
proxies=$(grep -oE '\b[a-z]+_proxy\b' "$tmp/help" | sort -u | tr '\n' ' ')
[[ $proxies == "http_proxy https_proxy no_proxy " ]] || fail "the help names the proxies: $proxies"
for variable in $proxies; do
  grep -qF ".B $variable" <<<"$section" || fail "the UPDATE section lacks $variable"
  grep -qF "\`$variable\`" "$readme" || fail "the README lacks $variable"
done
most=$(tr -s '\n ' '  ' <"$tmp/help" | grep -oE 'answer \(default 3, at most [0-9]+\)' | grep -oE '[0-9]+\)$' | tr -d ')')
[[ -n $most ]] || fail "the help names no limit for --retries"
grep -qF "(default 3, at most $most)" <<<"$section" || fail "the manual's --retries limit is not $most"
grep -qF "may pass (0-$most)" "$readme" || fail "the README's --retries limit is not $most"
# --max-time's default and limit, the same in all three.
limits=$(tr -s '\n ' '  ' <"$tmp/help" | grep -oE 'included \(default [0-9]+, at most [0-9]+\)' |
  grep -oE '[0-9]+, at most [0-9]+')
[[ -n $limits ]] || fail "the help names no default and limit for --max-time"
grep -qF "(default ${limits})" <<<"$(tr -s '\n' ' ' <<<"$section")" ||
  fail "the manual's --max-time is not ($limits)"
grep -qF "included (${limits})" "$readme" || fail "the README's --max-time is not ($limits)"

# The longest wait between two tries, and the server's Retry-After, the
# same in all three.
cap=$(tr -s '\n ' '  ' <"$tmp/help" | grep -oE 'doubled for each next one up to [0-9]+' | grep -oE '[0-9]+$')
[[ -n $cap ]] || fail "the help names no longest wait between tries"
grep -qF "Retry-After" "$tmp/help" || fail "the help does not name Retry-After"
grep -qF "doubled for each next one up to $cap seconds" <<<"$(tr -s '\n' ' ' <<<"$section")" ||
  fail "the manual's longest wait is not $cap"
grep -qF "Retry-After" <<<"$section" || fail "the UPDATE section does not name Retry-After"
grep -qF "doubled each time up to $cap seconds" <<<"$(tr -s '\n ' '  ' <"$readme")" ||
  fail "the README's longest wait is not $cap"
grep -qF "\`Retry-After\`" "$readme" || fail "the README does not name Retry-After"

statuses=$(sed -n '/^Exit status:/,/^$/p' "$tmp/help" | grep -oE '^  [0-9]+ ' | tr -d ' ')
grep -qx 69 <<<"$statuses" && grep -qx 75 <<<"$statuses" || fail "the help lacks 69 or 75: $statuses"
exit_section=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$page")
for code in $statuses; do
  grep -qx "\.B $code" <<<"$exit_section" || fail "the manual page's EXIT STATUS lacks $code"
  grep -qE "^\| $code \|" "$readme" || fail "the README's status tables lack $code"
done

# The crontab lines: the update's, and its form with points in any locale,
# in both; and every crontab line of both names the program by its full
# path, since cron's PATH lacks /usr/local/bin, where make install puts it.
cron_line='30 4 * * * /usr/local/bin/vantrel update --output ~/elm --mkdir --prune --quiet'
page_text=$(sed 's/\\-/-/g' "$page")
section_text=$(sed 's/\\-/-/g' <<<"$section")
for line in "$cron_line" "${cron_line/\* \/usr/* LC_ALL=C /usr}"; do
  grep -qF -- "$line" "$readme" || fail "the README lacks the crontab line: $line"
  grep -qF -- "$line" <<<"$section_text" || fail "the manual page's UPDATE lacks the crontab line: $line"
done
bare=$(cat "$readme" - <<<"$page_text" | grep -E '^ *[0-9]+ [0-9]+ \* \* \* ' |
  grep -E '(^|[ &;=])vantrel (update|convert)' || true)
[[ -z $bare ]] || fail "crontab lines without the program's full path: $bare"
grep -qF 'schtasks /Create /SC DAILY' "$readme" || fail "the README lacks the schtasks line"
grep -qF 'schtasks /Create /SC DAILY' <<<"$section" || fail "the manual page lacks the schtasks line"
grep -qF 'vantrel update' <(env -i PATH=/usr/bin:/bin "$program" --help) || fail "vantrel --help does not name update"
echo PASS
