#!/usr/bin/env bash
# The reason of every test the last ctest run in <build-dir> skipped, one
# line each. CTest shows a skipped test only as "Skipped": its output, where
# the reason is, goes to the log alone.
#
# With VANTREL_NO_SKIPS=1 (set by .ci/run, which installs every package and
# runs as root) a skip is a failure: there it can only mean that a package
# list, a right or a test's own set-up has gone wrong, and a skip that
# passes quietly hides exactly that. The only skips let through are those
# of the allow-list below, which no preparation can make.
# Usage: tests/report_skips.sh <build-dir>
set -euo pipefail
log="${1:?usage: tests/report_skips.sh <build-dir>}/Testing/Temporary/LastTest.log"
[[ -f $log ]] || exit 0
# End-to-end scripts print "SKIP: <reason>"; GoogleTest prints
# "<file>:<line>: Skipped" with the message on the lines after it.
skips=$(awk '
  /^[0-9]+\/[0-9]+ Testing: / { name = $3; reason = 0; next }
  /^SKIP: / { print "skipped " name ": " substr($0, 7); next }
  / Skipped$/ { reason = 1; next }
  reason && NF { print "skipped " name ": " $0; reason = 0; next }
  reason && !NF { reason = 0 }
' "$log")
[[ -n $skips ]] && printf '%s\n' "$skips"
[[ ${VANTREL_NO_SKIPS-} == 1 && -n $skips ]] || exit 0

# Skips no machine can be prepared against, as "skipped <test>: <reason>"
# patterns:
allowed=(
  # The resize in the middle of a search needs the program stopped inside a
  # scan that lasts a few tens of milliseconds; on a busy machine all three
  # tries can miss it. The other cases of the script have passed.
  "skipped e2e.fault_resize_test: the other cases passed; could not stop the program inside a search for: *"
  # Wine's CreateSymbolicLinkW reports success and makes no link (Wine 8 of
  # Debian 12): the Windows links test has nothing to look at under Wine.
  "skipped file_system_windows_test: this Windows makes no symbolic links here*"
  # A build for another processor (aarch64) has no x87 unit to compare the
  # software arithmetic with; every x86-64 build runs the comparison.
  "skipped SoftExtendedAgainstX87.NeedsAnX87Unit: no x87 unit in this build's processor*"
)
unexpected=()
while IFS= read -r line; do
  ok=false
  for pattern in "${allowed[@]}"; do
    # shellcheck disable=SC2053 # a pattern on purpose
    [[ $line == $pattern ]] && ok=true
  done
  $ok || unexpected+=("$line")
done <<<"$skips"
((${#unexpected[@]} == 0)) && exit 0
echo "tests/report_skips.sh: ${#unexpected[@]} skip(s) where every package and right is given" \
  "(VANTREL_NO_SKIPS=1):" >&2
printf '  %s\n' "${unexpected[@]}" >&2
exit 1
